// Faults on purpose, for tests: the file layer's seam. Every write of the file layer asks the
// installed FileFaults whether it is to fail, and the layer tells it of the steps where a signal
// could leave something behind (a file created, an output renamed into place). A test installs
// one to make exactly the call it names fail with ENOSPC, EFBIG or EIO, or to send a signal at
// exactly that step: no process-wide limit, no real full disk, and no signal hidden.
//
// The programs install none: the layer then pays one load of a null pointer per write call
// (a call writes a buffer of up to 64 KB).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace zebu {

enum class FileStep {
    kCreated,  // a file (or an unnamed output) was just created, before anything is written
    kRenamed,  // an output was just renamed into place; the others of its set may follow
};

class FileFaults {
  public:
    virtual ~FileFaults() = default;
    // The errno value that the write of `size` bytes to the file named `path` fails with; 0 lets
    // it go ahead. Called from any thread that writes.
    virtual int WriteError(const std::string& path, size_t size) = 0;
    // The file named `path` has reached `step`.
    virtual void AtStep(FileStep step, const std::string& path) = 0;
};

// The installed faults, or null.
FileFaults* InstalledFileFaults();

// Installs `faults` for as long as this lives.
class ScopedFileFaults {
  public:
    explicit ScopedFileFaults(FileFaults& faults);
    ~ScopedFileFaults();
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

  private:
    FileFaults* previous_;
};

// A plan of faults. A file is named by the last part of its path ("ZEBURpt.Txt" matches
// "./ZEBURpt.Txt"); an empty name matches every file. An output is named by its final name while
// it is written, and the built-in sort's unnamed run files by the sorted copy they make.
class FaultPlan : public FileFaults {
  public:
    // From the `call`-th write (1-based) to a file called `name` on, every write to it fails with
    // `error`: a disk that is full stays full.
    FaultPlan& FailWrites(std::string name, int call, int error);
    // When a file called `name` reaches `step`, the signal `signal_number` is raised there (the
    // signals of several rules in the order they were given).
    FaultPlan& RaiseAt(FileStep step, std::string name, int signal_number);

    int WriteError(const std::string& path, size_t size) override;
    void AtStep(FileStep step, const std::string& path) override;

  private:
    struct WriteRule {
        std::string name;
        int call;
        int error;
        int calls_seen = 0;
    };
    struct SignalRule {
        FileStep step;
        std::string name;
        int signal_number;
    };

    std::mutex mutex_;  // writes come from the built-in sort's two threads
    std::vector<WriteRule> writes_;
    std::vector<SignalRule> signals_;
};

}  // namespace zebu
