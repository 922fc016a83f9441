#include "web/glyph_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The rows built in place write texts through Put: the same bytes as Append, for every byte
// value alone, between others and in runs, within the room the writers make for them.
TEST(GlyphText, PutWritesWhatAppendWrites) {
    std::vector<std::string> texts = {"",
                                      "1:591/109",
                                      "01E966CD.REQ",
                                      "<a href=\"x\">&amp;</a>",
                                      "'\\\"\\'",
                                      std::string("\x00\x1F\x7F\x80\xFF", 5),
                                      "\xB3\xC4\x81\xE1 ZIP"};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        texts.push_back(std::string(1, c));
        texts.push_back(std::string("a") + c + "z");
        texts.push_back(std::string(9, c));
    }
    for (const std::string& text : texts) {
        std::string page, json;
        AppendPageText(page, text);
        AppendJsonString(json, text);

        std::string room(PageTextRoom(text.size()), '\0');
        char* end = PutPageText(room.data(), text);
        EXPECT_EQ(std::string(room.data(), end), page) << text;
        EXPECT_LE(page.size(), PageTextRoom(text.size())) << text;

        room.assign(JsonStringRoom(text.size()), '\0');
        end = PutJsonString(room.data(), text);
        EXPECT_EQ(std::string(room.data(), end), json) << text;
        EXPECT_LE(json.size(), JsonStringRoom(text.size())) << text;
    }
}

}  // namespace
}  // namespace zebu
