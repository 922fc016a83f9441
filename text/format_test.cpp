#include "text/format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zebu {
namespace {

TEST(FreeFormat, Integers) {
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, " 0 "},
        {7, " 7 "},
        {-7, "-7 "},
        {61440, " 61440 "},
        {-32768, "-32768 "},
        {100000, " 100000 "},
        {INT64_MIN, "-9223372036854775808 "},
    };
    for (const auto& c : cases) EXPECT_EQ(FreeFormat(c.value), c.text) << c.value;
}

TEST(FreeFormat, SinglePrecision) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, " 1.5 "},
        {0.5f, " .5 "},
        {0.05f, " .05 "},
        {90.0f, " 90 "},
        {1234567.0f, " 1234567 "},
        {12345678.0f, " 1.234568E+07 "},
        {10000000.0f, " 1E+07 "},
        {0.000012f, " .000012 "},
        {0.00000001f, " 1E-08 "},
        {-2.25f, "-2.25 "},
        {1.0f / 3.0f, " .3333333 "},
        {2.0f / 3.0f, " .6666667 "},
        {0.0f, " 0 "},
        {-0.0f, " 0 "},
        {0.1f, " .1 "},
        {9999999.5f, " 1E+07 "},  // rounding carries into an eighth digit
        {2.0833333f, " 2.083333 "},
        {1e30f, " 1E+30 "},
        {-1e-30f, "-1E-30 "},  // seven significant digits never round a value to zero
    };
    for (const auto& c : cases) EXPECT_EQ(FreeFormat(c.value), c.text) << c.value;
}

TEST(FormatWithTemplate, Integers) {
    struct Case {
        const char* pattern;
        int64_t value;
        const char* text;
    } cases[] = {
        {"##", 7, " 7"},
        {"##", 42, "42"},
        {"##", -5, "-5"},
        {"##", 123, "%123"},
        {"##", -12, "%-12"},
        {"###", 5, "  5"},
        {"####", 0, "   0"},
        {"####", 1024, "1024"},
        {"####", 12345, "%12345"},
        {"####", -1, "  -1"},
        {"####", -1000, "%-1000"},
        {"#####", 12, "   12"},
        {"###,###,###", 0, "          0"},
        {"###,###,###", 123, "        123"},
        {"###,###,###", 1234567, "  1,234,567"},
        {"###,###,###", 2147483647, "%2,147,483,647"},
        {"###,###,###", -1234, "     -1,234"},
        {"###,###,###", 10000000000, "%10,000,000,000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatWithTemplate(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    }
}

// Each value as `write` writes it is the text std::to_chars gives it.
template <size_t Room, typename Value>
void ExpectWritesWhatToCharsWrites(const std::vector<Value>& values,
                                   char* (*write)(char*, Value)) {
    for (Value value : values) {
        char expected[Room];
        char written[Room];
        const std::string_view text(expected,
                                    std::to_chars(expected, std::end(expected), value).ptr);
        EXPECT_EQ(std::string_view(written, write(written, value)), text) << value;
    }
}

// Every count of digits, and the ends of the range.
TEST(WriteWholeNumber, WritesWhatToCharsWrites) {
    std::vector<int64_t> values = {0, std::numeric_limits<int64_t>::max(),
                                   std::numeric_limits<int64_t>::min()};
    for (int64_t power = 1;; power *= 10) {
        for (int64_t value : {power - 1, power, power + 1, 7 * power}) {
            values.push_back(value);
            values.push_back(-value);
        }
        if (power > std::numeric_limits<int64_t>::max() / 10) break;  // 10^18, the last
    }
    ExpectWritesWhatToCharsWrites<kWholeNumberRoom>(values, WriteWholeNumber);
}

// The quick way covers the usual singles; a stride through them and beyond, both signs, values
// where the exponential form is as short or shorter, and values right between two texts of the
// fewest digits (0.0322265625 is written with the even one, 0.032226562).
TEST(WriteShortest, WritesWhatToCharsWrites) {
    std::vector<float> values = {0.0f,       -0.0f,   1.0f,          0.5f,         16.09f,
                                 2237.4834f, 0.001f,  0.0001f,       0.00012f,     100000.0f,
                                 1e6f,       1e7f,    8388600.0f,    8388608.0f,   1e-45f,
                                 1.2e-38f,   3.4e38f, 0.0322265625f, 0.0341796875f};
    for (uint32_t bits = 0x37000000; bits < 0x50000000; bits += 7919) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            float value;
            const uint32_t signed_bits = bits | sign;
            std::memcpy(&value, &signed_bits, sizeof value);
            values.push_back(value);
        }
    }
    ExpectWritesWhatToCharsWrites<kShortestSingleRoom>(values, WriteShortest);
}

TEST(FormatWithTemplate, SinglePrecisionRoundsTheStoredValue) {
    struct Case {
        const char* pattern;
        float value;
        const char* text;
    } cases[] = {
        {"###.#", 1.5f, "  1.5"},
        {"###.#", 0.5f, "  0.5"},
        {"###.#", 2.0833f, "  2.1"},
        {"###.#", 0.25f, "  0.3"},  // exact half goes away from zero
        {"###.#", -0.5f, " -0.5"},
        {"###.#", 999.96f, "%1000.0"},
        {"###.#", 2.25f, "  2.3"},
        {"###.#", 0.35f, "  0.3"},  // stored a little below 0.35
        {"###.#", 0.0f, "  0.0"},
        {"####.#", 90.75f, "  90.8"},
        {"$####.##", 2.5f, "$   2.50"},
        {"$####.##", 0.07f, "$   0.07"},
        {"$####.##", 12345.5f, "$%12345.50"},
        {"$####.##", 1.25f, "$   1.25"},
        {"###.#", -13.0f / 420.0f, " -0.0"},  // negative, rounded to zero: the sign stays
        {"####.#", -0.04f, "  -0.0"},
        {"###.#", -0.0f, "  0.0"},  // a zero is no negative value
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatWithTemplate(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    }
}

// The compact field is the template's field without its padding blanks, for every value that
// fits; a value written as too wide ("%...") is left to AppendTo.
TEST(NumberTemplate, CompactFieldIsTheFieldWithoutItsBlanks) {
    const char* patterns[] = {"#",        "##",       "###",         "####",  "#####",
                              "###.#",    "####.#",   "$####.##",    "##.##", "#.####",
                              "###,###,###", "###,###,###,###,###,###,###", "$###,###.##"};
    const int64_t integers[] = {0,        1,         -1,        7,          9,
                                10,       99,        -99,       100,        999,
                                1000,     -1000,     9999,      10000,      99999,
                                123456,   999999,    1000000,   -1234567,   999999999,
                                1000000000, 2147483647, std::numeric_limits<int64_t>::max(),
                                std::numeric_limits<int64_t>::min()};
    const float singles[] = {0.0f,     -0.0f,     0.04f,     0.05f,     -0.03f,    0.5f,
                             0.95f,    1.25f,     9.95f,     99.94f,    99.95f,    999.95f,
                             2237.5f,  -2237.5f,  9999.95f,  12345.6f,  1e7f,      -1e7f,
                             1e13f,    1e14f,     3.4e38f,   1e-30f,    0.00005f,  0.00004999f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    auto check = [](const NumberTemplate& pattern, std::string_view name, auto value) {
        std::string field;
        pattern.AppendTo(field, value);
        std::string expected;
        for (char c : field) {
            if (c != ' ') expected += c;
        }
        std::string room(pattern.CompactRoom(), '\0');
        char* end = pattern.WriteCompact(room.data(), value);
        // Built in place: a field of the template's own width, and a single in the range where
        // AppendTo rounds it the quick way; any other field is AppendTo's to write.
        const size_t width = static_cast<size_t>(pattern.IntegerPositions()) +
                             (pattern.HasPoint() ? 1 + static_cast<size_t>(pattern.Decimals()) : 0) +
                             (pattern.Dollar() ? 1 : 0);
        bool in_place = field.size() == width && !IsOverflowField(field);
        if constexpr (std::is_same_v<decltype(value), float>) {
            // NaN is written as 0; a negative value below 1 where the template has no room for
            // "-0" is laid out the long way, without the 0 ("-", "-.0300").
            const size_t minus = field.find('-');
            const bool minus_without_digit =
                minus != std::string::npos &&
                (minus + 1 == field.size() || field[minus + 1] < '0' || field[minus + 1] > '9');
            in_place = in_place && !(std::fabs(value) >= 1e14f) && !minus_without_digit;
        }
        if (in_place) {
            ASSERT_NE(end, nullptr) << name << " " << value;
            EXPECT_EQ(std::string(room.data(), end), expected) << name << " " << value;
        } else {
            EXPECT_EQ(end, nullptr) << name << " " << value << " " << field;
        }
    };
    for (const char* name : patterns) {
        const NumberTemplate pattern(name);
        for (int64_t value : integers) check(pattern, name, value);
        for (float value : singles) check(pattern, name, value);
    }
}

TEST(SingleQuotient, IsTheNearestSingleToTheExactQuotient) {
    struct Case {
        int64_t numerator, divisor, factor;
        float nearest;
    } cases[] = {
        {90, 60, 1, 1.5f},
        {150, 100, 1, 1.5f},
        {-13, 7, 60, -13.0f / 420.0f},
        {0, 7, 60, 0.0f},
        // 654,139,860,769,842.25 minutes: the seconds rounded to single first give one less
        {39248391646190535, 60, 1, 654139893743616.0f},
        {5368668049375626, 60, 1, 89477800263680.0f},
        // just above a midpoint between two singles: a double quotient lands on the midpoint
        {59123841493893121, 7, 60, 140771059564544.0f},
        {16777217, 1, 1, 16777216.0f},  // exact ties go to the even neighbour
        {16777219, 1, 1, 16777220.0f},
        {INT64_MIN, 1, 1, -9223372036854775808.0f},
        {1, INT64_MAX, 60, 0x1.111112p-69f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SingleQuotient(c.numerator, c.divisor, c.factor), c.nearest)
            << c.numerator << " / (" << c.divisor << " x " << c.factor << ")";
    }
    EXPECT_EQ(FreeFormat(SingleQuotient(39248391646190535, 60)), " 6.541399E+14 ");
    EXPECT_EQ(FreeFormat(SingleQuotient(5368668049375626, 60)), " 8.94778E+13 ");
}

// Four positions beyond the template still give every digit; five or more give "%" and the
// exponential form of the value's seven significant digits, rounded once, half away from zero.
// The sign takes a position and is kept, and so are the decimals of the shorter form.
TEST(FormatWithTemplate, FarTooWideIntegersUseTheirOwnSevenDigits) {
    struct Case {
        const char* pattern;
        int64_t value;
        const char* text;
    } cases[] = {
        {"####", 12345678, "%12345678"},        // four beyond
        {"####", 123456789, "%1.234568E+08"},   // five beyond
        {"####", -1234567, "%-1234567"},        // four beyond with the sign
        {"####", -12345678, "%-1.234568E+07"},  // five beyond with the sign
        {"##", 1234567, "%1.234567E+06"},       // exponential even where seven digits would do
        {"###,###,###", 123456789012, "%123,456,789,012"},
        {"###,###,###", -123456789012, "%-1.234568E+11"},  // separators count as positions
        {"###", 12345665, "%1.234567E+07"},                // an exact half goes away from zero
        {"###", -12345665, "%-1.234567E+07"},
        {"####", 100000000, "%1E+08"},
        // Above 2^24 a single would move the seventh digit.
        {"####", 14757395258967641, "%1.47574E+16"},
        {"####", 329406144173384850, "%3.294061E+17"},
        {"####", 8999999999, "%9E+09"},
        {"####", 9999999500, "%1E+10"},  // rounding carries into an eighth digit
        {"####", std::numeric_limits<int64_t>::max(), "%9.223372E+18"},
        {"####", std::numeric_limits<int64_t>::min(), "%-9.223372E+18"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatWithTemplate(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    }
}

TEST(FormatWithTemplate, FarTooWideSinglesUseTheirStoredValue) {
    struct Case {
        const char* pattern;
        float value;
        const char* text;
    } cases[] = {
        {"###.#", 1234567.0f, "%1234567.0"},        // four beyond
        {"###.#", 12345678.0f, "%1.234568E+07"},    // five beyond
        {"###.#", -123456.5f, "%-123456.5"},        // four beyond with the sign: decimals kept
        {"###.#", -1449275.36f, "%-1.449275E+06"},  // five beyond with the sign
        {"###.#", -1234567.0f, "%-1.234567E+06"},
        {"####.#", -1234567.25f, "%-1234567.3"},
        {"$####.##", 12345678.0f, "$%12345678.00"},
        {"$####.##", 123456789.0f, "$%1.234568E+08"},  // stored as 123456792
        {"####", 8999999999.0f, "%8.999999E+09"},      // stored as 8999999488
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatWithTemplate(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    }
}

TEST(Fields, StoreAndTrim) {
    EXPECT_EQ(StoreInField("Unknown", 15), "Unknown        ");
    EXPECT_EQ(StoreInField("12345678901234567890", 15), "123456789012345");
    EXPECT_EQ(StoreInField("", 3), "   ");
    EXPECT_EQ(TrimLeft("  \ta b  "), "\ta b  ");
    EXPECT_EQ(TrimRight("  a b \t  "), "  a b \t");
    EXPECT_EQ(TrimLeft("    "), "");
    EXPECT_EQ(TrimRight(""), "");
}

TEST(SaturatingAdd, StopsAtTheEndsOfTheRange) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(SaturatingAdd(2, 3), 5);
    EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
    EXPECT_EQ(SaturatingAdd(kMax, kMin), -1);
}

}  // namespace
}  // namespace zebu
