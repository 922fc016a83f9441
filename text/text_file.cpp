#include "text/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "text/failure.h"
#include "text/file_io.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr size_t kBufferSize = 64 * 1024;  // output buffer

constexpr std::array<bool, 256> ByteSet(std::string_view bytes) {
    std::array<bool, 256> set{};
    for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
    return set;
}
constexpr auto kSpecialInTextItem = ByteSet({",\r\n\0\x1A", 5});
constexpr auto kSpecialInNumber = ByteSet({" ,\r\0\x1A", 5});

// Bytes that end an unquoted text item or need a decision of their own there.
bool IsSpecialInTextItem(char c) {
    return kSpecialInTextItem[static_cast<unsigned char>(c)];
}

// Bytes that end a numeric item's text or need a decision of their own there.
bool IsSpecialInNumber(char c) {
    return kSpecialInNumber[static_cast<unsigned char>(c)];
}

}  // namespace

// ---- TextWriter ----

TextWriter::~TextWriter() {
    try {
        Flush();
    } catch (...) {
        // Ending after a failure closes the files as far as they were written.
    }
}

void TextWriter::Start(int fd, std::string path) {
    fd_ = fd;
    path_ = std::move(path);
    written_ = written_back_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    column_ = 1;
}

void TextWriter::Create(const std::string& path) {
    if (IsOpen()) Close();
    unpublished_.reset();
    owned_ = CreateFreshFile(path);
    Start(owned_.Get(), path);
}

void TextWriter::CreateForPublishing(const std::string& final_path) {
    if (IsOpen()) Close();
    owned_ = FileDescriptor();
    unpublished_ = PendingFile::CreateFor(final_path);
    Start(unpublished_->Fd(), final_path);
}

void TextWriter::Append(std::string_view bytes) {
    if (!IsOpen()) throw Failure(failure::kBadFileNameOrNumber, path_);  // not open
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    if (bytes.size() >= kBufferSize) {
        WriteAll(fd_, bytes, path_);
        written_ += static_cast<int64_t>(bytes.size());
        if (AwaitsPublishing()) StartWritingBack();
    } else {
        buffer_.append(bytes);
    }
}

void TextWriter::Write(std::string_view text) {
    Append(text);
    // Only the bytes after the last CR move the column on from 1; before it, from where it was.
    if (std::memchr(text.data(), kCr, text.size()) != nullptr) {
        text.remove_prefix(text.rfind(kCr) + 1);
        column_ = 1;
    }
    // A count without branches, which the compiler does many bytes at a time.
    int printable = 0;
    for (char c : text) printable += static_cast<unsigned char>(c) >= 0x20 ? 1 : 0;
    column_ += printable;
}

void TextWriter::EndLine() {
    Append("\r\n");
    column_ = 1;
}

void TextWriter::TabToColumn(int column) {
    if (column < 1) column = 1;
    if (column_ > column) EndLine();
    WriteBlanks(column - column_);
}

void TextWriter::WriteBlanks(int count) {
    static constexpr std::string_view kBlanks = "                                                ";
    for (; count > 0; count -= static_cast<int>(kBlanks.size())) {
        size_t n = std::min(static_cast<size_t>(count), kBlanks.size());
        Append(kBlanks.substr(0, n));
        column_ += static_cast<int>(n);
    }
}

void TextWriter::Flush() {
    if (!IsOpen() || buffer_.empty()) return;
    std::string pending;
    pending.swap(buffer_);
    WriteAll(fd_, pending, path_);
    written_ += static_cast<int64_t>(pending.size());
    if (AwaitsPublishing()) StartWritingBack();
}

// An output is synced before it is published. Its bytes are handed to the disk a few megabytes
// at a time while it is written, so that the sync at the end finds little left to wait for. A
// failure shows at that sync, which is where it counts.
void TextWriter::StartWritingBack() {
    constexpr int64_t kWriteBackStep = 4 * 1024 * 1024;
    if (written_ - written_back_ < kWriteBackStep) return;
    ::sync_file_range(fd_, written_back_, written_ - written_back_, SYNC_FILE_RANGE_WRITE);
    written_back_ = written_;
}

void TextWriter::Discard() {
    fd_ = -1;
    owned_ = FileDescriptor();
    unpublished_.reset();
    buffer_.clear();
    column_ = 1;
    written_ = written_back_ = 0;
}

void TextWriter::Close() {
    if (!IsOpen()) return;
    try {
        Flush();
    } catch (...) {
        fd_ = -1;
        owned_ = FileDescriptor();
        throw;
    }
    fd_ = -1;
    owned_.Close(path_);  // an output's descriptor stays with its PendingFile until published
}

void TextWriter::Publish() {
    Close();
    if (!AwaitsPublishing()) return;
    TakeForPublishing().Publish();
}

PendingFile TextWriter::TakeForPublishing() {
    Close();
    if (!AwaitsPublishing()) throw Failure(failure::kBadFileNameOrNumber, path_);
    PendingFile file = std::move(*unpublished_);
    unpublished_.reset();
    return file;
}

// ---- TextReader ----

std::string TextReader::ReadTextLine() {
    std::string_view line;
    if (!input_.ReadLine(line)) throw Failure(failure::kInputPastEnd);
    return std::string(line);
}

void TextReader::SkipBlanks() {
    while (input_.Peek() == ' ') input_.Get();
}

// After an item: a comma, or a CR with one LF right after it, is consumed.
void TextReader::ConsumeItemEnd() {
    int c = input_.Peek();
    if (c == ',') {
        input_.Get();
    } else if (c == kCr) {
        input_.Get();
        if (input_.Peek() == kLf) input_.Get();
    }
}

// The common shape of an item, taken where it lies in the buffer with no copy: the item and what
// follows it are in the buffer, and the item ends at a byte the rules below decide on the spot
// (a comma, a CR, for a number a blank). Blanks before the item are skipped, and so are a numeric
// item's blanks after it; a comma, or a CR with one LF right after it, is consumed; with a number
// any other byte stays for the next item. Anything else (NUL, LF, Ctrl-Z, the buffer's end, a
// quote) gives false with nothing consumed, and the byte-by-byte rules decide.
// Inlined into its two callers, so that each keeps only the branches of its own kind of item.
[[gnu::always_inline]] inline bool TextReader::TakeItemInPlace(ItemKind kind,
                                                               std::string_view& item) {
    const std::string_view buffered = input_.Buffered();
    const bool number = kind == ItemKind::kNumber;
    size_t start = 0;
    while (start < buffered.size() && buffered[start] == ' ') ++start;
    size_t end = start;
    if (number) {
        while (end < buffered.size() && !IsSpecialInNumber(buffered[end])) ++end;
    } else {
        if (start < buffered.size() && buffered[start] == '"') return false;
        while (end < buffered.size() && !IsSpecialInTextItem(buffered[end])) ++end;
    }
    size_t next = end;
    if (number) {
        while (next < buffered.size() && buffered[next] == ' ') ++next;
    }
    if (next + 1 >= buffered.size()) return false;  // the byte after the end must be there too
    size_t consumed;
    const char c = buffered[next];
    if (c == ',') {
        consumed = next + 1;
    } else if (c == kCr) {
        consumed = next + (buffered[next + 1] == kLf ? 2 : 1);
    } else if (number && !IsSpecialInNumber(c)) {
        consumed = next;
    } else {
        return false;
    }
    item = buffered.substr(start, end - start);
    input_.Skip(consumed);
    return true;
}

std::string_view TextReader::ReadTextItemView() {
    std::string_view in_place;
    if (TakeItemInPlace(ItemKind::kText, in_place)) return in_place;
    SkipBlanks();
    if (AtEndOfFile()) throw Failure(failure::kInputPastEnd);
    item_.clear();
    if (input_.Peek() == '"') {
        input_.Get();
        for (int c = input_.Get(); c >= 0 && c != '"'; c = input_.Get()) {
            if (c != 0) item_.push_back(static_cast<char>(c));
        }
        SkipBlanks();
        ConsumeItemEnd();
        return item_;
    }
    bool after_lf = false;
    for (;;) {
        // Ordinary bytes go over in one piece; the loop below decides on the others.
        std::string_view buffered = input_.Buffered();
        size_t ordinary = 0;
        while (ordinary < buffered.size() && !IsSpecialInTextItem(buffered[ordinary])) ++ordinary;
        if (ordinary > 0) {
            item_.append(buffered.data(), ordinary);
            input_.Skip(ordinary);
            after_lf = false;
        }
        int c = input_.Peek();
        if (c < 0 || c == ',' || (c == kCr && !after_lf)) break;
        input_.Get();
        bool was_after_lf = after_lf;
        after_lf = c == kLf;
        if (c == 0 || c == kLf || (c == kCr && was_after_lf)) continue;
        item_.push_back(static_cast<char>(c));
    }
    ConsumeItemEnd();
    return item_;
}

std::string_view TextReader::ReadNumberText() {
    std::string_view in_place;
    if (TakeItemInPlace(ItemKind::kNumber, in_place)) return in_place;
    SkipBlanks();
    if (AtEndOfFile()) throw Failure(failure::kInputPastEnd);
    item_.clear();
    for (;;) {
        std::string_view buffered = input_.Buffered();
        size_t ordinary = 0;
        while (ordinary < buffered.size() && !IsSpecialInNumber(buffered[ordinary])) ++ordinary;
        item_.append(buffered.data(), ordinary);
        input_.Skip(ordinary);
        int c = input_.Peek();
        if (c < 0 || c == ' ' || c == ',' || c == kCr) break;
        input_.Get();
        if (c != 0) item_.push_back(static_cast<char>(c));
    }
    SkipBlanks();
    ConsumeItemEnd();
    return item_;
}

namespace {

struct IntegerRange {
    int64_t low;
    int64_t high;
};

IntegerRange RangeOf(NumberKind kind) {
    switch (kind) {
        case NumberKind::Int16:
            return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
        case NumberKind::Int32:
            return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
        case NumberKind::Int64:
            break;
    }
    return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
}

// A numeric item's text that is no plain integer, the way it reads as a number: a point, an
// exponent, 19 digits or more. Out of line, so that the usual item needs no extended precision.
[[gnu::noinline]] int64_t IntegerOfNumberText(std::string_view text, IntegerRange range) {
    long double value = text.empty() ? 0.0L : std::strtold(std::string(text).c_str(), nullptr);
    value = std::nearbyintl(value);  // halves to the even neighbour
    if (!(value >= static_cast<long double>(range.low) &&
          value <= static_cast<long double>(range.high))) {
        throw Failure(failure::kOverflow);
    }
    return static_cast<int64_t>(value);
}

}  // namespace

// A numeric item that is a plain integer (an optional sign and 1 to 18 digits) in its common
// shape (see TakeItemInPlace), read in the one pass that finds its end. False with nothing
// consumed for any other item, which the general rules then read.
[[gnu::always_inline]] inline bool TextReader::TakePlainIntegerInPlace(int64_t& value) {
    const std::string_view buffered = input_.Buffered();
    const char* p = buffered.data();
    const size_t size = buffered.size();
    size_t i = 0;
    while (i < size && p[i] == ' ') ++i;
    const bool negative = i < size && p[i] == '-';
    if (i < size && (p[i] == '-' || p[i] == '+')) ++i;
    const size_t first_digit = i;
    uint64_t magnitude = 0;
    for (; i < size && static_cast<unsigned char>(p[i] - '0') < 10; ++i)
        magnitude = magnitude * 10 + static_cast<unsigned>(p[i] - '0');
    const size_t digits = i - first_digit;
    // The item's text must end right after its digits.
    if (digits == 0 || digits > 18 || i == size || !IsSpecialInNumber(p[i])) return false;
    while (i < size && p[i] == ' ') ++i;
    if (i + 1 >= size) return false;  // the byte after the end must be there too
    size_t consumed;
    if (p[i] == ',') {
        consumed = i + 1;
    } else if (p[i] == kCr) {
        consumed = i + (p[i + 1] == kLf ? 2 : 1);
    } else if (!IsSpecialInNumber(p[i])) {
        consumed = i;
    } else {
        return false;
    }
    const auto signed_magnitude = static_cast<int64_t>(magnitude);
    value = negative ? -signed_magnitude : signed_magnitude;
    input_.Skip(consumed);
    return true;
}

int64_t TextReader::ReadIntegerItem(NumberKind kind) {
    int64_t plain = 0;
    if (!TakePlainIntegerInPlace(plain)) return ReadOtherIntegerItem(kind);
    const IntegerRange range = RangeOf(kind);
    if (plain < range.low || plain > range.high) throw Failure(failure::kOverflow);
    return plain;
}

int64_t TextReader::ReadOtherIntegerItem(NumberKind kind) {
    const IntegerRange range = RangeOf(kind);
    const std::string_view text = ReadNumberText();
    int64_t plain = 0;
    if (text.empty() || !ParsePlainInteger(text, plain)) return IntegerOfNumberText(text, range);
    if (plain < range.low || plain > range.high) throw Failure(failure::kOverflow);
    return plain;
}

float TextReader::ReadSingleItem() {
    const std::string_view text = ReadNumberText();
    return text.empty() ? 0.0f : std::strtof(std::string(text).c_str(), nullptr);
}

}  // namespace zebu
