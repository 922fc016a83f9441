#include "driver/failure_handler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <stdexcept>

#include "text/failure.h"

namespace zebu {
namespace {

// Every failure ends the run with its message, "File not found" of a sorted copy as any other;
// a failure whose box is already shown adds nothing.
TEST(FailureHandler, ReportsEveryFailureItIsGiven) {
    struct Case {
        std::exception_ptr failure;
        const char* message;
    } cases[] = {
        {std::make_exception_ptr(Failure(53, "ZEBUTmpF.$$S")),
         "zebu: File not found: ZEBUTmpF.$$S\n"},
        {std::make_exception_ptr(Failure(61, "ZEBUTmp.$$$")), "zebu: Disk full: ZEBUTmp.$$$\n"},
        {std::make_exception_ptr(Failure::AlreadyShown(4)), ""},
    };
    for (const Case& c : cases) {
        Console console;
        console.plain_err = std::tmpfile();
        FailureHandler(c.failure, console);
        std::rewind(console.plain_err);
        std::string written;
        for (int ch; (ch = std::fgetc(console.plain_err)) != EOF;) written.push_back(char(ch));
        EXPECT_EQ(written, c.message);
        std::fclose(console.plain_err);
    }
}

TEST(FailureFacts, OtherExceptionsTakeTheirNumbers) {
    EXPECT_EQ(FactsOf(std::make_exception_ptr(std::bad_alloc())).number, 7);
    EXPECT_EQ(FactsOf(std::make_exception_ptr(std::logic_error("x"))).number, 51);
    FailureFacts facts = FactsOf(std::make_exception_ptr(Failure(61, "ZEBUTmpF.$$$")));
    EXPECT_EQ(facts.number, 61);
    EXPECT_EQ(facts.path, "ZEBUTmpF.$$$");
}

}  // namespace
}  // namespace zebu
