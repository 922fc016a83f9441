/*
 * Forwards presentation and the beep from the screen model to the terminal mirror, when there is
 * one.
 */
#include "console/console.h"

#include "console/terminal.h"

namespace zebu {

void Console::Present() {
    if (mirror != nullptr) mirror->Present(screen);
}

void Console::Beep() {
    screen.Beep();
    if (mirror != nullptr) mirror->Bell();
}

}  // namespace zebu
