#include "scan/scanner.h"

#include <utility>

#include "scan/cost_lines.h"
#include "scan/line_keywords.h"
#include "scan/log_fields.h"
#include "scan/read_ahead.h"
#include "scan/transfer_lines.h"
#include "text/format.h"

namespace zebu {

namespace {

// What a test leaves for the line: the next test runs on it, the loop starts its next turn, or
// the log ended while reading on and the scan is over.
enum class Flow { GoOn, LineDone, ScanEnds };

class Scan {
  public:
    Scan(ScannerState& state, const RunSettings& settings, WorkFiles& files,
         ReadAheadLines& lines, ProgressDisplay& progress)
        : s_(state), settings_(settings), files_(files), lines_(lines), progress_(progress) {}

    void Run() {
        keywords_ = KeywordLineOf(s_.CurrentLine, figures_).keywords;  // the pre-pass's last line
        while (!lines_.Exhausted()) {
            StartTurn();
            if (FirstSet() == Flow::ScanEnds) break;
        }
        progress_.ShowLineCount(s_.ProgressCount, true);
        WriteEndSentinel(files_);
        files_.CloseAll();
    }

  private:
    // True when the current line holds `keyword`, or one of them.
    bool Has(uint32_t keyword) const { return (keywords_ & keyword) != 0; }
    std::string_view Line() const { return s_.CurrentLine; }

    void StartTurn() {
        std::swap(s_.PreviousLine, s_.CurrentLine);
        previous_keywords_ = keywords_;
        ReadNext();
        if (Has(kPlus)) {
            s_.LastPlusLine = s_.CurrentLine;
            s_.LastPlusTime.assign(Columns(s_.LastPlusLine, 3, 10));
        }
        CountLine();
    }

    void ReadNext() {
        const KeywordLine line = lines_.Next();
        keywords_ = line.keywords;
        if (line.figures != nullptr) figures_ = *line.figures;
        s_.CurrentLine.assign(line.text);
        // A day header starts a section wherever the scan reads it; the activity per day is kept
        // only for the page and the data.
        if (Has(kDashes) && settings_.WritesPageOrData()) EnterDaySection(s_.Activity, line.text);
    }

    // Read on: the remaining tests run on the next line; at the end of the log the scan ends.
    bool ReadOn() {
        if (lines_.Exhausted()) return false;
        ReadNext();
        return true;
    }

    void CountLine() {
        ++s_.ProgressCount;
        progress_.ShowLineCount(s_.ProgressCount);
    }

    void CloseSession() {
        s_.SessionClosed = true;
        WriteSessionRecord(s_, settings_, files_);
        ResetSession(s_);
    }

    Flow FirstSet() {
        if (Has(kDashes)) {
            TakeLogDate();
            if (!ReadOn()) return Flow::ScanEnds;
            CountLine();
        }
        if (Has(kInsufficientDisk)) return Flow::LineDone;
        if (Has(kUndialableNode) && RecordUndialableNode()) return Flow::LineDone;
        if (Has(kDollar) && Has(kTo) && HandleCostLine(s_, settings_, files_, Line())) {
            return Flow::LineDone;
        }
        if (Has(kRing)) {
            if (s_.NoResponsePending) {
                CloseSession();
                s_.NoResponsePending = false;
                return Flow::LineDone;
            }
            if ((previous_keywords_ & kCalling) != 0) {
                CloseSession();
                return Flow::LineDone;
            }
        }
        if (Has(kBusy) || (Has(kNoDial) && s_.OutgoingCall) ||
            (Has(kNoCarrier) && s_.OutgoingCall)) {
            s_.Session.Connects = 0;
            CloseSession();
            return Flow::LineDone;
        }
        if (Has(kUsingFido) && !s_.OutgoingCall) TakeNodeFromLastPlusLine();
        if (Has(kSent) && HandleSentLine(s_, settings_, files_, Line(), figures_,
                                         TransferVariant::BeforeConnect)) {
            return Flow::LineDone;
        }
        if (Has(kCalling)) StartOutgoingCall();
        if (Has(kRcvd))
            HandleRcvdLine(s_, settings_, files_, Line(), figures_, TransferVariant::BeforeConnect);
        if (Has(kMailCompleted)) {
            if (s_.NodeId.find("Unknown") != std::string::npos) {
                if (!ReadOn()) return Flow::ScanEnds;
                TakeNodeFromAddressLine();
            }
            CloseSession();
        }
        if (Has(kUnableToComplete)) CloseSession();
        if (Has(kMailReceived) && !s_.SessionClosed) {
            CloseSession();
            return Flow::LineDone;
        }
        if (!Has(kConnect)) return Flow::LineDone;

        if (!ReadOn()) return Flow::ScanEnds;
        if (Has(kSendingText) && !ReadOn()) return Flow::ScanEnds;
        CountLine();
        return SecondSet();
    }

    // The line after a CONNECT (or after the "Sending text in" line that follows it).
    Flow SecondSet() {
        if (Has(kIncomingCall)) {
            CountCallerSpeed(s_, Line());
            return Flow::LineDone;
        }
        if (Has(kUnableToInitiate)) {
            s_.Session.Connects = 1;
            CloseSession();
            return Flow::LineDone;
        }
        if (Has(kSent))
            HandleSentLine(s_, settings_, files_, Line(), figures_, TransferVariant::AfterConnect);
        if (Has(kRcvd))
            HandleRcvdLine(s_, settings_, files_, Line(), figures_, TransferVariant::AfterConnect);
        if (Has(kHandshakeFailure) && s_.OutgoingCall) {
            s_.Session.Connects = 1;
            CloseSession();
        }
        if (Has(kCarrierLost) && s_.OutgoingCall) {
            s_.Session.Connects = 1;
            CloseSession();
        }
        if (s_.OutgoingCall) s_.Session.Connects = 1;
        if (Has(kRejectingHuman)) {
            CountRejectedCaller(s_);
            return Flow::LineDone;
        }
        if (Has(kNoResponse) && s_.OutgoingCall) {
            s_.Session.CallsOut = 1;
            s_.Session.Connects = 1;
            s_.NoResponsePending = true;
        }
        if (Has(kCalling)) ContinueOutgoingCall();
        if (Has(kTimeoutHello) && !ReadOn()) return Flow::ScanEnds;
        if (Has(kUnexpectedPassword) && !s_.OutgoingCall) SkipUnexpectedPasswords();
        if (Has(kPlus) && !s_.OutgoingCall) TakeNodeFromPlusLine();
        return Flow::LineDone;
    }

    void TakeLogDate() {
        s_.LogDate.assign(Columns(Line(), 13, 25));
        if (!ContainsFrom(Line(), "FD", 28) && !s_.LogDate.empty() && s_.LogDate.back() == ',') {
            s_.LogDate.pop_back();
        }
    }

    // "Undialable node": the node is the text after the last blank. False when there is none.
    bool RecordUndialableNode() {
        size_t last_blank = Line().rfind(' ');
        if (last_blank == std::string_view::npos) return false;
        StoreNodeId(s_, TrimLeft(Line().substr(last_blank + 1)));
        WriteUndialableRecord(s_, settings_, files_);
        ResetSession(s_);
        return true;
    }

    // "Using: Fido" on an incoming call: the node from the last "+" line.
    void TakeNodeFromLastPlusLine() {
        std::string_view plus_line = s_.LastPlusLine;
        size_t last_comma = plus_line.rfind(',');
        if (last_comma == std::string_view::npos) return;
        StoreNodeId(s_, TrimLeft(plus_line.substr(last_comma + 1)));
        s_.Session.Connects = 1;
        s_.Session.CallsIn = 1;
    }

    // "Calling" in the first set: a pending session without response is closed first; the node
    // is the second comma-separated piece of the line.
    void StartOutgoingCall() {
        if (s_.NoResponsePending) {
            CloseSession();
            s_.NoResponsePending = false;
        }
        s_.OutgoingCall = true;
        s_.Session.CallsOut = 1;
        s_.CallPieces[1].clear();
        SplitIntoPieces(Line(), ",", s_.CallPieces);
        StoreNodeId(s_, TrimLeft(s_.CallPieces[1]));
    }

    // "Calling" after a connect: the node is the piece between the last two commas.
    void ContinueOutgoingCall() {
        s_.OutgoingCall = true;
        s_.Session.CallsOut = 1;
        size_t last_comma = Line().rfind(',');
        if (last_comma == std::string_view::npos) return;
        StoreNodeId(s_, TrimLeft(TextAfterLast(Line().substr(0, last_comma), ',')));
    }

    // The line after "Mail transfer completed" names the node: "To" or "From", a blank, the
    // address, a comma.
    void TakeNodeFromAddressLine() {
        if (!Has(kTo) && !Has(kFrom)) return;
        std::string_view message = Line().size() > 12 ? Line().substr(12) : std::string_view{};
        size_t first_comma = message.find(',');
        if (first_comma == std::string_view::npos) return;
        std::string_view part = message.substr(0, first_comma);
        size_t first_blank = part.find(' ');
        if (first_blank != std::string_view::npos) part = part.substr(first_blank + 1);
        StoreNodeId(s_, part);
    }

    // A run of "Unexpected password" lines at column 13 is passed over.
    void SkipUnexpectedPasswords() {
        while (Columns(Line(), 13, 31) == "Unexpected password") {
            if (lines_.Exhausted()) return;
            ReadNext();
            CountLine();
        }
    }

    // A "+" line on an incoming call: the node after the last comma, without its "@domain".
    void TakeNodeFromPlusLine() {
        size_t last_comma = Line().rfind(',');
        if (last_comma == std::string_view::npos) return;
        StoreNodeId(s_, TrimLeft(Line().substr(last_comma + 1)));
        size_t at = s_.NodeId.find('@');
        if (at != std::string::npos) {
            std::string address = s_.NodeId.substr(0, at);
            StoreNodeId(s_, address);
        }
        s_.Session.Connects = 1;
        s_.Session.CallsIn = 1;
        s_.SessionClosed = false;
    }

    ScannerState& s_;
    const RunSettings& settings_;
    WorkFiles& files_;
    ReadAheadLines& lines_;
    ProgressDisplay& progress_;
    uint32_t keywords_ = 0;           // of CurrentLine
    uint32_t previous_keywords_ = 0;  // of PreviousLine
    TransferLineFigures figures_;     // of CurrentLine, when it holds kTransferKeywords
};

}  // namespace

void ScanLog(ScannerState& state, const RunSettings& settings, WorkFiles& files, LogLines& lines,
             ProgressDisplay& progress) {
    ReadAheadLines read_ahead(lines);
    Scan(state, settings, files, read_ahead, progress).Run();
}

}  // namespace zebu
