// The work files between the scan and the report: their names, the record writers with the
// -EXN and -SUP tests, the resets of the session and file tallies, the end sentinel, and the
// readers the report builders use to read the records back.
#pragma once

#include <string>
#include <string_view>

#include "scan/scanner_state.h"
#include "settings/run_settings.h"
#include "text/text_file.h"

namespace zebu {

inline constexpr const char* kSessionWorkFile = "ZEBUTmp.$$$";
inline constexpr const char* kTransferWorkFile = "ZEBUTmpF.$$$";
inline constexpr const char* kUndialableWorkFile = "ZEBUTmpU.$$$";
inline constexpr const char* kCostWorkFile = "ZEBUTmpC.$$$";
// The values of each cost row, kept beside its report text by a run that writes the page or the
// data (HTML=, JSON=).
inline constexpr const char* kCostValuesWorkFile = "ZEBUTmpV.$$$";
inline constexpr const char* kSortedSessionFile = "ZEBUTmp.$$S";
inline constexpr const char* kSortedTransferFile = "ZEBUTmpF.$$S";
inline constexpr const char* kSortedUndialableFile = "ZEBUTmpU.$$S";
// Every work file and sorted copy ("ZEBUTMP?.$$?").
inline constexpr const char* kAllWorkFiles[] = {
    kSessionWorkFile,   kTransferWorkFile,   kUndialableWorkFile,   kCostWorkFile,
    kSortedSessionFile, kSortedTransferFile, kSortedUndialableFile, kCostValuesWorkFile,
};

// Removes every work file and sorted copy there is ("ZEBUTMP?.$$?"): the one way they go, at the
// end of a run and after the empty sorted copy. A name that is not there is no failure; one that
// cannot be removed is.
void RemoveWorkFiles();

// The four work files, open for writing during the scan, and the cost values when they are kept.
struct WorkFiles {
    TextWriter Session;
    TextWriter Transfer;
    TextWriter Undialable;
    TextWriter Cost;
    TextWriter CostValues;

    // Creates the four files empty, in the order session, transfer, undialable, cost, in the
    // current directory or in `directory`.
    void CreateAll();
    void CreateAll(const std::string& directory);
    // Creates the cost values file empty; without it no values are kept.
    void CreateCostValues(const std::string& directory = {});
    // Closes all of them; the first failure is thrown after every file has been closed.
    void CloseAll();
};

// Stores a text into the 15-character NodeId or the 12-character FileNameField. Bytes a work
// file cannot carry (NUL, LF, CR, Ctrl-Z, comma, double quote) become blanks.
void StoreNodeId(ScannerState& state, std::string_view text);
void StoreFileName(ScannerState& state, std::string_view text);

void ResetSession(ScannerState& state);
void ResetFileTally(ScannerState& state);

bool IsExcludedNode(const ScannerState& state, const RunSettings& settings);
bool IsSuppressedFile(const ScannerState& state, const RunSettings& settings);

void WriteSessionRecord(ScannerState& state, const RunSettings& settings, WorkFiles& files);
void WriteTransferRecord(ScannerState& state, const RunSettings& settings, WorkFiles& files);
void WriteUndialableRecord(ScannerState& state, const RunSettings& settings, WorkFiles& files);
// Appends the EndSentinel (fifteen 0xFE and seven zero counters) to the session work file.
void WriteEndSentinel(WorkFiles& files);
inline const std::string kEndSentinelNode(kNodeIdWidth, '\xFE');

// Records as the report builders read them back from the sorted copies.
struct SessionRecord {
    std::string NodeId;  // 15 characters
    SessionTally Tally;
};
struct TransferRecord {
    std::string NodeId;         // 15 characters
    std::string FileNameField;  // 12 characters
    FileTally Tally;
};
// Reading a record takes its items one after another under the item rules of TextReader, which
// takes an item in its common shape where it lies, without a copy.
SessionRecord ReadSessionRecord(TextReader& in);
void ReadSessionRecord(TextReader& in, SessionRecord& record);
TransferRecord ReadTransferRecord(TextReader& in);
void ReadTransferRecord(TextReader& in, TransferRecord& record);
std::string ReadUndialableRecord(TextReader& in);  // the 15-character NodeId

}  // namespace zebu
