// The console module: text output, the start-up snapshot of the console, the cursor,
// line clearing and the keyboard. Console positions are 1-based.
#pragma once

#include <cstdint>

#include "rtl/text/text.h"

namespace qv {

// Start-up snapshot; all metrics are 0 when ConsoleMissing.
struct KonsoleState {
  int InputHandle = 0;
  int OutputHandle = 1;
  int ErrorHandle = 2;
  bool ConsoleMissing = true;
  int16_t MaxWindowWidth = 0, MaxWindowHeight = 0;
  int16_t WindowLeft = 0, WindowTop = 0, WindowRight = 0, WindowBottom = 0;
  int16_t BufferWidth = 0, BufferHeight = 0;
  int16_t WindowWidth = 0, WindowHeight = 0;
};

// Notes where standard output goes before the command line may move the console to
// standard error; runs before that.
void KonsoleNoteStandardOutput();
// Takes the snapshot and sets the console modes; runs once before the program body.
void KonsoleStartup();
// Gives the console back as it was found (terminal modes); runs at every way out.
void KonsoleShutdown();
const KonsoleState& Konsole();
inline bool ConsoleMissing() { return Konsole().ConsoleMissing; }
inline int16_t WindowHeight() { return Konsole().WindowHeight; }

// The screen rows a line of `characters` characters (one column each, no line end) takes on
// a console that wraps after `columns`: ceil(characters / columns), at least one. A line
// exactly as wide as the console takes one row where the cursor waits at the margin (a
// terminal) and two where the console wraps at once and then takes the line end
// (`wraps_at_once`: the Windows console). Columns below 1: one row.
int32_t LineRows(int64_t characters, int32_t columns, bool wraps_at_once);
// The rows the line takes on this console now; one without a console.
int32_t LineRows(rtl::TextView line);

// Write the text (WriteLine: with CR LF, as one write) and flush. Raise EInOutError when
// standard output cannot be written.
void WriteText(rtl::TextView text);
void WriteLine(rtl::TextView text);

// The program name, version and build tag; the attribution line; the contact line.
void WriteBanner(rtl::TextView year, rtl::TextView version);

// 1-based cursor position; 0 without a console or when the console does not answer.
// CursorPosition takes both from one answer (a terminal is asked once); false and both 0
// when there is none.
bool CursorPosition(int32_t& column, int32_t& row);
int32_t CursorColumn();
int32_t CursorRow();
// Moves the cursor; nothing happens without a console or for a position below 1.
void SetCursor(int16_t column, int16_t row);
// Blanks the cells from the cursor to the end of its line; the cursor stays.
void ClearToLineEnd();

// True when a key event is queued; never blocks, consumes nothing.
bool InputPending();
// Blocks for a key press with a character and returns it; returns 0 at once when the
// keyboard cannot be read (no terminal, end of input).
char16_t WaitForKey();
// Consumes queued key events up to and including the first Escape press; never waits for
// a key (a terminal's key sequence already begun gets a moment to arrive whole).
bool EscapePressed();

void SetRawOutput(bool raw);
void SetProcessedInput(bool on);

// While it lives, standard input on a terminal reads whole lines with echo, as a shell
// reads them, so that a word list typed there ends with Ctrl+D; the keyboard's modes come
// back afterwards, also when reading fails. The modes are the terminal's to restore: a
// stop or a terminating signal meanwhile puts the found ones back. Nothing changes where
// standard input is no terminal.
class LineInput {
 public:
  LineInput();
  ~LineInput();
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;
};

}  // namespace qv
