/*
 * Reads lines from one reusable buffer refilled from a file descriptor, under one of three
 * line-end rules. ReadLine dispatches on the rule, and each reader hands out a view into the
 * buffer when the line lies there whole; otherwise it gathers the line in scratch_. New bytes
 * arrive only through Peek and Get, whose refill path also waits on a followed writer and keeps
 * Offset counting.
 */
#include "text/line_reader.h"

#include <cstring>
#include <utility>

#include "text/failure.h"

namespace zebu {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

LineReader::LineReader(LineEnd rule, size_t buffer_size) : rule_(rule), buffer_(buffer_size) {}

// Resets all reading state so that one reader can be reused. It also drops the followed writer, so
// Follow must come after opening.
void LineReader::Start(FileDescriptor fd, std::string path) {
    fd_ = std::move(fd);
    path_ = std::move(path);
    pos_ = end_ = 0;
    buffer_start_ = 0;
    ended_ = false;
    writer_ = nullptr;
    stop_following_ = false;
}

void LineReader::Open(const std::string& path) {
    Start(OpenOwnFileForReading(path), path);
}

void LineReader::OpenFollowingLinks(const std::string& path) {
    Start(OpenRegularFileForReading(path), path);
}

void LineReader::Attach(FileDescriptor fd, std::string path) {
    Start(std::move(fd), std::move(path));
}

bool LineReader::Fill() {
    if (!IsOpen()) throw Failure(failure::kBadFileNameOrNumber);  // not open
    // The old buffer was all consumed, so its size joins buffer_start_, and Offset stays
    // continuous across refills.
    buffer_start_ += static_cast<int64_t>(end_);
    pos_ = 0;
    end_ = ReadSome(fd_.Get(), buffer_.data(), buffer_.size(), path_);
    while (end_ == 0 && writer_ != nullptr) {
        // Once the writer has ended, one more read finds what it wrote last.
        if (stop_following_ || !writer_->WaitForMore()) writer_ = nullptr;
        end_ = ReadSome(fd_.Get(), buffer_.data(), buffer_.size(), path_);
    }
    if (end_ == 0) ended_ = true;
    return end_ > 0;
}

int LineReader::PeekAtBufferEnd() {
    if (ended_) return -1;
    if (pos_ == end_ && !Fill()) return -1;
    char c = buffer_[pos_];
    // A Ctrl-Z stays unconsumed and ends the kText reading for good, since ended_ is sticky.
    if (rule_ == LineEnd::kText && c == kCtrlZ) {
        ended_ = true;
        return -1;
    }
    return static_cast<unsigned char>(c);
}

bool LineReader::ReadLine(std::string_view& line) {
    switch (rule_) {
        case LineEnd::kText:
            return ReadTextLine(line);
        case LineEnd::kCarriageReturn:
            return ReadCarriageReturnLine(line);
        case LineEnd::kLineFeed:
            break;
    }
    return ReadLineFeedLine(line);
}

bool LineReader::ReadTextLine(std::string_view& line) {
    if (Peek() < 0) return false;
    // The usual line: no special byte before its CR, and the byte after the CR in the buffer.
    size_t at = pos_;
    while (at < end_ && !IsSpecialInTextLine(buffer_[at])) ++at;
    // The byte after the CR must already be buffered, so that the LF test needs no refill, which
    // would overwrite the view.
    if (at + 1 < end_ && buffer_[at] == kCr) {
        line = {buffer_.data() + pos_, at - pos_};
        pos_ = at + 1;
        if (buffer_[pos_] == kLf) ++pos_;
        return true;
    }
    // Otherwise the rules byte by byte.
    scratch_.clear();
    bool after_lone_lf = false;
    for (;;) {
        size_t start = pos_;
        while (pos_ < end_ && !IsSpecialInTextLine(buffer_[pos_])) ++pos_;
        if (pos_ > start) {
            scratch_.append(buffer_.data() + start, pos_ - start);
            after_lone_lf = false;
        }
        // Get may refill here, since the bytes so far are already copied to scratch_; -1 (end of
        // file or Ctrl-Z) ends the line.
        int c = Get();
        if (c < 0) break;
        if (c == kCr && !after_lone_lf) {
            if (Peek() == kLf) Get();
            break;
        }
        after_lone_lf = c == kLf;
        if (c != 0) scratch_.push_back(static_cast<char>(c));
    }
    line = scratch_;
    return true;
}

bool LineReader::ReadCarriageReturnLine(std::string_view& line) {
    if (Peek() < 0) return false;
    const char* start = buffer_.data() + pos_;
    auto* cr = static_cast<const char*>(std::memchr(start, kCr, end_ - pos_));
    // As with kText, a CR that is the buffer's last byte goes to GatherUntil, so that its LF can
    // be tested after a refill.
    if (cr != nullptr && cr + 1 < buffer_.data() + end_) {
        line = {start, static_cast<size_t>(cr - start)};
        pos_ += line.size() + 1;
        if (buffer_[pos_] == kLf) ++pos_;
        return true;
    }
    // The line, or the LF that may follow its CR, goes on in the next read.
    if (GatherUntil(kCr) && Peek() == kLf) ++pos_;
    line = scratch_;
    return true;
}

bool LineReader::ReadLineFeedLine(std::string_view& line) {
    if (Peek() < 0) return false;
    const char* start = buffer_.data() + pos_;
    auto* lf = static_cast<const char*>(std::memchr(start, kLf, end_ - pos_));
    if (lf != nullptr) {
        line = {start, static_cast<size_t>(lf - start)};
        pos_ += line.size() + 1;
        return true;
    }
    GatherUntil(kLf);
    line = scratch_;
    return true;
}

bool LineReader::GatherUntil(char end) {
    scratch_.clear();
    for (;;) {
        const char* start = buffer_.data() + pos_;
        auto* found = static_cast<const char*>(std::memchr(start, end, end_ - pos_));
        // Without the end byte, all buffered bytes are copied and pos_ reaches end_, so the Peek
        // below refills.
        size_t length = found != nullptr ? static_cast<size_t>(found - start) : end_ - pos_;
        scratch_.append(start, length);
        pos_ += length;
        if (found != nullptr) {
            ++pos_;
            return true;
        }
        if (Peek() < 0) return false;  // a last line without its end byte
    }
}

}  // namespace zebu
