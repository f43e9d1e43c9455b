// Console module on the Windows console API: the snapshot from the screen-buffer
// information, the cursor and line clearing through the console functions, key events
// from the console input queue.
#include <windows.h>

#include <cstdint>

#include "lib/terminal.h"

namespace qv::terminal {
namespace {

HANDLE g_input = INVALID_HANDLE_VALUE;
HANDLE g_output = INVALID_HANDLE_VALUE;
KonsoleState g_snapshot;  // taken at start-up

// Handles are 32-bit values even in a 64-bit process, so the snapshot can hold them.
int HandleNumber(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }

bool ScreenInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
  return GetConsoleScreenBufferInfo(g_output, &info) != 0;
}

void SetModeBit(HANDLE h, DWORD bit, bool on) {
  DWORD mode = 0;
  if (!GetConsoleMode(h, &mode)) return;  // no console: nothing is written
  SetConsoleMode(h, on ? (mode | bit) : (mode & ~bit));
}

}  // namespace

// The console's keys are the console's, wherever standard output goes.
void NoteStandardOutput() {}

void Startup() {
  g_snapshot = KonsoleState();
  KonsoleState& state = g_snapshot;
  g_input = GetStdHandle(STD_INPUT_HANDLE);
  g_output = GetStdHandle(STD_OUTPUT_HANDLE);
  state.InputHandle = HandleNumber(g_input);
  state.OutputHandle = HandleNumber(g_output);
  state.ErrorHandle = HandleNumber(GetStdHandle(STD_ERROR_HANDLE));

  CONSOLE_SCREEN_BUFFER_INFO info;
  state.ConsoleMissing =
      !ScreenInfo(info) || info.dwMaximumWindowSize.X <= 0 || info.dwMaximumWindowSize.Y <= 0;
  if (!state.ConsoleMissing) {
    state.MaxWindowWidth = info.dwMaximumWindowSize.X;
    state.MaxWindowHeight = info.dwMaximumWindowSize.Y;
    state.WindowLeft = static_cast<int16_t>(info.srWindow.Left + 1);
    state.WindowTop = static_cast<int16_t>(info.srWindow.Top + 1);
    state.WindowRight = static_cast<int16_t>(info.srWindow.Right + 1);
    state.WindowBottom = static_cast<int16_t>(info.srWindow.Bottom + 1);
    state.BufferWidth = info.dwSize.X;
    state.BufferHeight = info.dwSize.Y;
    state.WindowWidth = static_cast<int16_t>(state.WindowRight - state.WindowLeft + 1);
    state.WindowHeight = static_cast<int16_t>(state.WindowBottom - state.WindowTop + 1);
  }

  // Wine's console on a Unix terminal delivers keys only once input has been peeked or
  // read; one peek (which consumes nothing, and is harmless on Windows) switches it over.
  INPUT_RECORD record;
  DWORD count = 0;
  PeekConsoleInputW(g_input, &record, 1, &count);
}

const KonsoleState& Snapshot() { return g_snapshot; }

// Console modes that start-up set stay as they are after the program ends.
void Shutdown() {}

bool QueryCursor(int32_t& column, int32_t& row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!ScreenInfo(info)) return false;
  column = info.dwCursorPosition.X + 1;
  row = info.dwCursorPosition.Y + 1;
  return true;
}

void MoveCursor(int16_t column, int16_t row) {
  // A position the console refuses leaves the cursor where it is; nothing to report.
  SetConsoleCursorPosition(g_output,
                           COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
}

void ClearLineFromCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!ScreenInfo(info)) return;
  const DWORD count = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
  DWORD written = 0;
  // Characters only: the cells keep their colours, and the cursor does not move.
  FillConsoleOutputCharacterW(g_output, L' ', count, info.dwCursorPosition, &written);
}

bool KeyQueued() {
  DWORD count = 0;
  return GetNumberOfConsoleInputEvents(g_input, &count) && count > 0;
}

bool ReadKey(KeyEvent& event, bool block) {
  if (!block && !KeyQueued()) return false;
  INPUT_RECORD record;
  DWORD count = 0;
  // Fails at once when standard input is no console (a file or a pipe): the caller's
  // wait or poll then ends.
  if (!ReadConsoleInputW(g_input, &record, 1, &count) || count == 0) return false;
  event = KeyEvent{false, 0, 0};  // mouse, focus, size and menu events count as nothing
  if (record.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    event.key_down = key.bKeyDown != 0;
    event.virtual_key = key.wVirtualKeyCode;
    event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
  }
  return true;
}

int32_t LineColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  return ScreenInfo(info) ? info.dwSize.X : 0;
}

bool WrapsAtOnce() { return true; }

void SetOutputProcessing(bool processed) {
  SetModeBit(g_output, ENABLE_PROCESSED_OUTPUT, processed);
}

void SetInputProcessing(bool processed) { SetModeBit(g_input, ENABLE_PROCESSED_INPUT, processed); }

// The console reads standard input in lines with echo already: its input modes stay.
void BeginLineInput() {}
void EndLineInput() {}

}  // namespace qv::terminal
