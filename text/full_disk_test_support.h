// For tests: a full disk without a full file system. While a FullDiskAfter lives, a write that
// would make any regular file of this process (or of a child it starts) longer than the limit
// fails with EFBIG, which the programs report as "Disk full" (61).
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace zebu {

class FullDiskAfter {
  public:
    explicit FullDiskAfter(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
        saved_action_ = ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
        rlimit limit = saved_limit_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDiskAfter() {
        ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
        ::signal(SIGXFSZ, saved_action_);
    }
    FullDiskAfter(const FullDiskAfter&) = delete;
    FullDiskAfter& operator=(const FullDiskAfter&) = delete;

  private:
    rlimit saved_limit_{};
    sighandler_t saved_action_{};
};

}  // namespace zebu
