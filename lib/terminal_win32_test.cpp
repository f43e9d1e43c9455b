// The console module on a real Windows console: a screen buffer of its own as standard
// output, key events written into the console input queue. Needs a console (the tests
// skip without one); tests/windows_tmux.sh runs them on wine's console inside tmux.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "lib/qv_konsole.h"
#include "lib/status_line.h"

namespace qv {
namespace {

INPUT_RECORD Key(bool down, WORD virtual_key, wchar_t character) {
  INPUT_RECORD r = {};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  r.Event.KeyEvent.uChar.UnicodeChar = character;
  return r;
}

INPUT_RECORD Other(WORD type) {
  INPUT_RECORD r = {};
  r.EventType = type;
  return r;
}

class KonsoleWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input_, &mode)) GTEST_SKIP() << "no console";
    saved_output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    buffer_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, buffer_);
    SetStdHandle(STD_OUTPUT_HANDLE, buffer_);
    FlushConsoleInputBuffer(input_);
    KonsoleNoteStandardOutput();
    KonsoleStartup();
  }
  void TearDown() override {
    if (buffer_ == INVALID_HANDLE_VALUE) return;
    KonsoleShutdown();
    FlushConsoleInputBuffer(input_);
    SetStdHandle(STD_INPUT_HANDLE, input_);
    SetStdHandle(STD_OUTPUT_HANDLE, saved_output_);
    CloseHandle(buffer_);
  }

  void Queue(const std::vector<INPUT_RECORD>& events) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(input_, events.data(), static_cast<DWORD>(events.size()), &written));
    ASSERT_EQ(events.size(), written);
  }
  DWORD Queued() {
    DWORD count = 0;
    GetNumberOfConsoleInputEvents(input_, &count);
    return count;
  }
  DWORD OutputMode() {
    DWORD mode = 0;
    GetConsoleMode(buffer_, &mode);
    return mode;
  }
  DWORD InputMode() {
    DWORD mode = 0;
    GetConsoleMode(input_, &mode);
    return mode;
  }
  bool Wraps() { return (OutputMode() & ENABLE_WRAP_AT_EOL_OUTPUT) != 0; }
  // Standard input a file (NUL), standard output `found` as the program found it and
  // `output` once the command line has had its say; the console module started afresh.
  void RestartWithInputRedirected(HANDLE found, HANDLE output) {
    KonsoleShutdown();
    nul_ = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, nul_);
    SetStdHandle(STD_INPUT_HANDLE, nul_);
    SetStdHandle(STD_OUTPUT_HANDLE, found);
    KonsoleNoteStandardOutput();
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    KonsoleStartup();
  }
  CONSOLE_SCREEN_BUFFER_INFO Info() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(buffer_, &info);
    return info;
  }

  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE saved_output_ = INVALID_HANDLE_VALUE;
  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  HANDLE nul_ = INVALID_HANDLE_VALUE;
};

TEST_F(KonsoleWin32, SnapshotOfTheScreenBufferAndModes) {
  const CONSOLE_SCREEN_BUFFER_INFO info = Info();
  const KonsoleState& k = Konsole();
  EXPECT_FALSE(k.ConsoleMissing);
  EXPECT_EQ(info.dwSize.X, k.BufferWidth);
  EXPECT_EQ(info.dwSize.Y, k.BufferHeight);
  EXPECT_EQ(info.dwMaximumWindowSize.X, k.MaxWindowWidth);
  EXPECT_EQ(info.srWindow.Top + 1, k.WindowTop);
  EXPECT_EQ(info.srWindow.Bottom + 1, k.WindowBottom);
  EXPECT_EQ(k.WindowBottom - k.WindowTop + 1, k.WindowHeight);
  EXPECT_EQ(k.WindowRight - k.WindowLeft + 1, k.WindowWidth);

  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(buffer_, &mode));
  EXPECT_TRUE(mode & ENABLE_PROCESSED_OUTPUT);
  SetRawOutput(true);
  GetConsoleMode(buffer_, &mode);
  EXPECT_FALSE(mode & ENABLE_PROCESSED_OUTPUT);
  SetRawOutput(false);
  ASSERT_TRUE(GetConsoleMode(input_, &mode));
  EXPECT_TRUE(mode & ENABLE_PROCESSED_INPUT);
  SetProcessedInput(false);
  GetConsoleMode(input_, &mode);
  EXPECT_FALSE(mode & ENABLE_PROCESSED_INPUT);
  SetProcessedInput(true);
}

TEST_F(KonsoleWin32, CursorPositionsAreOneBasedBufferCells) {
  SetCursor(5, 3);
  EXPECT_EQ(5, CursorColumn());
  EXPECT_EQ(3, CursorRow());
  EXPECT_EQ(4, Info().dwCursorPosition.X);
  SetCursor(0, 0);  // refused: the cursor stays
  EXPECT_EQ(5, CursorColumn());
  EXPECT_EQ(3, CursorRow());
  SetCursor(1, 1);
  EXPECT_EQ(1, CursorColumn());
  EXPECT_EQ(1, CursorRow());
}

TEST_F(KonsoleWin32, ClearToLineEndBlanksCharactersOnlyAndKeepsTheCursor) {
  const SHORT width = Info().dwSize.X;
  const std::wstring line(static_cast<size_t>(width), L'x');
  DWORD done = 0;
  WriteConsoleOutputCharacterW(buffer_, line.c_str(), width, COORD{0, 1}, &done);
  const WORD colour = FOREGROUND_RED | BACKGROUND_BLUE;
  FillConsoleOutputAttribute(buffer_, colour, width, COORD{0, 1}, &done);

  SetCursor(4, 2);
  ClearToLineEnd();
  std::wstring cells(static_cast<size_t>(width), L'?');
  ReadConsoleOutputCharacterW(buffer_, cells.data(), width, COORD{0, 1}, &done);
  EXPECT_EQ(L"xxx" + std::wstring(static_cast<size_t>(width - 3), L' '), cells);
  std::vector<WORD> attributes(static_cast<size_t>(width));
  ReadConsoleOutputAttribute(buffer_, attributes.data(), width, COORD{0, 1}, &done);
  for (WORD a : attributes) EXPECT_EQ(colour, a);
  EXPECT_EQ(4, CursorColumn());
  EXPECT_EQ(2, CursorRow());
}

TEST_F(KonsoleWin32, EscapePressedConsumesUpToTheFirstEscapePress) {
  EXPECT_FALSE(InputPending());
  EXPECT_FALSE(EscapePressed());
  Queue({Key(true, 'A', L'a'), Key(false, 'A', L'a'), Key(true, VK_ESCAPE, 0),
         Key(false, VK_ESCAPE, 0), Key(true, 'B', L'b')});
  EXPECT_TRUE(InputPending());
  EXPECT_EQ(5u, Queued());  // InputPending consumes nothing
  EXPECT_TRUE(EscapePressed());
  EXPECT_EQ(2u, Queued());
  // The Escape release whose press was consumed earlier does not count.
  EXPECT_FALSE(EscapePressed());
  EXPECT_EQ(0u, Queued());
  Queue({Key(true, 'A', L'a'), Key(false, 'A', L'a'), Key(true, 'B', L'b')});
  EXPECT_FALSE(EscapePressed());
  EXPECT_EQ(0u, Queued());
}

TEST_F(KonsoleWin32, WaitForKeyPassesOverEverythingButAPressWithACharacter) {
  Queue({Key(true, VK_SHIFT, 0), Key(false, 'A', L'a'), Key(true, VK_LEFT, 0), Key(true, VK_F1, 0),
         Other(MOUSE_EVENT), Other(FOCUS_EVENT), Other(WINDOW_BUFFER_SIZE_EVENT),
         Key(true, 'B', L'b'), Key(true, 'C', L'c')});
  EXPECT_EQ(u'b', WaitForKey());
  EXPECT_EQ(1u, Queued());  // the key behind it stays queued
  EXPECT_EQ(u'c', WaitForKey());
  Queue({Key(true, 0, L'\u00E4')});
  EXPECT_EQ(u'\u00E4', WaitForKey());
}

TEST_F(KonsoleWin32, WithStandardInputRedirectedKeysComeFromTheConsoleWindowOfTheOutput) {
  const HANDLE file = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  HANDLE pipe_read = INVALID_HANDLE_VALUE;
  HANDLE pipe_write = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(CreatePipe(&pipe_read, &pipe_write, nullptr, 0));
  struct Case {
    const char* name;
    HANDLE found;   // standard output as found
    HANDLE output;  // where the console writes
    bool keys;
  };
  const Case cases[] = {
      {"the console", buffer_, buffer_, true},
      // The result in a file, the console moved to standard error (a console window).
      {"a file, the console on standard error", file, buffer_, true},
      {"a file", file, file, false},
      // A program at the pipe's other end may read the console.
      {"a pipe, the console on standard error", pipe_write, buffer_, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartWithInputRedirected(c.found, c.output);
    Queue({Key(true, VK_ESCAPE, 0)});
    EXPECT_EQ(c.keys, InputPending());
    EXPECT_EQ(c.keys, EscapePressed());
    EXPECT_EQ(c.keys ? 0u : 1u, Queued());
    KonsoleShutdown();
    SetStdHandle(STD_OUTPUT_HANDLE, buffer_);
    FlushConsoleInputBuffer(input_);
    CloseHandle(nul_);
  }
  CloseHandle(pipe_read);
  CloseHandle(pipe_write);
  CloseHandle(file);
}

TEST_F(KonsoleWin32, TheStatusLineDoesNotWrapWhileItsFiguresShow) {
  ASSERT_TRUE(Wraps());
  {
    StatusLine line;
    line.Begin(u"Suche W\u00F6rter...", u"0,00%");
    EXPECT_FALSE(Wraps());
    line.Show(u"50,00% (12)");
    EXPECT_FALSE(Wraps());
    line.Finish(u"OK.");
    EXPECT_TRUE(Wraps());
  }
  {
    // Left open, as an error leaves it: its end gives the wrapping back.
    StatusLine line;
    line.Begin(u"Suche W\u00F6rter...", u"0,00%");
    EXPECT_FALSE(Wraps());
  }
  EXPECT_TRUE(Wraps());
}

TEST_F(KonsoleWin32, AFigureBeyondTheLastColumnStaysOnTheLinesRow) {
  const CONSOLE_SCREEN_BUFFER_INFO info = Info();
  const SHORT width = info.dwSize.X;
  SetCursor(1, 2);
  StatusLine line;
  line.Begin(std::u16string(static_cast<size_t>(width - 4), u'x'), u"0,00%");
  line.Show(u"99,99% (123456)");
  EXPECT_EQ(2, CursorRow());
  EXPECT_EQ(width, CursorColumn());
  std::wstring next(static_cast<size_t>(width), L'?');
  DWORD done = 0;
  ReadConsoleOutputCharacterW(buffer_, next.data(), width, COORD{0, 2}, &done);
  EXPECT_EQ(std::wstring(static_cast<size_t>(width), L' '), next);
  line.Finish(u"OK.");
  EXPECT_EQ(3, CursorRow());
}

// The closing word stands whole: behind the text where the row still holds it (up to the
// last column), else on the next row. Written into the last column without wrapping, its
// letters would overwrite one another there and leave only its last one.
TEST_F(KonsoleWin32, TheClosingWordStandsWholeBehindTheTextOrOnTheNextRow) {
  const SHORT width = Info().dwSize.X;
  auto row_text = [&](SHORT row) {
    std::wstring cells(static_cast<size_t>(width), L'?');
    DWORD done = 0;
    ReadConsoleOutputCharacterW(buffer_, cells.data(), static_cast<DWORD>(width), COORD{0, row},
                                &done);
    return cells;
  };
  struct Case {
    int text_width;              // columns of text before the figure
    std::wstring first_row_end;  // the last cells of the line's row
    SHORT word_row;              // 0-based row where "OK." starts, at column 1 or behind
  };
  const Case cases[] = {
      {width - 3, L"xxOK.", 1},  // fits exactly up to the last column
      {width - 1, L"xxxx ", 2},  // one column left: the word goes to the next row
      {width - 2, L"xxx  ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text_width);
    DWORD blanked = 0;
    FillConsoleOutputCharacterW(buffer_, L' ', static_cast<DWORD>(width) * 4, COORD{0, 0},
                                &blanked);
    SetCursor(1, 2);
    StatusLine line;
    line.Begin(std::u16string(static_cast<size_t>(c.text_width), u'x'), u"0,00%");
    line.Show(u"12,34% (5)");
    line.Finish(u"OK.");
    const std::wstring first = row_text(1);
    EXPECT_EQ(c.first_row_end, first.substr(first.size() - c.first_row_end.size()));
    if (c.word_row == 2) {
      EXPECT_EQ(L"OK. ", row_text(2).substr(0, 4));
    }
    EXPECT_EQ(c.word_row + 2, CursorRow());  // the line end follows the word
    EXPECT_EQ(1, CursorColumn());
    EXPECT_TRUE(Wraps());
  }
}

// A line left open by an error while its mark turns (memory runs out while the search
// prepares): the mark goes, so that the error follows the figure as in redirected output.
TEST_F(KonsoleWin32, ALineLeftOpenLosesItsTurningMark) {
  const SHORT width = Info().dwSize.X;
  DWORD blanked = 0;
  FillConsoleOutputCharacterW(buffer_, L' ', static_cast<DWORD>(width) * 4, COORD{0, 0}, &blanked);
  SetCursor(1, 2);
  {
    StatusLine line;
    line.Begin(u"Suche W\u00F6rter...", u"0,00%");
    Sleep(300);  // the mark turns at most four times a second
    line.Working();
    std::wstring cells(22, L'?');
    DWORD done = 0;
    ReadConsoleOutputCharacterW(buffer_, cells.data(), 22, COORD{0, 1}, &done);
    ASSERT_EQ(L"Suche W\u00F6rter...0,00% ", cells.substr(0, 21)) << "no mark was drawn";
    ASSERT_NE(L' ', cells[21]) << "no mark was drawn";
  }
  std::wstring cells(static_cast<size_t>(width), L'?');
  DWORD done = 0;
  ReadConsoleOutputCharacterW(buffer_, cells.data(), static_cast<DWORD>(width), COORD{0, 1}, &done);
  EXPECT_EQ(L"Suche W\u00F6rter...0,00%" + std::wstring(static_cast<size_t>(width) - 20, L' '),
            cells);
  EXPECT_EQ(21, CursorColumn());  // what follows stands behind the figure
  EXPECT_TRUE(Wraps());
}

TEST_F(KonsoleWin32, ModesAsFoundComeBackAtShutdown) {
  // Found without wrapping: the status line leaves it so.
  const DWORD found_output = OutputMode();
  const DWORD found_input = InputMode();
  KonsoleShutdown();
  SetConsoleMode(buffer_, found_output & ~ENABLE_WRAP_AT_EOL_OUTPUT);
  KonsoleStartup();
  {
    StatusLine line;
    line.Begin(u"Suche...", u"0,00%");
    line.Finish(u"OK.");
  }
  EXPECT_FALSE(Wraps());
  KonsoleShutdown();
  SetConsoleMode(buffer_, found_output);
  KonsoleStartup();

  SetRawOutput(true);
  SetProcessedInput(false);
  StatusLine open;
  open.Begin(u"Suche...", u"0,00%");
  ASSERT_NE(found_output, OutputMode());
  ASSERT_NE(found_input, InputMode());
  KonsoleShutdown();
  EXPECT_EQ(found_output, OutputMode());
  EXPECT_EQ(found_input, InputMode());
  KonsoleStartup();
}

// Run by AControlEventThatEndsTheProcessGivesTheModesBack as a process of its own on the
// test's screen buffer: changes the output modes as a run does, then ends by Ctrl+C.
TEST(KonsoleWin32Child, EndsByCtrlCWithTheModesChanged) {
  if (GetEnvironmentVariableW(L"LAUTDREHER_CTRL_C_CHILD", nullptr, 0) == 0) {
    GTEST_SKIP() << "run by KonsoleWin32.AControlEventThatEndsTheProcessGivesTheModesBack";
  }
  KonsoleNoteStandardOutput();
  KonsoleStartup();
  SetRawOutput(true);
  StatusLine line;
  line.Begin(u"Suche...", u"0,00%");
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  Sleep(20000);
  FAIL() << "Ctrl+C did not end the process";
}

BOOL WINAPI TakeControlEvent(DWORD) { return TRUE; }

TEST_F(KonsoleWin32, AControlEventThatEndsTheProcessGivesTheModesBack) {
  const DWORD found = OutputMode();
  HANDLE output = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), buffer_, GetCurrentProcess(), &output, 0, TRUE,
                              DUPLICATE_SAME_ACCESS));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_;
  startup.hStdOutput = output;
  startup.hStdError = output;
  wchar_t program[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileNameW(nullptr, program, MAX_PATH));
  std::wstring command = L"\"" + std::wstring(program) +
                         L"\" --gtest_filter=KonsoleWin32Child.EndsByCtrlCWithTheModesChanged";
  SetEnvironmentVariableW(L"LAUTDREHER_CTRL_C_CHILD", L"1");
  PROCESS_INFORMATION child = {};
  // Suspended until this process ignores Ctrl+C, which the child, created before, does not
  // take over; the event goes to every process on the console.
  const BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(L"LAUTDREHER_CTRL_C_CHILD", nullptr);
  CloseHandle(output);
  ASSERT_TRUE(started);
  // A handler that takes the event, rather than the ignore flag alone, which wine does not
  // always honour for an event raised by another process.
  SetConsoleCtrlHandler(TakeControlEvent, TRUE);
  SetConsoleCtrlHandler(nullptr, TRUE);
  ResumeThread(child.hThread);
  const DWORD waited = WaitForSingleObject(child.hProcess, 30000);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  if (waited != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(TakeControlEvent, FALSE);
  ASSERT_EQ(WAIT_OBJECT_0, waited);
  // Ended by the event: Windows' own handler gives STATUS_CONTROL_C_EXIT, wine's 0 (the
  // child's failure would give 1).
  EXPECT_TRUE(status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) || status == 0) << status;
  // The child got as far as its status line, with the modes changed.
  const CONSOLE_SCREEN_BUFFER_INFO info = Info();
  std::wstring cells(static_cast<size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
  DWORD done = 0;
  ReadConsoleOutputCharacterW(buffer_, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, 0},
                              &done);
  EXPECT_NE(std::wstring::npos, cells.find(L"Suche...0,00%"));
  EXPECT_EQ(found, OutputMode());
}

}  // namespace
}  // namespace qv
