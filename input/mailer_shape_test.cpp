/*
 * Checks HasMailerShape against valid day headers and event lines, and against near misses that
 * each break one rule: nine dashes, one blank after the time, no mark, no blank, out-of-range
 * minutes or hour, other separators, an unpadded hour, a control mark, an empty line and twelve
 * NUL bytes.
 */
#include "input/mailer_shape.h"

#include <gtest/gtest.h>

namespace zebu {
namespace {

TEST(MailerShape, DayHeadersAndEventLines) {
    const struct {
        std::string line;
        bool shaped;
    } cases[] = {
        {"----------  Thu 04 Jul 91, FrontDoor 2.02", true},
        {"----------", true},
        {"+ 12:34:56  Calling 2:280/5", true},
        {"*  9:05:07  Sent BBSLIST.ZIP", true},
        {"# 23:59:59  ", true},
        {"$ 00:00:00  To 2:280/5, cost $1.20", true},
        {"---------  nine dashes only", false},
        {"+ 12:34:56 Calling (one blank)", false},
        {"+ 12:34:56", false},
        {"  12:34:56  no mark", false},
        {"+12:34:56  no blank", false},
        {"+ 12:64:56  minutes out of range", false},
        {"+ 12-34-56  other separators", false},
        {"+ 9:05:07   hour not padded", false},
        {"+ 35:00:00  hour out of range", false},
        {std::string("\x01 12:34:56  control mark"), false},
        {"", false},
        {std::string("\0\0\0\0\0\0\0\0\0\0\0\0", 12), false},
    };
    // The line is streamed with a failure so that the case can be told.
    for (const auto& c : cases) EXPECT_EQ(HasMailerShape(c.line), c.shaped) << c.line;
}

}  // namespace
}  // namespace zebu
