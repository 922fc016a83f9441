/*
 * Writes the scanner's tallies as comma-separated record lines into the work files and reads them
 * back. Each line is a fixed-width node field, for transfers a fixed-width file-name field, and
 * then counters in free format. Record-breaking bytes are blanked when a field is stored and again
 * when it is written. A node matching an exclusion fragment, or a file name matching a suppress
 * fragment, leaves its record out and resets the tally it would have carried. A written record
 * sets its state flag and leaves the tally to the caller.
 */
#include "scan/work_files.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "text/failure.h"
#include "text/format.h"

namespace zebu {

namespace {

// The bytes that would break a work record: they would end the line or the file, or split a
// field.
constexpr std::array<bool, 256> MakeUnsafeBytes() {
    // A zero-initialised table indexed by unsigned byte. Only the six listed bytes are marked, so
    // tab and bytes above 0x7F pass through.
    std::array<bool, 256> unsafe{};
    for (unsigned char c : {'\0', '\n', '\r', '\x1A', ',', '"'}) unsafe[c] = true;
    return unsafe;
}
constexpr std::array<bool, 256> kUnsafeRecordBytes = MakeUnsafeBytes();

// StoreInField into `field`, in place, with the unsafe bytes blanked.
void StoreCleanField(std::string& field, std::string_view text, size_t width) {
    // The blanking loop runs over the whole stored field after StoreInField has cut or padded it.
    // Any unsafe byte within the kept width becomes a blank.
    StoreInField(field, text, width);
    for (char& c : field) {
        if (kUnsafeRecordBytes[static_cast<unsigned char>(c)]) c = ' ';
    }
}

bool ContainsAnyFragment(const std::string& field, const FragmentList& list, int count) {
    // The search is case-sensitive and by substring against the padded field. A fragment matches
    // anywhere, trailing blanks count, and an empty fragment matches every field. The count is
    // clamped to 0..kListEntries, so a negative or oversized count never indexes outside the list.
    int entries = std::clamp(count, 0, kListEntries);
    for (int i = 0; i < entries; ++i) {
        if (field.find(list[static_cast<size_t>(i)]) != std::string::npos) return true;
    }
    return false;
}

// A record line built in place: every record has several numbers, so the free format (a blank
// or "-", the digits, one trailing blank) is written here rather than through FreeFormat. A field
// is written with exactly its width, cut or padded and with the unsafe bytes blanked, whatever
// text it is given, so the line always fits its buffer.
class RecordLine {
  public:
    void Field(std::string_view text, size_t width) {
        // Bytes past width are dropped and the remainder is filled with blanks, so end_ always
        // advances by exactly width.
        size_t kept = std::min(text.size(), width);
        for (size_t i = 0; i < kept; ++i) {
            end_[i] = kUnsafeRecordBytes[static_cast<unsigned char>(text[i])] ? ' ' : text[i];
        }
        std::memset(end_ + kept, ' ', width - kept);
        end_ += width;
    }
    void Separator() { *end_++ = ','; }
    void Number(int64_t value) {
        *end_++ = ',';
        *end_++ = value < 0 ? '-' : ' ';
        // The magnitude is taken in unsigned arithmetic so INT64_MIN works: 0 - 2^63 wraps to
        // 2^63, written after the "-". An unsigned 64-bit value has at most 20 digits, so one
        // number takes at most 23 bytes: comma, sign, digits and blank.
        uint64_t magnitude =
            value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        end_ = std::to_chars(end_, end_ + 20, magnitude).ptr;
        *end_++ = ' ';
    }
    // The record with its CR LF, written at once. No count of columns is kept: every line of a
    // record file ends with its CR LF, so its column is 1 after each.
    void WriteTo(TextWriter& file) {
        *end_++ = '\r';
        *end_++ = '\n';
        file.WriteBlock(std::string_view(text_, static_cast<size_t>(end_ - text_)));
    }

  private:
    // The node and file fields, commas, and eight numbers of at most 23 characters each.
    char text_[kNodeIdWidth + kFileNameWidth + 8 * 24 + 4];
    char* end_ = text_;
};

std::string JoinPath(const std::string& directory, const char* name) {
    // An empty directory gives the bare name, relative to the current directory. A slash is added
    // only when the directory lacks a trailing one.
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

void WorkFiles::CreateAll() {
    CreateAll(std::string());
}

void WorkFiles::CreateAll(const std::string& directory) {
    Session.Create(JoinPath(directory, kSessionWorkFile));
    Transfer.Create(JoinPath(directory, kTransferWorkFile));
    Undialable.Create(JoinPath(directory, kUndialableWorkFile));
    Cost.Create(JoinPath(directory, kCostWorkFile));
}

void WorkFiles::CreateCostValues(const std::string& directory) {
    CostValues.Create(JoinPath(directory, kCostValuesWorkFile));
}

void WorkFiles::CloseAll() {
    std::optional<Failure> first_failure;
    // Every writer, CostValues included, gets its Close call. A failure is caught so the remaining
    // files are still closed, and only the first failure is kept.
    for (TextWriter* file : {&Session, &Transfer, &Undialable, &Cost, &CostValues}) {
        try {
            file->Close();
        } catch (const Failure& failure) {
            if (!first_failure) first_failure = failure;
        }
    }
    if (first_failure) throw *first_failure;  // with the file it names
}

void RemoveWorkFiles() {
    for (const char* name : kAllWorkFiles) {
        // The names are bare, so removal happens in the current directory, not in a directory
        // given to CreateAll. An absent file (ENOENT) is skipped; any other unlink error throws
        // with that name.
        if (::unlink(name) != 0 && errno != ENOENT) ThrowSystemFailure(errno, name);
    }
}

void StoreNodeId(ScannerState& state, std::string_view text) {
    StoreCleanField(state.NodeId, text, kNodeIdWidth);
}

void StoreFileName(ScannerState& state, std::string_view text) {
    StoreCleanField(state.FileNameField, text, kFileNameWidth);
}

int64_t SessionCounterSum(const SessionTally& t) {
    int64_t sum = 0;
    for (int64_t counter : {t.CallsOut, t.Connects, t.CallsIn, t.MessageBytesOut, t.MessageBytesIn,
                            t.TransferSecondsOut, t.TransferSecondsIn}) {
        // SaturatingAdd keeps the sum in range when counters lie near the int64 limits, where a
        // plain sum could overflow.
        sum = SaturatingAdd(sum, counter);
    }
    return sum;
}

void ResetSession(ScannerState& state) {
    // Unknown padded to the 15-character NodeId width. The file tally and the written-record flags
    // are left as they are.
    state.NodeId.assign("Unknown        ");
    state.Session = SessionTally{};
    state.OutgoingCall = false;
    state.SentMail = MailLineValues{};
    state.ReceivedMail = MailLineValues{};
}

void ResetFileTally(ScannerState& state) {
    state.FileNameField.assign("Unknown     ");
    state.File = FileTally{};
}

bool IsExcludedNode(const ScannerState& state, const RunSettings& settings) {
    return ContainsAnyFragment(state.NodeId, settings.ExclusionList, settings.ExclusionCount);
}

bool IsSuppressedFile(const ScannerState& state, const RunSettings& settings) {
    return ContainsAnyFragment(state.FileNameField, settings.SuppressList, settings.SuppressCount);
}

void WriteSessionRecord(ScannerState& state, const RunSettings& settings, WorkFiles& files) {
    if (IsExcludedNode(state, settings)) {
        ResetSession(state);
        return;
    }
    state.SessionRecordsWritten = true;
    SessionTally& t = state.Session;
    // One connect without an outgoing call is recorded as one incoming call. This changes the
    // state's tally, not only the written line.
    if (t.Connects == 1 && t.CallsOut == 0) t.CallsIn = 1;
    RecordLine record;
    record.Field(state.NodeId, kNodeIdWidth);
    for (int64_t value : {t.CallsOut, t.Connects, t.CallsIn, t.MessageBytesOut, t.MessageBytesIn,
                          t.TransferSecondsOut, t.TransferSecondsIn}) {
        record.Number(value);
    }
    record.WriteTo(files.Session);
    if (settings.WritesPageOrData()) CountSessionRecord(state.Activity, state.CurrentLine, t);
}

void WriteTransferRecord(ScannerState& state, const RunSettings& settings, WorkFiles& files) {
    // Either test leaves the record out and resets only the file tally; the session is untouched.
    if (IsExcludedNode(state, settings) || IsSuppressedFile(state, settings)) {
        ResetFileTally(state);
        return;
    }
    state.TransferRecordsWritten = true;
    RecordLine record;
    record.Field(state.NodeId, kNodeIdWidth);
    record.Separator();
    record.Field(state.FileNameField, kFileNameWidth);
    for (int64_t value : {state.File.FileBytesOut, state.File.FileBytesIn, state.File.FileRate}) {
        record.Number(value);
    }
    record.WriteTo(files.Transfer);
    if (settings.WritesPageOrData()) {
        CountTransferRecord(state.Activity, state.CurrentLine, state.File);
    }
}

void WriteUndialableRecord(ScannerState& state, const RunSettings& settings, WorkFiles& files) {
    // An excluded node resets nothing here, unlike the session and transfer writers. The node goes
    // out through WriteLine as the state holds it, without the cutting and blanking RecordLine
    // applies.
    if (IsExcludedNode(state, settings)) return;
    state.UndialableRecordsWritten = true;
    files.Undialable.WriteLine(state.NodeId);
}

void WriteEndSentinel(WorkFiles& files) {
    std::string record = kEndSentinelNode;
    // Seven zero items match the seven counters of a session record. No written-record flag is
    // set.
    for (int i = 0; i < 7; ++i) record += ", 0 ";
    files.Session.WriteLine(record);
}

void ReadSessionRecord(TextReader& in, SessionRecord& record) {
    // Items are taken in written order. StoreInField brings the node back to 15 characters, since
    // the reader skips blanks before an item.
    StoreInField(record.NodeId, in.ReadTextItemView(), kNodeIdWidth);
    SessionTally& t = record.Tally;
    for (int64_t* value : {&t.CallsOut, &t.Connects, &t.CallsIn, &t.MessageBytesOut,
                           &t.MessageBytesIn, &t.TransferSecondsOut, &t.TransferSecondsIn}) {
        *value = in.ReadIntegerItem(NumberKind::Int64);
    }
}

SessionRecord ReadSessionRecord(TextReader& in) {
    SessionRecord record;
    ReadSessionRecord(in, record);
    return record;
}

void ReadTransferRecord(TextReader& in, TransferRecord& record) {
    StoreInField(record.NodeId, in.ReadTextItemView(), kNodeIdWidth);
    StoreInField(record.FileNameField, in.ReadTextItemView(), kFileNameWidth);
    record.Tally.FileBytesOut = in.ReadIntegerItem(NumberKind::Int64);
    record.Tally.FileBytesIn = in.ReadIntegerItem(NumberKind::Int64);
    record.Tally.FileRate = in.ReadIntegerItem(NumberKind::Int64);
}

TransferRecord ReadTransferRecord(TextReader& in) {
    TransferRecord record;
    ReadTransferRecord(in, record);
    return record;
}

std::string ReadUndialableRecord(TextReader& in) {
    return StoreInField(in.ReadTextItemView(), kNodeIdWidth);
}

}  // namespace zebu
