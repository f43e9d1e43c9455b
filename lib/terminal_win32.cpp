// Console module on the Windows console API: the snapshot from the screen-buffer
// information, the cursor and line clearing through the console functions, key events
// from the console input queue.
//
// One object, the Console, holds what the program uses and changes of the console: the
// input handle the keys come from, the output handle, and the modes both had when the
// program found them. Whatever the program changes there (processed input and output,
// wrapping at the line's end) goes back to the found modes in Shutdown, and, when a control
// event ends the process before that (Ctrl+C, Ctrl+Break, the window closed), in the
// console control handler the Console keeps registered meanwhile.
//
// The keys come from standard input when that is the console. When standard input is
// redirected (the word list read from it) but the console output goes to a console window,
// the keys come from that console all the same, opened as CONIN$. When standard output, as
// the program found it, goes into a pipe, a program at its other end may read the same
// console: the program then leaves CONIN$ alone, as it does with a file on standard output.
#include "lib/terminal_win32.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "lib/terminal.h"

namespace qv::terminal {
namespace {

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

bool IsPipe(HANDLE h) {
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_PIPE;
}

// A console handle and its mode as found.
struct ModeRecord {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD found = 0;
  bool known = false;  // the handle is a console handle whose mode was read

  void Take(HANDLE h) {
    handle = h;
    found = 0;
    known = h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &found) != 0;
  }
  void Restore() const {
    if (known) SetConsoleMode(handle, found);
  }
  // The bit on or off in the mode now; the other bits stay.
  void SetBit(DWORD bit, bool on) const {
    DWORD mode = 0;
    if (!known || !GetConsoleMode(handle, &mode)) return;  // no console: nothing is written
    SetConsoleMode(handle, on ? (mode | bit) : (mode & ~bit));
  }
  // The bit back as found.
  void RestoreBit(DWORD bit) const { SetBit(bit, (found & bit) != 0); }
};

class Console {
 public:
  void NoteStandardOutput() { result_into_pipe_ = IsPipe(GetStdHandle(STD_OUTPUT_HANDLE)); }

  void Open() {
    if (open_) Close();
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    owned_input_ = false;
    if (!IsConsole(input) && !result_into_pipe_ && IsConsole(output)) {
      const HANDLE keyboard =
          CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      if (keyboard != INVALID_HANDLE_VALUE) {
        input = keyboard;
        owned_input_ = true;
      }
    }
    input_.Take(input);
    output_.Take(output);
    ending_ = false;
    handler_ = (input_.known || output_.known) && SetConsoleCtrlHandler(OnControlEvent, TRUE);
    open_ = true;

    // Wine's console on a Unix terminal delivers keys only once input has been peeked or
    // read; one peek (which consumes nothing, and is harmless on Windows) switches it over.
    INPUT_RECORD record;
    DWORD count = 0;
    PeekConsoleInputW(input_.handle, &record, 1, &count);
  }

  void Close() {
    if (!open_) return;
    if (handler_) SetConsoleCtrlHandler(OnControlEvent, FALSE);
    handler_ = false;
    RestoreModes();
    if (owned_input_) CloseHandle(input_.handle);
    owned_input_ = false;
    input_ = ModeRecord();
    output_ = ModeRecord();
    open_ = false;
  }

  HANDLE Input() const { return input_.handle; }
  HANDLE Output() const { return output_.handle; }

  // Mode changes stop once a control event ends the process: the handler has restored the
  // modes, and the process is ending.
  void SetInputBit(DWORD bit, bool on) {
    if (!Ending()) input_.SetBit(bit, on);
  }
  void SetOutputBit(DWORD bit, bool on) {
    if (!Ending()) output_.SetBit(bit, on);
  }
  void RestoreOutputBit(DWORD bit) {
    if (!Ending()) output_.RestoreBit(bit);
  }

 private:
  bool Ending() const { return ending_.load(); }

  void RestoreModes() const {
    input_.Restore();
    output_.Restore();
  }

  // Called by the system on a thread of its own. The handles and found modes are fixed
  // while the handler is registered; it restores the modes and passes the event on, so
  // that the process ends as the system's own handler ends it. A Ctrl+C that the caller
  // ignores never reaches it.
  static BOOL WINAPI OnControlEvent(DWORD event);

  bool result_into_pipe_ = false;  // standard output as the program found it is a pipe
  bool open_ = false;
  bool owned_input_ = false;  // input_ is CONIN$, opened here
  bool handler_ = false;
  std::atomic<bool> ending_{false};  // a control event is ending the process
  ModeRecord input_;
  ModeRecord output_;
};

Console& The() {
  static Console console;
  return console;
}

BOOL WINAPI Console::OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      Console& console = The();
      console.ending_ = true;
      console.RestoreModes();
      return FALSE;
    }
    default:
      return FALSE;
  }
}

KonsoleState g_snapshot;  // taken at start-up

// Handles are 32-bit values even in a 64-bit process, so the snapshot can hold them.
int HandleNumber(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }

bool ScreenInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
  return GetConsoleScreenBufferInfo(The().Output(), &info) != 0;
}

}  // namespace

void NoteStandardOutput() { The().NoteStandardOutput(); }

void Startup() {
  Console& console = The();
  console.Open();
  g_snapshot = KonsoleState();
  KonsoleState& state = g_snapshot;
  state.InputHandle = HandleNumber(console.Input());
  state.OutputHandle = HandleNumber(console.Output());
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
}

const KonsoleState& Snapshot() { return g_snapshot; }

// The console modes go back as the program found them; CONIN$ is closed.
void Shutdown() { The().Close(); }

bool QueryCursor(int32_t& column, int32_t& row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!ScreenInfo(info)) return false;
  column = info.dwCursorPosition.X + 1;
  row = info.dwCursorPosition.Y + 1;
  return true;
}

void MoveCursor(int16_t column, int16_t row) {
  // A position the console refuses leaves the cursor where it is; nothing to report.
  SetConsoleCursorPosition(The().Output(),
                           COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
}

void ClearLineFromCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!ScreenInfo(info)) return;
  const DWORD count = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
  DWORD written = 0;
  // Characters only: the cells keep their colours, and the cursor does not move.
  FillConsoleOutputCharacterW(The().Output(), L' ', count, info.dwCursorPosition, &written);
}

bool KeyQueued() {
  DWORD count = 0;
  return GetNumberOfConsoleInputEvents(The().Input(), &count) && count > 0;
}

bool ReadKey(KeyEvent& event, bool block) {
  if (!block && !KeyQueued()) return false;
  INPUT_RECORD record;
  DWORD count = 0;
  // Fails at once when there is no console input (standard input a file or a pipe, and
  // standard output no console): the caller's wait or poll then ends.
  if (!ReadConsoleInputW(The().Input(), &record, 1, &count) || count == 0) return false;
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

void SetOutputProcessing(bool processed) { The().SetOutputBit(ENABLE_PROCESSED_OUTPUT, processed); }

void SetInputProcessing(bool processed) { The().SetInputBit(ENABLE_PROCESSED_INPUT, processed); }

void SetWrapAtLineEnd(bool on) {
  if (on) {
    The().RestoreOutputBit(ENABLE_WRAP_AT_EOL_OUTPUT);
  } else {
    The().SetOutputBit(ENABLE_WRAP_AT_EOL_OUTPUT, false);
  }
}

// The console reads standard input in lines with echo already: its input modes stay.
void BeginLineInput() {}
void EndLineInput() {}

}  // namespace qv::terminal
