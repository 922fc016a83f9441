#include "driver/failure_handler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <stdexcept>

#include "text/failure.h"

namespace zebu {
namespace {

// What the handler does with a failure, and the sort state it leaves.
struct HandlerCase {
    const char* name;
    std::exception_ptr failure;
    const char* sort_program;
    bool sort_started;
    AfterFailure expected;
    const char* sort_program_after;
};

void PrintTo(const HandlerCase& c, std::ostream* out) {
    *out << c.name;
}

class FailureHandlerTest : public ::testing::TestWithParam<HandlerCase> {};

// Only the missing sorted session copy, while the system's sort is in use and has started,
// brings the fallback; any other "File not found" (a cost work file gone in Part III, a report
// gone before the viewer) ends the program like every other failure.
TEST_P(FailureHandlerTest, ResumesTheSortStageOnlyForTheMissingSortedCopy) {
    const HandlerCase& c = GetParam();
    Console console;
    console.plain_err = std::tmpfile();
    SortState sort{c.sort_program, c.sort_started};
    EXPECT_EQ(FailureHandler(c.failure, console, sort), c.expected);
    EXPECT_EQ(sort.SortProgram, c.sort_program_after);
    std::fclose(console.plain_err);
}

std::exception_ptr Missing() {
    return std::make_exception_ptr(Failure::SortedCopyMissing("ZEBUTmp.$$S"));
}
std::exception_ptr FileNotFound() {
    return std::make_exception_ptr(Failure(53, "ZEBUTmpC.$$$"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureHandlerTest,
    ::testing::Values(HandlerCase{"MissingCopyWithSystemSort", Missing(), "QSORT", true,
                                  AfterFailure::ResumeSortStage, "SORT"},
                      HandlerCase{"MissingCopyAfterTheFallback", Missing(), "SORT", true,
                                  AfterFailure::EndProgram, "SORT"},
                      HandlerCase{"MissingCopyBeforeTheSort", Missing(), "QSORT", false,
                                  AfterFailure::EndProgram, "QSORT"},
                      HandlerCase{"OtherFileNotFound", FileNotFound(), "QSORT", true,
                                  AfterFailure::EndProgram, "QSORT"},
                      HandlerCase{"DiskFull", std::make_exception_ptr(Failure(61)), "QSORT", true,
                                  AfterFailure::EndProgram, "QSORT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailureFacts, OtherExceptionsTakeTheirNumbers) {
    EXPECT_EQ(FactsOf(std::make_exception_ptr(std::bad_alloc())).number, 7);
    EXPECT_EQ(FactsOf(std::make_exception_ptr(std::logic_error("x"))).number, 51);
    FailureFacts facts = FactsOf(std::make_exception_ptr(Failure(61, "ZEBUTmpF.$$$")));
    EXPECT_EQ(facts.number, 61);
    EXPECT_EQ(facts.path, "ZEBUTmpF.$$$");
}

}  // namespace
}  // namespace zebu
