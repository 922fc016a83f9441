#include "scan/line_keywords.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "scan/log_fields.h"

namespace zebu {
namespace {

// One search per keyword, each from its column: slow and plainly right.
uint32_t SearchEachKeyword(std::string_view line) {
    uint32_t found = 0;
    for (const KeywordEntry& k : kKeywords) {
        if (ContainsFrom(line, k.text, k.from_column)) found |= k.bit;
    }
    return found;
}

std::vector<KeywordSearch> AvailableSearches() {
    std::vector<KeywordSearch> searches;
    for (KeywordSearch search : {KeywordSearch::Portable, KeywordSearch::Ssse3, KeywordSearch::Avx2,
                                 KeywordSearch::Avx512}) {
        if (KeywordSearchAvailable(search)) searches.push_back(search);
    }
    return searches;
}

TEST(LineKeywordsTest, ColumnsOfTheKeywords) {
    struct Case {
        std::string line;
        uint32_t keywords;
    };
    const Case cases[] = {
        {"= 14:05:40  CONNECT 2400", kConnect},
        {"= 14:05:40 CONNECT 2400", 0},  // CONNECT at column 12 is too early
        {"? 14:05:40 Session handshake failure", kHandshakeFailure},
        {"? 14:05:4Session handshake failure", 0},
        {"+ 14:05:22  Calling Node, 2:280/5, 555", kPlus | kCalling},
        {"$ 14:10:05  To 2:280/5, 3:25, 150", kDollar | kTo},
        {"----------  Thu 04 Jul 91, FD 2.02", kDashes},
        {"--", 0},
        {"CONNECTCONNECT", 0},  // the second one begins at column 8: too early
        {"123456789012CONNECT", kConnect},
        {"123456789012CONNEC", 0},
        {"", 0},
        {"# 14:30:01  Unexpected password \"X\" from 2:280/9, Sent Rcvd From",
         kUnexpectedPassword | kSent | kRcvd | kFrom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindKeywords(c.line), c.keywords) << c.line;
        for (KeywordSearch search : AvailableSearches()) {
            EXPECT_EQ(FindKeywordsWith(search, c.line), c.keywords)
                << c.line << " search " << static_cast<int>(search);
        }
        EXPECT_EQ(SearchEachKeyword(c.line), c.keywords) << c.line;
    }
}

// Every keyword at every position around the chunk edges of the vector searches (16, 32, 64),
// ending the line or followed by a byte or two.
TEST(LineKeywordsTest, KeywordsAtEveryPosition) {
    const std::vector<KeywordSearch> searches = AvailableSearches();
    for (const KeywordEntry& k : kKeywords) {
        for (size_t offset = 0; offset < 140; ++offset) {
            for (const char* tail : {"", "x", "-x"}) {
                std::string line = std::string(offset, '.') + std::string(k.text) + tail;
                uint32_t expected = SearchEachKeyword(line);
                for (KeywordSearch search : searches) {
                    ASSERT_EQ(FindKeywordsWith(search, line), expected)
                        << "line '" << line << "' search " << static_cast<int>(search);
                }
            }
        }
    }
}

// Lines built from keyword pieces, near misses and noise, at every column around 11 to 14 and at
// the end of the line, compared with one search per keyword.
TEST(LineKeywordsTest, AgreesWithOneSearchPerKeyword) {
    std::mt19937 random(1991);
    std::vector<std::string> parts;
    for (const KeywordEntry& k : kKeywords) {
        parts.emplace_back(k.text);
        parts.emplace_back(k.text.substr(0, k.text.size() - 1));  // one byte short
        parts.emplace_back(k.text.substr(1));
    }
    for (const char* noise : {" ", "  ", "x", "C:\\FD\\OUTBOUND\\00FF0012.MO0", "2:280/5", ",",
                              "\r", "\0", "\xFF", "-", "--", "Se", "Un", "NO", "T"}) {
        parts.emplace_back(noise, noise[0] == '\0' ? 1 : std::char_traits<char>::length(noise));
    }
    std::uniform_int_distribution<size_t> pick_part(0, parts.size() - 1);
    std::uniform_int_distribution<int> pick_count(0, 8);
    std::uniform_int_distribution<size_t> pick_prefix(0, 16);
    const std::vector<KeywordSearch> searches = AvailableSearches();
    int with_keywords = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line(pick_prefix(random), '.');
        for (int n = pick_count(random); n > 0; --n) line += parts[pick_part(random)];
        uint32_t expected = SearchEachKeyword(line);
        for (KeywordSearch search : searches) {
            ASSERT_EQ(FindKeywordsWith(search, line), expected)
                << "line '" << line << "' search " << static_cast<int>(search);
        }
        if (expected != 0) ++with_keywords;
    }
    EXPECT_GT(with_keywords, 5000);  // the lines did exercise the keywords
}

}  // namespace
}  // namespace zebu
