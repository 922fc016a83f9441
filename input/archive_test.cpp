/*
 * Table tests of the archive helpers: which member is taken for the log, how names are escaped for
 * unzip, and how a listing becomes file names.
 */
#include "input/archive.h"

#include <gtest/gtest.h>


namespace zebu {
namespace {

TEST(Archive, TheMemberThatHoldsTheLog) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::string member;
    } cases[] = {
        {{"anything.txt"}, "anything.txt"},
        {{"logs/", "logs/mailer.log"}, "logs/mailer.log"},
        {{"readme.txt", "FD.LOG"}, "FD.LOG"},
        {{"readme.txt", "hub/fd.Log"}, "hub/fd.Log"},
        {{"readme.txt", "other.log"}, ""},
        {{"a/FD.LOG", "b/fd.log"}, ""},
        {{"XFD.LOG", "FD.LOG.1"}, ""},
        {{"logs/"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseArchiveMember(c.names), c.member) << ::testing::PrintToString(c.names);
    }
}

TEST(Archive, MemberNamesAreLiteralPatterns) {
    struct Case {
        const char* member;
        const char* pattern;
    } cases[] = {
        {"FD.LOG", "FD.LOG"}, {"-x", "\\-x"}, {"a-b", "a-b"}, {"[a]*?.log", "\\[a\\]\\*\\?.log"},
        {"c\\d", "c\\\\d"},
    };
    for (const auto& c : cases) EXPECT_EQ(LiteralUnzipPattern(c.member), c.pattern);
}

TEST(Archive, FilesOfTheListing) {
    EXPECT_EQ(ArchiveFiles("logs/\nlogs/FD.LOG\nREADME\n"),
              (std::vector<std::string>{"logs/FD.LOG", "README"}));
    EXPECT_EQ(ArchiveFiles("only"), std::vector<std::string>{"only"});
    EXPECT_EQ(ArchiveFiles(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace zebu
