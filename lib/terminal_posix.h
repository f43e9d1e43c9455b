// What the search line needs of a POSIX terminal beyond the console module's contract:
// the window's width now, whether the screen may have moved, and autowrap.
#pragma once

namespace qv::terminal {

// The output terminal's columns at this moment; 0 when standard output is no terminal.
int WindowColumns();
// Grows whenever the window was resized or the program continued after a stop: a
// position taken before may no longer hold the same text.
unsigned ScreenChanges();
// Autowrap of the output terminal (ESC [ ? 7 l / h); written only when it changes and
// output is a terminal. Switched on again on every way out of the program. Never raises.
void SetAutowrap(bool on);
// ESC [ J: blanks from the cursor to the end of the screen; nothing without a terminal.
void ClearToScreenEnd();

}  // namespace qv::terminal
