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
    } catch (const std::bad_alloc&) {
        facts.number = failure::kOutOfMemory;
    } catch (...) {
        facts.number = 51;  // "Internal error"
    }
    return facts;
}

void FailureHandler(std::exception_ptr failure, Console& console) {
    FailureFacts facts = FactsOf(failure);
    CleanUpAfterAbnormalEnd();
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
