#include "driver/failure_handler.h"

#include <new>

#include "console/terminal.h"
#include "console/error_box.h"
#include "text/failure.h"

namespace zebu {

int FailureNumberOf(std::exception_ptr failure, bool& already_shown) {
    already_shown = false;
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        already_shown = f.IsAlreadyShown();
        return f.Number();
    } catch (const std::bad_alloc&) {
        return failure::kOutOfMemory;
    } catch (...) {
        return 51;  // "Internal error"
    }
}

AfterFailure FailureHandler(std::exception_ptr failure, Console& console, SortState& sort) {
    bool already_shown = false;
    int number = FailureNumberOf(failure, already_shown);
    if (already_shown) return AfterFailure::EndProgram;
    if (number == failure::kFileNotFound && sort.SortProgram == "QSORT" && sort.SortStarted) {
        sort.SortProgram = "SORT";
        return AfterFailure::ResumeSortStage;
    }
    // The box belongs on the terminal's own screen, not on the viewer's alternate screen.
    if (console.mirror != nullptr && console.mirror->InAlternateScreen()) {
        console.mirror->LeaveAlternateScreen();
    }
    console.screen.EndLine();
    console.screen.ResetScrollRegion();
    ShowFailure(console, number);
    // Below the box, so that the shell's prompt does not land inside it.
    console.screen.MoveCursor(13, 1);
    console.Present();
    return AfterFailure::EndProgram;
}

}  // namespace zebu
