#include "driver/failure_handler.h"

#include <new>

#include "console/error_box.h"
#include "console/terminal.h"
#include "text/exit_cleanup.h"
#include "text/failure.h"

namespace zebu {

FailureFacts FactsOf(std::exception_ptr failure) {
    FailureFacts facts;
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        facts.number = f.Number();
        facts.path = f.Path();
        facts.lines = f.Lines();
        facts.already_shown = f.IsAlreadyShown();
        facts.stop_signal = f.StopSignal();
    } catch (const std::bad_alloc&) {
        facts.number = failure::kOutOfMemory;
    } catch (...) {
        facts.number = failure::kInternalError;
    }
    return facts;
}

void FailureHandler(std::exception_ptr failure, Console& console) {
    FailureFacts facts = FactsOf(failure);
    CleanUpAfterAbnormalEnd();
    // A run stopped by a signal ends by it, whatever failure its stop brought about on the way
    // (a child that the signal ended, say): nothing is shown.
    if (int signal_number = facts.stop_signal != 0 ? facts.stop_signal : StopSignal())
        EndBySignal(signal_number);
    if (facts.already_shown) return;
    console.screen.EndLine();
    console.screen.ResetScrollRegion();
    ShowFailure(console, facts.number, LinesBelowTheBox(facts.lines, console.OnTerminal()),
                facts.path);
    // Below the box (and below its lines, where the last one left the cursor), so that the
    // shell's prompt does not land inside it.
    if (facts.lines.empty()) console.screen.MoveCursor(13, 1);
    console.Present();
}

}  // namespace zebu
