// What the status line (lib/status_line_posix.cpp) needs of a POSIX terminal beyond the
// console module's contract: the window's width now, whether the screen may have moved,
// autowrap, and the cursor moves that stay on the cursor's row.
#pragma once

#include <cstdint>

#include "rtl/text/text.h"

namespace qv::terminal {

// The output terminal's columns at this moment; 0 when standard output is no terminal.
int WindowColumns();
// Grows whenever the window was resized or the program continued after a stop: a
// position taken before may no longer hold the same text.
unsigned ScreenChanges();
// Whether escape sequences go to the output: it is a terminal, and TERM names one that
// knows them (not unset, not "dumb").
bool CursorControl();
// Autowrap of the output terminal (ESC [ ? 7 l / h); written only when it changes and
// with cursor control. Switched off only while the program is the terminal's foreground
// job; switched on again on every way out of the program. Never raises.
void SetAutowrap(bool on);

// Text to write (nothing is written here): CR, then forward to `column` on the same row
// (just CR without cursor control); ESC [ K, clear to the row's end; ESC [ J, clear to the
// screen's end (both nothing without cursor control).
rtl::Text ToColumn(int32_t column);
rtl::Text LineClear();
rtl::Text ScreenClear();
// Where a stop or a terminating signal moves the cursor first: `column` on the cursor's
// row; 0: nowhere.
void SetLineEnd(int32_t column);

}  // namespace qv::terminal
