// What a log's first bytes tell: whether it is compressed (and by which program) or a ZIP
// archive, and whether its lines end in LF alone, as after a copy through a Unix tool.
#pragma once

#include <string>
#include <string_view>

namespace zebu {

// The formats told apart by the first bytes of a log.
enum class LogFormat { Plain, Gzip, Bzip2, Xz, Zstd, Zip };

// How many first bytes DetectLogFormat needs to tell every format.
inline constexpr size_t kFormatSignatureSize = 16;

// The format whose signature `first_bytes` starts with; Plain for anything else.
LogFormat DetectLogFormat(std::string_view first_bytes);

// The program that unpacks a log of `format` ("gzip", ..., "unzip"); empty for Plain.
const char* UnpackingProgram(LogFormat format);

// How many first bytes of a log decide its line ends.
inline constexpr size_t kLineEndWindowSize = 64 * 1024;

// True when the first bytes of a log say that its lines end in LF alone: an LF among them and
// no CR LF.
bool LinesEndInLfAlone(std::string_view first_bytes);

// Turns every LF that does not follow a CR into CR LF, for bytes that arrive in pieces: a CR at
// the end of one piece and an LF at the start of the next are one CR LF and stay as they are.
class LineEndConverter {
  public:
    // Appends the converted `bytes` to `out`.
    void Convert(std::string_view bytes, std::string& out);
    // Writes the converted `bytes` to `out`, which has room for twice as many; gives the count.
    size_t Convert(std::string_view bytes, char* out);

  private:
    bool after_cr_ = false;
};

}  // namespace zebu
