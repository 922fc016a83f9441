#include "web/glyph_text.h"

#include <gtest/gtest.h>

namespace zebu {
namespace {

// Texts from a log reach the page and the data only through these two: the characters that
// mean something there are escaped, and every other byte is its code page 437 glyph, so no
// control character and no invalid UTF-8 is ever written.
TEST(GlyphText, PageAndJsonTextsAreEscapedAndUtf8) {
    struct Case {
        std::string cp437;
        std::string page;
        std::string json;
    } cases[] = {
        {"<script>alert(1)</script>.ZIP", "&lt;script&gt;alert(1)&lt;/script&gt;.ZIP",
         "\"<script>alert(1)</script>.ZIP\""},
        {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;",
         "\"\\\"><img src=x onerror=alert(1)>\""},
        {"Tom's & Jerry's BBS", "Tom&#39;s &amp; Jerry&#39;s BBS", "\"Tom's & Jerry's BBS\""},
        {"C:\\FD\\IN", "C:\\FD\\IN", "\"C:\\\\FD\\\\IN\""},
        {std::string("\x00\x01\x1A\x7F", 4), " \u263A\u2192\u2302", "\" \u263A\u2192\u2302\""},
        {"\xB3\xC4\x81\xE1", "\u2502\u2500\u00FC\u00DF", "\"\u2502\u2500\u00FC\u00DF\""},
        {"", "", "\"\""},
    };
    for (const Case& c : cases) {
        std::string page, json;
        AppendPageText(page, c.cp437);
        AppendJsonString(json, c.cp437);
        EXPECT_EQ(page, c.page) << c.cp437;
        EXPECT_EQ(json, c.json) << c.cp437;
    }
}

}  // namespace
}  // namespace zebu
