/*
 * Checks the reserve arithmetic against worked sizes, and checks that a ReservedCopy keeps every
 * appended byte, readable back through its descriptor, while leaving no file in the directory it
 * works in.
 */
#include "input/reserved_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "input/input_test_support.h"

namespace zebu {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

TEST(CopyReserve, FivePercentOfTheFileSystemAtMostOneGibibyte) {
    EXPECT_EQ(CopyReserve(0), 0u);
    // 5% of 40 MiB is 2 MiB, and 5% of 10 GiB is 512 MiB; from 20 GiB on, 5% reaches 1 GiB and the
    // cap holds it there.
    EXPECT_EQ(CopyReserve(40 * kMiB), 2 * kMiB);
    EXPECT_EQ(CopyReserve(10 * kGiB), 512 * kMiB);
    EXPECT_EQ(CopyReserve(20 * kGiB), kGiB);
    EXPECT_EQ(CopyReserve(4000 * kGiB), kGiB);
}

TEST(CopyReserve, AWriteMustLeaveIt) {
    const struct {
        uint64_t total, available, bytes;
        bool leaves;
    } cases[] = {
        {100 * kMiB, 10 * kMiB, 5 * kMiB, true},  // exactly the reserve is left
        {100 * kMiB, 10 * kMiB, 5 * kMiB + 1, false},
        {100 * kMiB, 4 * kMiB, 0, false},  // below it already
        {100 * kMiB, 1 * kMiB, 2 * kMiB, false},
        {100 * kGiB, 2 * kGiB, kGiB, true},
        {100 * kGiB, 2 * kGiB, kGiB + 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeavesTheReserve(c.total, c.available, c.bytes), c.leaves)
            << c.total << " " << c.available << " " << c.bytes;
    }
}

TEST(ReservedCopy, HoldsWhatWasAppendedUnderNoName) {
    testing::InTempDir dir;
    ReservedCopy copy("FD.LOG");
    std::string expected;
    // Pieces of many small sizes, up to about 310 bytes each, go through the buffer in many
    // separate appends.
    for (int i = 0; i < 2000; ++i) {
        const std::string piece = "line " + std::to_string(i) + std::string(i % 300, 'x');
        copy.Append(piece);
        expected += piece;
    }
    const std::string big(600 * 1024, 'B');
    copy.Append(big);
    expected += big;
    // Size counts buffered bytes too, but pread sees only what was written, so the buffer is
    // flushed first.
    copy.Flush();
    EXPECT_EQ(copy.Size(), static_cast<int64_t>(expected.size()));
    std::string back(expected.size(), '\0');
    // pread reads from offset 0 whatever position the last write left on the descriptor.
    ASSERT_EQ(::pread(copy.Fd(), back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
    EXPECT_TRUE(back == expected);
    // The copy has no name, so the temporary directory stays empty.
    EXPECT_EQ(testing::FilesIn("."), std::vector<std::string>{});
}

}  // namespace
}  // namespace zebu
