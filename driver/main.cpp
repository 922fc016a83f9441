// zebu: FidoNet mailer log statistics. Reads the mailer's log and writes ZEBURpt.Txt.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/terminal.h"
#include "driver/command_line.h"
#include "driver/program.h"
#include "driver/system_name.h"
#include "text/exit_cleanup.h"
#include "text/file_io.h"

int main(int argc, char** argv) {
    const zebu::StandardDescriptors standard = zebu::OpenClosedStandardDescriptors();
    zebu::InstallSignalHandling();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    zebu::Console console;
    std::unique_ptr<zebu::TerminalMirror> mirror;
    std::unique_ptr<zebu::TerminalKeys> keys;
    // A terminal that cannot take escape sequences (TERM=dumb, or no TERM) is treated as a pipe.
    if (::isatty(STDOUT_FILENO) && zebu::TerminalTypeCanBeDrawnOn(std::getenv("TERM"))) {
        mirror = std::make_unique<zebu::TerminalMirror>(STDOUT_FILENO);
        console.mirror = mirror.get();
        // The keyboard changes the terminal's modes only while keys are read (the viewer, the
        // -SN dialogue): a run started in the background, or killed, leaves them alone.
        if (::isatty(STDIN_FILENO)) {
            keys = std::make_unique<zebu::TerminalKeys>(STDIN_FILENO);
            console.keys = keys.get();
        }
    }
    // ZEBU_SYSTEM_NAME gives the report a name for this run, for a program that is not to be
    // changed with -SN (a packaged one); the stored name stays as it is.
    const std::string system_name_field =
        zebu::SystemNameFieldForRun(zebu::StoredSystemNameField(), std::getenv("ZEBU_SYSTEM_NAME"));
    return zebu::RunZebu(arguments, console, system_name_field, zebu::LocalToday(), standard);
}
