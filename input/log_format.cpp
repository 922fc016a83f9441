/*
 * Tells a log's compression or archive format from its first bytes and names the program that
 * unpacks each format. It decides from a window of bytes whether lines end in LF alone.
 * LineEndConverter turns each LF without a preceding CR into CR LF, keeping in after_cr_ whether
 * the previous chunk ended in CR, so a CR LF split across two reads is not doubled.
 */
#include "input/log_format.h"

#include <cstring>

namespace zebu {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Needs 10 bytes: "BZh", one digit from 1 to 9, then 6 magic bytes. Anything shorter counts as not
// bzip2.
bool IsBzip2(std::string_view bytes) {
    // "BZh", the block size digit, then the magic of the first block or of the stream's end.
    if (bytes.size() < 10 || !StartsWith(bytes, "BZh") || bytes[3] < '1' || bytes[3] > '9')
        return false;
    std::string_view after = bytes.substr(4, 6);
    return after == "\x31\x41\x59\x26\x53\x59" || after == "\x17\x72\x45\x38\x50\x90";
}

bool IsZstd(std::string_view bytes) {
    if (StartsWith(bytes, "\x28\xB5\x2F\xFD")) return true;
    // A skippable frame (0x184D2A50 to 0x184D2A5F, little-endian) may come first.
    return bytes.size() >= 4 && (static_cast<unsigned char>(bytes[0]) & 0xF0) == 0x50 &&
           bytes.substr(1, 3) == "\x2A\x4D\x18";
}

}  // namespace

// Checks run in order and the first match wins. Anything unmatched, including empty input, is
// Plain.
LogFormat DetectLogFormat(std::string_view first_bytes) {
    if (StartsWith(first_bytes, "\x1F\x8B\x08")) return LogFormat::Gzip;
    if (IsBzip2(first_bytes)) return LogFormat::Bzip2;
    // The explicit length of 6 keeps the embedded NUL in the prefix; without it the literal would
    // stop at the \0.
    if (StartsWith(first_bytes, std::string_view("\xFD"
                                                 "7zXZ\0",
                                                 6)))
        return LogFormat::Xz;
    if (IsZstd(first_bytes)) return LogFormat::Zstd;
    // The second signature is the one IsEmptyArchive tests for, so an empty archive is still taken
    // as ZIP.
    if (StartsWith(first_bytes, "PK\x03\x04") || StartsWith(first_bytes, "PK\x05\x06"))
        return LogFormat::Zip;
    return LogFormat::Plain;
}

const char* UnpackingProgram(LogFormat format) {
    switch (format) {
        case LogFormat::Gzip:
            return "gzip";
        case LogFormat::Bzip2:
            return "bzip2";
        case LogFormat::Xz:
            return "xz";
        case LogFormat::Zstd:
            return "zstd";
        case LogFormat::Zip:
            return "unzip";
        case LogFormat::Plain:
            break;
    }
    return "";
}

// Both conditions must hold. A window without any LF gives false, and a window with even one CR LF
// is left as it is.
bool LinesEndInLfAlone(std::string_view first_bytes) {
    return first_bytes.find('\n') != std::string_view::npos &&
           first_bytes.find("\r\n") == std::string_view::npos;
}

void LineEndConverter::Convert(std::string_view bytes, std::string& out) {
    const size_t before = out.size();
    // This reserves the worst case, every byte an LF that gains a CR, then trims to the length
    // actually written.
    out.resize(before + 2 * bytes.size());
    out.resize(before + Convert(bytes, out.data() + before));
}

// Example: chunks "a\r" then "\nb". The first chunk copies "a\r" and sets after_cr_. In the
// second, lf is 0, so cr_before comes from after_cr_ and no CR is added. The output is "a\r\nb".
size_t LineEndConverter::Convert(std::string_view bytes, char* out) {
    char* const start = out;
    while (!bytes.empty()) {
        const void* found = std::memchr(bytes.data(), '\n', bytes.size());
        if (found == nullptr) {
            std::memcpy(out, bytes.data(), bytes.size());
            out += bytes.size();
            // bytes is non-empty here because of the loop condition, so back() is valid.
            after_cr_ = bytes.back() == '\r';
            break;
        }
        const size_t lf = static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
        std::memcpy(out, bytes.data(), lf);
        out += lf;
        const bool cr_before = lf > 0 ? bytes[lf - 1] == '\r' : after_cr_;
        if (!cr_before) *out++ = '\r';
        *out++ = '\n';
        after_cr_ = false;
        bytes.remove_prefix(lf + 1);
    }
    return static_cast<size_t>(out - start);
}

}  // namespace zebu
