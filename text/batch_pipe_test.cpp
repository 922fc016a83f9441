// Batches filled on the pipe's thread arrive in order; a failure of the filling comes after what
// was filled before it; a stop signal ends a wait for a batch that does not come.
#include "text/batch_pipe.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/failure.h"
#include "text/test_support.h"

namespace zebu {
namespace {

struct Numbers {
    std::vector<int> values;
};

// The numbers from 0 to `count` - 1, three to a batch; with `fail_at` the filling throws when it
// comes to that number.
BatchPipe<Numbers>::Fill Counting(int count, int fail_at) {
    return [count, fail_at, next = 0](Numbers& batch) mutable {
        batch.values.clear();
        while (batch.values.size() < 3) {
            if (next == count) return true;
            if (next == fail_at) throw std::runtime_error("fails at " + std::to_string(next));
            batch.values.push_back(next++);
        }
        return next == count;
    };
}

// Every number taken, then "end" or the failure's text.
std::vector<std::string> TakeAll(BatchPipe<Numbers>& pipe) {
    std::vector<std::string> taken;
    try {
        while (Numbers* batch = pipe.Take()) {
            for (int value : batch->values) taken.push_back(std::to_string(value));
        }
        taken.push_back("end");
    } catch (const std::runtime_error& failure) {
        taken.push_back(failure.what());
    }
    return taken;
}

TEST(BatchPipe, GivesTheBatchesInOrderAndAFailureAfterWhatWasFilledBeforeIt) {
    struct Case {
        const char* name;
        int count, fail_at, batches;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing at all", 0, -1, 2, {"end"}},
        {"a last batch that is full", 6, -1, 2, {"0", "1", "2", "3", "4", "5", "end"}},
        {"more batches than are in use", 8, -1, 2, {"0", "1", "2", "3", "4", "5", "6", "7", "end"}},
        {"a failure at once", 8, 0, 3, {"fails at 0"}},
        {"a failure inside a batch", 8, 4, 3, {"0", "1", "2", "3", "fails at 4"}},
        {"a failure at a batch's start", 8, 6, 2, {"0", "1", "2", "3", "4", "5", "fails at 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchPipe<Numbers> pipe(static_cast<size_t>(c.batches), Counting(c.count, c.fail_at));
        EXPECT_EQ(TakeAll(pipe), c.expected);
    }
}

TEST(BatchPipe, EndsWhenItGoesWhileTheThreadWaitsForABatchToFill) {
    std::atomic<int> filled{0};
    {
        BatchPipe<Numbers> pipe(2, [&](Numbers&) {
            ++filled;
            return false;  // never ends by itself
        });
        ASSERT_NE(pipe.Take(), nullptr);
    }
    EXPECT_GE(filled.load(), 1);
}

// A signal handled on the calling thread while it waits for a batch that is slow to come.
TEST(BatchPipe, AStopSignalEndsTheWaitForABatch) {
    const int ended = EndOfChild([] {
        InstallSignalHandling();
        std::atomic<bool> release{false};
        int stop = 0;
        {
            BatchPipe<Numbers> pipe(2, [&](Numbers&) {
                while (!release) ::usleep(1000);
                return true;
            });
            ::raise(SIGTERM);
            try {
                pipe.Take();
            } catch (const Failure& failure) {
                stop = failure.StopSignal();
            }
            release = true;
        }
        ::_exit(stop == SIGTERM ? 0 : 2);
    });
    EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace zebu
