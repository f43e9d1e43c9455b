// What the status line (lib/status_line_win32.cpp) needs of the Windows console beyond the
// console module's contract: wrapping at the line's end.
#pragma once

namespace qv::terminal {

// Whether the console output wraps at the end of a row (ENABLE_WRAP_AT_EOL_OUTPUT). Off,
// text beyond the last column overwrites that column, so a line never takes a second row.
// The console's own setting comes back when it is switched on again, at Shutdown, and when
// a control event (Ctrl+C, Ctrl+Break, the window closed) ends the process. Nothing
// happens without a console. Never raises.
void SetWrapAtLineEnd(bool on);

}  // namespace qv::terminal
