/*
 * Checks DetectLogFormat against fixed byte prefixes and against what the system's compressors and
 * the test ZIP writer really produce, checks the verdict of LinesEndInLfAlone, and checks that a
 * LineEndConverter gives the same output however its input is split. The conversion test runs each
 * case whole, cut once at every offset, and cut into single bytes, so a CR and its LF landing in
 * different pieces is covered every time.
 */
#include "input/log_format.h"

#include <gtest/gtest.h>

#include "input/input_test_support.h"
#include "tests/zip_writer.h"

namespace zebu {
namespace {

TEST(LogFormat, IsToldByTheFirstBytes) {
    using std::string_literals::operator""s;
    struct Case {
        std::string bytes;
        LogFormat format;
    } cases[] = {
        {"\x1F\x8B\x08\x00rest"s, LogFormat::Gzip},
        {"BZh91AY&SYrest", LogFormat::Bzip2},
        {"BZh9\x17\x72\x45\x38\x50\x90", LogFormat::Bzip2},  // an empty stream
        {"\xFD"
         "7zXZ\x00rest"s,
         LogFormat::Xz},
        {"\x28\xB5\x2F\xFDrest", LogFormat::Zstd},
        {"\x5A\x2A\x4D\x18rest", LogFormat::Zstd},  // a skippable frame first
        {"PK\x03\x04rest", LogFormat::Zip},
        {"PK\x05\x06rest", LogFormat::Zip},  // an empty archive
        {"----------  Thu 04 Jul 91, FD 2.0\r\n", LogFormat::Plain},
        {"BZh9 is how this log line starts\r\n", LogFormat::Plain},
        {"\xFD"
         "7zXZ",
         LogFormat::Plain},
        {"\x1F\x8B", LogFormat::Plain},
        {"PK\r\n", LogFormat::Plain},
        {"", LogFormat::Plain},
    };
    // Streaming the bytes after the check prints the failing case in the test's message.
    for (const auto& c : cases) EXPECT_EQ(DetectLogFormat(c.bytes), c.format) << c.bytes;
}

TEST(LogFormat, TheSystemsCompressorsAreRecognised) {
    std::string log;
    // Each line ends in CR LF, and the count makes the input far longer than any signature window.
    for (int i = 0; i < 3000; ++i) log += "+ 12:00:00  Calling 2:280/" + std::to_string(i) + "\r\n";
    EXPECT_EQ(DetectLogFormat(testing::Compressed("gzip", log)), LogFormat::Gzip);
    EXPECT_EQ(DetectLogFormat(testing::Compressed("bzip2", log)), LogFormat::Bzip2);
    // An empty input to bzip2 must still be recognised, matching the fixed "empty stream" case
    // above.
    EXPECT_EQ(DetectLogFormat(testing::Compressed("bzip2", "")), LogFormat::Bzip2);
    EXPECT_EQ(DetectLogFormat(testing::Compressed("xz", log)), LogFormat::Xz);
    EXPECT_EQ(DetectLogFormat(testing::Compressed("zstd", log)), LogFormat::Zstd);
    EXPECT_EQ(DetectLogFormat(testing::ZipArchive({{"FD.LOG", log}})), LogFormat::Zip);
}

TEST(LineEnds, LfAloneIsToldFromTheFirstBytes) {
    struct Case {
        std::string bytes;
        bool lf_alone;
    } cases[] = {
        {"a\nb\n", true},       {"\n", true},           {"a\r\nb\r\n", false},
        {"a\nb\r\nc\n", false},  // one CR LF: the lines end in CR LF, the LFs belong to them
        {"a\rb\r", false},      {"no line end", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LinesEndInLfAlone(c.bytes), c.lf_alone) << c.bytes;
}

// `cuts` must be ascending offsets into `bytes`; one converter serves every piece, so its state
// carries over a cut. For "a\r\nb" with cuts {2}, the pieces are "a\r" and "\nb", and the CR LF
// must come out unchanged.
std::string ConvertedInPieces(const std::string& bytes, const std::vector<size_t>& cuts) {
    LineEndConverter converter;
    std::string out;
    size_t from = 0;
    for (size_t cut : cuts) {
        // A cut equal to `from` gives an empty piece, which must change nothing.
        converter.Convert(std::string_view(bytes).substr(from, cut - from), out);
        from = cut;
    }
    converter.Convert(std::string_view(bytes).substr(from), out);
    return out;
}

TEST(LineEnds, ConversionIsTheSameWhereverTheBytesAreCut) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\nbc\n", "a\r\nbc\r\n"}, {"\n\n", "\r\n\r\n"},
        {"a\r\nb\n", "a\r\nb\r\n"},  // a CR LF stays one line end
        {"a\nb\r", "a\r\nb\r"},      // a lone CR at the end stays as it is
        {"a\rb\n\r", "a\rb\r\n\r"},  // a lone CR inside is an ordinary byte
        {"a\r\r\nb", "a\r\r\nb"},   {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertedInPieces(c.in, {}), c.out) << c.in;
        // Cut once at every place, and into single bytes.
        for (size_t cut = 0; cut <= c.in.size(); ++cut)
            EXPECT_EQ(ConvertedInPieces(c.in, {cut}), c.out) << c.in << " cut at " << cut;
        std::vector<size_t> every;
        // With inputs shorter than two bytes this stays empty, and the call repeats the
        // whole-input case.
        for (size_t cut = 1; cut < c.in.size(); ++cut) every.push_back(cut);
        EXPECT_EQ(ConvertedInPieces(c.in, every), c.out) << c.in;
    }
}

}  // namespace
}  // namespace zebu
