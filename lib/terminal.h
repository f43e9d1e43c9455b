// The console module's platform contract: one implementation per operating system.
#pragma once

#include <cstdint>

#include "lib/qv_konsole.h"

namespace qv::terminal {

// One key event as the console module sees it. Terminals report no releases.
struct KeyEvent {
  bool key_down = true;
  uint16_t virtual_key = 0;  // 0x1B for Escape
  char16_t character = 0;    // 0 for keys without a character
};

// Notes where standard output goes as the program found it, before the console may move
// to standard error: the keyboard is left alone when it goes into a pipe.
void NoteStandardOutput();
// Takes the snapshot (handles, ConsoleMissing, metrics) and prepares the keyboard.
void Startup();
// The snapshot Startup took, kept with the terminal; all 0 and ConsoleMissing before.
const KonsoleState& Snapshot();
// Restores whatever Startup changed.
void Shutdown();

// Cursor position query; false when the console gives none.
bool QueryCursor(int32_t& column, int32_t& row);
void MoveCursor(int16_t column, int16_t row);
void ClearLineFromCursor();

// Whether a key event can be read without blocking.
bool KeyQueued();
// Reads one key event; blocks when `block`. False when none can be read.
bool ReadKey(KeyEvent& event, bool block);

// The columns after which the console wraps a line, now; 0 when unknown. Whether it wraps
// as soon as a line fills them (the Windows console) rather than at the next character (a
// terminal, whose cursor waits at the margin).
int32_t LineColumns();
bool WrapsAtOnce();

void SetOutputProcessing(bool processed);
void SetInputProcessing(bool processed);

// Standard input reads lines with echo from Begin to End (see qv::LineInput).
void BeginLineInput();
void EndLineInput();

}  // namespace qv::terminal
