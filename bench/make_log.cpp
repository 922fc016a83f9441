// Writes a large, realistic mailer log for the benchmark: days of outgoing and incoming mail
// sessions, failed calls, file transfers, cost lines, human callers and the odd error, in the
// mailer's line layout, with every kind of line the scanner looks for. The same arguments always
// give the same bytes.
//
//   make_log OUTPUT [MEGABYTES] [SEED] [PROFILE]      (default 220 MB, seed 1, profile mixed)
//
// Profiles: "mixed", a mailer that mostly moves mail (few ordinary files, so a small report);
// "transfers", a file hub whose sessions each move several ordinary files (about one log line
// in seven is a file transfer, and the report grows to about a quarter of the log).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A small, fast, fully deterministic generator (xorshift64*).
class Random {
  public:
    // Multiplies the seed before use so that seed 0 starts from state 1 rather than the zero
    // state, which a xorshift generator would never leave.
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    // Each call applies the three shift-and-xor steps to the state, then multiplies a copy of it,
    // so the stored state stays the plain xorshift sequence and only the returned value is
    // scrambled.
    uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    // Takes the remainder of the next value, so `n` must be positive; Below(100) gives 0 to 99.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // Inclusive at both ends: Between(5, 240) draws Below(236), giving 5 to 240.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // True for `percent` of the 100 possible draws: Chance(25) is true for draws 0 to 24.
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        // Draws one index below the size, so `items` must not be empty.
        return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
    }

  private:
    // The one piece of state; every draw advances it, so adding, removing or reordering any draw
    // changes all the bytes that follow.
    uint64_t state_;
};

// What a day is made of: the share of each event (in percent, from the top; the rest is noise) and
// how many ordinary files a session sends and receives.
struct Profile {
    // Read as cumulative bounds by Day::Run: the mixed shares add up to 81, so the remaining 19
    // percent of events are noise lines; the transfer shares add up to 84, leaving 16.
    int failed_calls, outgoing, incoming, human_callers, undialable, unexpected_passwords;
    int files_sent_max, files_received_max;        // tries per session, from 1 up to this
    int file_sent_percent, file_received_percent;  // chance of a file at each try
    bool varied_file_names;                        // many numbered names besides the usual ones
};
// With both maxima at 1, each session makes one try to send a file (25 percent) and one to receive
// a file (35 percent), and draws only fixed names.
constexpr Profile kMixed = {22, 22, 22, 10, 3, 2, 1, 1, 25, 35, false};
// Up to three tries each way at 60 percent each, with numbered names mixed in, which is what makes
// file transfer lines common in this profile.
constexpr Profile kTransfers = {12, 30, 30, 8, 3, 1, 3, 3, 60, 60, true};

// A remote system as it appears in the log; MakeNodes builds them once, and every session picks
// one at random.
struct Node {
    std::string address;  // zone:net/node[.point]
    std::string name;
    std::string phone;
    // Decides whether Remote adds an @fidonet suffix to the address or logs a plain FTS-0001 line
    // instead.
    bool emsi;  // announces itself with an @domain
};

// Formats and writes every log line, keeps the clock of the current day and counts the bytes
// written, which main uses to decide when to stop.
class LogWriter {
  public:
    // Holds the same Random as the Day, so its clock steps draw from the shared sequence.
    LogWriter(std::FILE* out, Random& random) : out_(out), random_(random) {}

    size_t Written() const { return written_; }

    // Writes the mark, the time of day and the message with CRLF endings; at seconds_ 33903 the
    // stamp is " 9:25:03", with the hour padded by a space rather than a zero.
    void Line(char mark, const std::string& message) {
        char stamp[16];
        int hour = seconds_ / 3600 % 24, minute = seconds_ / 60 % 60, second = seconds_ % 60;
        std::snprintf(stamp, sizeof stamp, "%2d:%02d:%02d", hour, minute, second);
        std::string line;
        line.reserve(96);
        line += mark;
        line += ' ';
        line += stamp;
        line += "  ";
        line += message;
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), out_);
        // Counts the bytes handed to fwrite; this count, not the file position, is what ends the
        // run.
        written_ += line.size();
    }
    // Writes a line with no mark or time stamp, used for the day separator.
    void Raw(const std::string& text) {
        std::string line = text + "\r\n";
        std::fwrite(line.data(), 1, line.size(), out_);
        written_ += line.size();
    }
    void Pass(int low, int high) { seconds_ += random_.Between(low, high); }
    // Each day starts at a random time in its first half hour, between 0:00:00 and 0:30:00.
    void StartDay() { seconds_ = random_.Between(0, 1800); }
    // Checked only between events, so the last event of a day can begin as late as 86000 seconds
    // and still runs in full.
    bool DayOver() const { return seconds_ > 86000; }

  private:
    std::FILE* out_;
    Random& random_;
    size_t written_ = 0;
    int seconds_ = 0;
};

const std::vector<std::string> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const std::vector<std::string> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::vector<std::string> kSpeeds = {
    "2400",          "2400/ARQ",  "9600/ARQ/V32",  "14400/ARQ/V42bis",
    "14400/ARQ/V32", "16800/ARQ", "28800/ARQ/V34", "12000/ARQ",
    "1200",          "4800"};
// Day codes for outbound mail names, followed by one digit, as in a name ending ".TU4".
const std::vector<std::string> kMailCodes = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
const std::vector<std::string> kFiles = {"NODEDIFF.A21", "NODELIST.ZIP", "FILES.BBS",
                                         "ECHOLIST.ARC", "SOFTDIST.LZH", "POLICY4.ZIP",
                                         "FNEWS812.ZIP", "UTILS.LZH",    "README.TXT"};
const std::vector<std::string> kFileStems = {"NODEDIFF", "FNEWS", "SOFTDIST", "GAMES", "UTILS",
                                             "PICTURES", "DOCS",  "ECHOTAG",  "INFO"};
const std::vector<std::string> kFileTypes = {"ZIP", "LZH", "ARJ", "ARC", "TXT", "A21"};
// Filler lines with no meaning for the report; Noise gives each one a '-' or ':' mark.
const std::vector<std::string> kNoise = {"Outbound: 3 nodes, 14 KB waiting",
                                         "Mail bundle scanned",
                                         "Remote uses ZedZap",
                                         "Transfer of 2 files, 41 KB",
                                         "Remote system: mail only",
                                         "Packet password OK",
                                         "Event 3 started, ends at 06:00",
                                         "Rescanning outbound",
                                         "Nodelist index is up to date",
                                         "Session with remote, EMSI handshake",
                                         "Dropping DTR",
                                         "Modem initialised"};

// Formats the low 32 bits of one draw as eight upper-case hex digits; the buffer holds those eight
// characters and the terminator.
std::string Hex8(Random& random) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(random.Next()));
    return text;
}

// Draws the zone (1 to 4), net (100 to 999) and node (1 to 999), then a point (1 to 20) for one
// node in ten. Addresses are not checked for duplicates, so two nodes may share one.
std::vector<Node> MakeNodes(Random& random, int count) {
    const std::vector<std::string> first = {"The Fido", "Blue",       "Night",
                                            "Harbour",  "Sysop's",    "Old Mill",
                                            "Digital",  "North Star", "Byte"};
    const std::vector<std::string> second = {"Factory",  "Board",  "Owl BBS", "Lights", "Den",
                                             "Exchange", "Castle", "Point",   "Shop"};
    std::vector<Node> nodes;
    for (int i = 0; i < count; ++i) {
        Node n;
        n.address = std::to_string(random.Between(1, 4)) + ":" +
                    std::to_string(random.Between(100, 999)) + "/" +
                    std::to_string(random.Between(1, 999));
        if (random.Chance(10)) n.address.append(".").append(std::to_string(random.Between(1, 20)));
        n.name = random.Pick(first) + " " + random.Pick(second);
        n.phone = std::to_string(random.Between(1, 99)) + "-" +
                  std::to_string(random.Between(10, 99)) + "-555" +
                  std::to_string(random.Between(1000, 9999));
        // Seventy percent of the nodes use EMSI.
        n.emsi = random.Chance(70);
        nodes.push_back(n);
    }
    return nodes;
}

// Writes the lines of one day by choosing random events until the day's clock passes its end. It
// holds references, so the writer, the generator, the nodes and the profile must outlive it.
class Day {
  public:
    Day(LogWriter& log, Random& random, const std::vector<Node>& nodes, const Profile& profile)
        : log_(log), random_(random), nodes_(nodes), profile_(profile) {}

    void Run() {
        log_.StartDay();
        while (!log_.DayOver()) {
            // One draw picks the event through running bounds. With kMixed: 0 to 21 is a failed
            // call, 22 to 43 outgoing, 44 to 65 incoming, 66 to 75 a human caller, 76 to 78
            // undialable, 79 to 80 a password line, and 81 to 99 noise.
            int event = random_.Below(100);
            int bound = profile_.failed_calls;
            if (event < bound) {
                FailedCall();
            } else if (event < (bound += profile_.outgoing)) {
                OutgoingSession();
            } else if (event < (bound += profile_.incoming)) {
                IncomingSession();
            } else if (event < (bound += profile_.human_callers)) {
                HumanCaller();
            } else if (event < (bound += profile_.undialable)) {
                UndialableNode();
            } else if (event < (bound += profile_.unexpected_passwords)) {
                UnexpectedPassword();
            } else {
                Noise();
            }
            // The gap between events is 5 to 240 seconds; this gap and the steps inside the events
            // are what move the clock toward DayOver.
            log_.Pass(5, 240);
        }
    }

  private:
    // Every dialled call, whether it fails or connects, starts with this line followed by 10 to 40
    // seconds of dialling.
    void Calling(const Node& n) {
        log_.Line('+', "Calling " + n.name + ", " + n.address + ", " + n.phone);
        log_.Pass(10, 40);
    }

    void FailedCall() {
        const Node& n = random_.Pick(nodes_);
        Calling(n);
        // Draws 0 to 59 for BUSY (60 percent), 60 to 87 for NO CARRIER (28), 88 to 91 for NO
        // DIALTONE (4), and 92 to 99 for RING (8).
        int outcome = random_.Below(100);
        if (outcome < 60) {
            log_.Line('=', "BUSY");
        } else if (outcome < 88) {
            log_.Line('=', "NO CARRIER");
        } else if (outcome < 92) {
            log_.Line('=', "NO DIALTONE");
        } else {
            log_.Line('=', "RING");
        }
    }

    void Mail(char direction, const Node& n) {
        std::string name = direction == 'S'
                               ? "C:\\FD\\OUTBOUND\\" + Hex8(random_) + "." +
                                     random_.Pick(kMailCodes) + std::to_string(random_.Below(10))
                               : "C:\\FD\\INBOUND\\" + Hex8(random_) + ".PKT";
        int bytes = random_.Between(200, 60000);
        log_.Line('%', std::string(direction == 'S' ? "Sending " : "Receiving ") + name);
        log_.Pass(1, 30);
        log_.Line('*', std::string(direction == 'S' ? "Sent " : "Rcvd ") + name + "; " +
                           std::to_string(bytes) + " bytes, " +
                           std::to_string(random_.Between(200, 3400)) + " cps");
        (void)n;
    }

    // A name from the short list, or now and then one of many numbered ones.
    std::string FileName() {
        // When the profile does not vary names, only the fixed list is used; otherwise 70 percent
        // of names come from it and 30 percent are numbered.
        if (!profile_.varied_file_names || random_.Chance(70)) return random_.Pick(kFiles);
        std::string stem = random_.Pick(kFileStems);
        std::string number = std::to_string(random_.Below(1000));
        // Shortens the stem so that the stem and the number fit in eight characters: "SOFTDIST"
        // with "42" becomes "SOFTDI42", while "INFO" with "7" stays whole as "INFO7".
        return stem.substr(0, 8 - number.size()) + number + "." + random_.Pick(kFileTypes);
    }

    // Logs one ordinary file. Sizes range from 1000 to 900000 bytes.
    void File(char direction) {
        std::string name = FileName();
        int bytes = random_.Between(1000, 900000);
        // Five percent of received files are logged as cut short, at a third of their size: a
        // 900000-byte file gives "300000 of 900000 (incomplete)". Such a file takes no transfer
        // time.
        if (direction == 'R' && random_.Chance(5)) {
            log_.Line('*', "Rcvd C:\\FD\\FILES\\" + name + ", " + std::to_string(bytes / 3) +
                               " of " + std::to_string(bytes) + " (incomplete)");
            return;
        }
        log_.Line('*', std::string(direction == 'S' ? "Sent C:\\FILES\\" : "Rcvd C:\\FD\\FILES\\") +
                           name + "; " + std::to_string(bytes) + " bytes, " +
                           std::to_string(random_.Between(200, 3400)) + " cps");
        // Only a completed file advances the clock, by 5 to 300 seconds.
        log_.Pass(5, 300);
    }

    // From 1 up to `most`; a single try draws no number, so the mixed profile keeps its bytes.
    int Tries(int most) { return most <= 1 ? 1 : random_.Between(1, most); }

    // One session's traffic: 0 to 3 mail packets each way, then the profile's file tries, and now
    // and then a file request or a disk-space error.
    void Transfers(const Node& n) {
        for (int i = random_.Between(0, 3); i > 0; --i) Mail('S', n);
        for (int i = random_.Between(0, 3); i > 0; --i) Mail('R', n);
        for (int i = Tries(profile_.files_sent_max); i > 0; --i) {
            if (random_.Chance(profile_.file_sent_percent)) File('S');
        }
        for (int i = Tries(profile_.files_received_max); i > 0; --i) {
            if (random_.Chance(profile_.file_received_percent)) File('R');
        }
        if (random_.Chance(5)) log_.Line('*', "Sent C:\\FD\\OUTBOUND\\" + Hex8(random_) + ".REQ");
        if (random_.Chance(3))
            log_.Line('!', "Insufficient disk space for " + random_.Pick(kFiles));
    }

    // The handshake lines for a connected session. The sysop is the first word of the node name
    // plus " Smith", so "Blue Board" gives "Blue Smith"; every generated name contains a space.
    void Remote(const Node& n) {
        log_.Line('+', "Remote: " + n.name + ", " + n.address + (n.emsi ? "@fidonet" : ""));
        log_.Line('~', "Sysop: " + n.name.substr(0, n.name.find(' ')) + " Smith");
        log_.Line(':', "Session transaction " + std::to_string(random_.Between(1, 9999)));
        if (!n.emsi) log_.Line('-', "Using: FidoNet FTS-0001");
    }

    void OutgoingSession() {
        const Node& n = random_.Pick(nodes_);
        Calling(n);
        log_.Line('=', "CONNECT " + random_.Pick(kSpeeds));
        // Draws 0 to 2 for a handshake failure, 3 to 4 for no response, 5 to 6 for a timeout, and
        // 7 for a transfer that cannot start. Those 8 percent end the session before any Remote
        // lines.
        int trouble = random_.Below(100);
        if (trouble < 3) {
            log_.Line('?', "Session handshake failure");
            return;
        }
        if (trouble < 5) {
            log_.Line('?', "No response from remote system");
            return;
        }
        if (trouble < 7) {
            log_.Line('?', "Timeout waiting for hello packet");
            log_.Line('-', "Hanging up");
            return;
        }
        if (trouble < 8) {
            log_.Line('!', "Unable to initiate transfer");
            return;
        }
        Remote(n);
        Transfers(n);
        if (random_.Chance(3)) {
            log_.Line('!', "Carrier lost");
            log_.Line('!', "Unable to complete mail transfer");
            return;
        }
        log_.Line('+', "Mail transfer completed");
        // The cost line shows 20 to 900 seconds as m:ss, padding seconds under ten with a zero:
        // 125 seconds gives "2:05". It is followed by a cost of 15 to 2500.
        int seconds = random_.Between(20, 900);
        if (random_.Chance(80)) {
            log_.Line('$', "To " + n.address + ", " + std::to_string(seconds / 60) + ":" +
                               (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) +
                               ", " + std::to_string(random_.Between(15, 2500)));
        }
    }

    // Answered calls have no Calling line and never fail before the handshake; half of them end
    // with a packet count instead of the completion line.
    void IncomingSession() {
        const Node& n = random_.Pick(nodes_);
        log_.Line('=', "RING");
        log_.Pass(2, 8);
        log_.Line('=', "CONNECT " + random_.Pick(kSpeeds));
        Remote(n);
        Transfers(n);
        if (random_.Chance(50)) {
            log_.Line('+',
                      "Mail received, " + std::to_string(random_.Between(1, 5)) + " packet(s)");
        } else {
            log_.Line('+', "Mail transfer completed");
        }
    }

    // The speed is drawn once so that the CONNECT line and the "Incoming call" line agree. Fifteen
    // percent of callers are rejected before the BBS is loaded.
    void HumanCaller() {
        log_.Line('=', "RING");
        log_.Pass(2, 8);
        std::string speed = random_.Pick(kSpeeds);
        log_.Line('=', "CONNECT " + speed);
        if (random_.Chance(30)) log_.Line('-', "Sending text in MAILONLY.ASC");
        if (random_.Chance(15)) {
            log_.Line('-', "Rejecting human caller");
            return;
        }
        log_.Line('+', "Incoming call at " + speed + " bps");
        log_.Line('-', "Loading the BBS, errorlevel 10");
    }

    void UndialableNode() { log_.Line('!', "Undialable node " + random_.Pick(nodes_).address); }

    // Logs one to three password lines for the same node, then a Remote line without the EMSI
    // suffix or the sysop lines.
    void UnexpectedPassword() {
        const Node& n = random_.Pick(nodes_);
        log_.Line('=', "RING");
        log_.Line('=', "CONNECT " + random_.Pick(kSpeeds));
        for (int i = random_.Between(1, 3); i > 0; --i) {
            log_.Line('#', "Unexpected password \"" + Hex8(random_) + "\" from " + n.address);
        }
        log_.Line('+', "Remote: " + n.name + ", " + n.address);
        log_.Line('+', "Mail transfer completed");
    }

    // Half of the noise lines get a '-' mark and half a ':' mark.
    void Noise() { log_.Line(random_.Chance(50) ? '-' : ':', random_.Pick(kNoise)); }

    LogWriter& log_;
    Random& random_;
    const std::vector<Node>& nodes_;
    const Profile& profile_;
};

}  // namespace

// Writes whole days until the byte target is reached, so the file ends at a day boundary slightly
// past the requested size.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_log OUTPUT [MEGABYTES] [SEED] [mixed|transfers]\n");
        return 2;
    }
    const char* profile_name = argc > 4 ? argv[4] : "mixed";
    const Profile* profile = std::strcmp(profile_name, "mixed") == 0       ? &kMixed
                             : std::strcmp(profile_name, "transfers") == 0 ? &kTransfers
                                                                           : nullptr;
    if (profile == nullptr) {
        std::fprintf(stderr, "make_log: unknown profile %s\n", profile_name);
        return 2;
    }
    // strtoul gives 0 for text that is not a number, which makes the target 0; the loop then
    // writes no days at all.
    size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 220;
    uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // One generator feeds everything. The nodes are drawn first, so the node list depends on the
    // seed alone.
    Random random(seed);
    std::vector<Node> nodes = MakeNodes(random, 400);
    LogWriter log(out, random);
    // The default of 220 gives 230686720 bytes.
    const size_t target = megabytes * 1024 * 1024;
    for (int day = 0; log.Written() < target; ++day) {
        // A calendar of 28-day months: day 30 gives "Wed 03 Feb 91" (30 % 7 = 2, 30 % 28 + 1 = 3,
        // month 30 / 28 = 1). The year advances every 336 days and runs from 91 to 99 before
        // wrapping.
        log.Raw("----------  " + kDays[static_cast<size_t>(day % 7)] + " " +
                (day % 28 + 1 < 10 ? "0" : "") + std::to_string(day % 28 + 1) + " " +
                kMonths[static_cast<size_t>(day / 28 % 12)] + " " +
                std::to_string(91 + day / 336 % 9) + ", FD 2.0");
        Day(log, random, nodes, *profile).Run();
    }
    // Output is buffered, so a write error may only show up when the file is closed.
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
