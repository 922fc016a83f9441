// Batches filled on a thread of their own and taken in order on the calling thread: the reading
// of a file (the log's lines, the records of a sorted copy) goes on while the caller works on
// what was read before, so a run uses a second core. A few batches are in use at once and each
// is filled again once the caller has taken the next, so the memory stays bounded however much
// is read.
//
// Only for readings that never wait long for a writer (files, not pipes; a file read while it is
// written is let go first, FileBeingWritten): stopping the pipe waits for the batch being filled.
// The thread holds the terminating signals, so that they reach the calling thread; a read on the
// thread notices one all the same (the file layer looks at every read) and ends the filling with
// the failure Stopped. A failure of the filling reaches the caller after the batches filled before
// it and the part of its own batch filled before it.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "text/exit_cleanup.h"

namespace zebu {

template <typename Batch>
class BatchPipe {
  public:
    // Fills a batch from its start; gives true when nothing follows it.
    using Fill = std::function<bool(Batch&)>;

    // Starts the thread, which fills `batches` (at least two) batches in turn with `fill` until
    // it gives true or throws.
    BatchPipe(size_t batches, Fill fill) : fill_(std::move(fill)) {
        for (size_t i = 0; i < std::max<size_t>(batches, 2); ++i)
            free_.push_back(std::make_unique<Batch>());
        TerminatingSignalsHeld held;
        thread_ = std::thread([this] { Run(); });
    }
    BatchPipe(const BatchPipe&) = delete;
    BatchPipe& operator=(const BatchPipe&) = delete;
    // Stops the thread once the batch it is filling is done.
    ~BatchPipe() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // The next batch, valid until the next call, which gives it back to be filled again; null
    // after the last one. Waits for the thread, looking for a stop signal now and then; throws
    // the failure of the filling where it came.
    Batch* Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (taken_ != nullptr) {
            free_.push_back(std::move(taken_));
            changed_.notify_all();
        }
        while (full_.empty() && !ended_) {
            changed_.wait_for(lock, kStopLookInterval);
            if (full_.empty() && !ended_) ThrowIfStopped();
        }
        if (full_.empty()) {
            if (failure_) std::rethrow_exception(failure_);
            return nullptr;
        }
        taken_ = std::move(full_.front());
        full_.pop_front();
        return taken_.get();
    }

  private:
    static constexpr std::chrono::milliseconds kStopLookInterval{100};

    void Run() {
        for (bool ended = false; !ended;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !free_.empty(); });
                if (stopping_) return;
                batch = std::move(free_.back());
                free_.pop_back();
            }
            std::exception_ptr failure;
            try {
                ended = fill_(*batch);
            } catch (...) {
                failure = std::current_exception();
                ended = true;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                full_.push_back(std::move(batch));
                failure_ = failure;
                ended_ = ended;
            }
            changed_.notify_all();
        }
    }

    Fill fill_;
    std::unique_ptr<Batch> taken_;  // the caller's

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Batch>> free_;
    std::deque<std::unique_ptr<Batch>> full_;
    bool ended_ = false;          // no batch follows those in `full_`
    std::exception_ptr failure_;  // why, when the filling failed
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zebu
