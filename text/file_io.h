// Raw access to files with the programs' failure rules: every error of the operating system
// becomes a Failure with its number and the file's name; a call interrupted by a terminating
// signal ends the run there (ThrowIfStopped), any other interrupted call is repeated.
//
// The files a run writes, and how none of them outlives it:
//   - The outputs (the report, the data file, the splitter's parts, any further output) are
//     PendingFiles: written under no name beside the file they replace, and published together
//     by an OutputSet (or alone) only when complete. A run that ends any other way, SIGKILL
//     included, leaves nothing of them.
//   - Private scratch files (the built-in sort's runs, a copy of a log that is kept) are unnamed
//     files (CreateUnnamedFile): they vanish with their descriptor.
//   - Where a file system cannot make unnamed files, both take a name of the program's own
//     pattern (".ZEBU.<process id>.XXXXXX"), registered for the clean-up of a failed or stopped
//     run; a run that holds the directory lock removes those a killed run left
//     (RemoveStaleTemporaries).
//   - The work files keep the fixed names the report stages use (scan/work_files.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zebu {

// A file descriptor that is closed when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();  // closes without reporting errors: call Close() to see them

    int Get() const { return fd_; }
    // Gives the descriptor up: the caller closes it.
    int Release() { return std::exchange(fd_, -1); }
    // Closes now, reporting the error that a late write may show only here. (EINTR is no error
    // here: Linux has closed the descriptor all the same, and closing again could close another.)
    void Close(const std::string& path);

  private:
    int fd_;
};

// Writes every byte; a failure names `path`.
void WriteAll(int fd, std::string_view bytes, const std::string& path);

// Reads what one call gives, up to `size` bytes; 0 at the end of the file.
size_t ReadSome(int fd, char* buffer, size_t size, const std::string& path);

// Reads up to `size` bytes from `offset`; fewer only at the end of the file.
size_t ReadAt(int fd, char* buffer, size_t size, long long offset, const std::string& path);

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// The last part of a path: the name after the last "/".
std::string BaseNameOf(const std::string& path);

// True when `path` names anything but a directory (a file, a device, a FIFO), links followed.
bool IsPresentNonDirectory(const std::string& path);

// Creates `path` fresh for writing (a work file). Whatever stands under the name is removed first
// (a file, a symbolic link, a FIFO planted in a shared directory), and the new file is created
// exclusively without following links, so nothing planted can redirect the write or block the
// run. Mode 0666 less the umask.
FileDescriptor CreateFreshFile(const std::string& path);

// Flushes a written file to the disk; a failure names `path`. A file that cannot be synced by
// its nature (a pipe, a device; EINVAL) or on a read-only file system (EROFS, where nothing was
// written) passes.
void SyncFile(int fd, const std::string& path);

// A private file with no name in `directory`, open for reading and writing, mode 0600: written
// and read back through its descriptor (pread, or lseek to its start), and gone with the
// descriptor however the program ends. Where the file system cannot make unnamed files, it is
// created under a name of the program's pattern and unlinked at once, with the terminating
// signals held in between. Failures name `directory`.
FileDescriptor CreateUnnamedFile(const std::string& directory);

// An output that takes the place of its file only when it is complete.
//
// It is created in the directory of the file it replaces, under no name. When `final_path` is a
// symbolic link that belongs to the user running the program, the link is followed (link by
// link, as long as each belongs to that user): the output replaces the link's target, and the
// link stays. A link that belongs to anyone else is replaced itself, never followed, so a link
// planted in a shared directory cannot redirect the write.
//
// Publishing syncs the file, gives it the mode of the file it replaces (and its owner and group
// where the user may set them), or 0666 less the umask when there is none, and renames it into
// place. Until then it is discarded when the object goes, or by the end of the program.
class PendingFile {
  public:
    static PendingFile CreateFor(const std::string& final_path);

    PendingFile() = default;
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // Where the bytes go; it stays open (and owned by this object) until the file is published.
    int Fd() const { return fd_.Get(); }
    // The name the output was asked for, which failures name.
    const std::string& FinalPath() const { return final_path_; }
    // The file it replaces: FinalPath(), or the target of the user's own link there.
    const std::string& Target() const { return target_; }
    // Publishes this file alone.
    void Publish();

  private:
    friend class OutputSet;
    void TakeAttributesOfTarget();
    // The regular file at Target(), open for reading, or none (nothing there, or not a regular
    // file, or not readable).
    FileDescriptor OpenReplacedFile() const;
    void GiveName();
    void MoveIntoPlace();
    void Discard();

    FileDescriptor fd_;
    std::string final_path_;
    std::string target_;
    std::string named_path_;  // a temporary name while it has one (registered for the clean-up)
};

// The outputs of one run, published as one step: each is synced and given its attributes, then
// all are renamed into place with the terminating signals held from the first rename to the last,
// so a signal leaves either all the old files or all the new ones. The driver owns the set; each
// stage that writes an output adds its PendingFile once the file is complete. Publish() renames
// in the order the files were added.
//
// The files the outputs replace are held open across the renames, so that their pages are not
// freed inside a rename (for a file of tens of megabytes that takes the kernel milliseconds):
// TakeReplacedFiles() hands them to the caller, who lets them go where that costs least
// (FilesLetGoAside); otherwise they go with the set.
class OutputSet {
  public:
    void Add(PendingFile file);
    bool Empty() const { return files_.empty(); }
    void Publish();
    std::vector<FileDescriptor> TakeReplacedFiles() { return std::move(replaced_); }

  private:
    std::vector<PendingFile> files_;
    std::vector<FileDescriptor> replaced_;
};

// Closes descriptors on threads of their own, one each, and waits for them when it goes: the last
// descriptor of a replaced or removed file frees the file's pages and blocks as it is closed,
// which runs beside whatever the caller does meanwhile (removing the work files, say). A thread
// that cannot be started leaves its descriptor to be closed here.
class FilesLetGoAside {
  public:
    explicit FilesLetGoAside(std::vector<FileDescriptor> files);
    FilesLetGoAside(const FilesLetGoAside&) = delete;
    FilesLetGoAside& operator=(const FilesLetGoAside&) = delete;
    ~FilesLetGoAside();

  private:
    std::vector<std::thread> threads_;
};

// Removes from `directory` the temporary files that runs which have ended left behind (killed
// before they could remove them): names of the program's pattern whose process is gone, regular
// files, owned by the user running the program. Only a run that holds the directory lock calls
// it, so no run of this directory is writing one. A file that cannot be removed stays for the
// next run: that is no failure of this one.
void RemoveStaleTemporaries(const std::string& directory);

// Opens for reading a file the program wrote itself (a work file, a sorted copy): a symbolic
// link under its name is refused, and anything that is not a regular file (a FIFO planted under
// the name) fails at once instead of blocking.
FileDescriptor OpenOwnFileForReading(const std::string& path);

// Opens any file for reading, following links, but fails at once on anything that is not a
// regular file instead of blocking on it.
FileDescriptor OpenRegularFileForReading(const std::string& path);

// Which of the standard descriptors were closed when the program started.
struct StandardDescriptors {
    bool input_was_closed = false;
    bool output_was_closed = false;
    bool error_was_closed = false;
};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later takes its place (a log opened as descriptor 0 would be read as standard
// input). Called first thing in main(); gives what was closed.
StandardDescriptors OpenClosedStandardDescriptors();

}  // namespace zebu
