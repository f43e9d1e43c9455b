/*
 * Gives the program its console calls by passing them on: text goes to the standard output writer;
 * cursor, keyboard and modes go to the terminal layer, which also holds the snapshot.
 * KonsoleStartup sets the modes after the terminal layer has started, and KonsoleShutdown hands
 * the console back.
 */
#include "lib/qv_konsole.h"

#include "lib/terminal.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/process/system.h"
#include "rtl/text/format.h"

#ifndef LAUTDREHER_BUILD_TAG
#define LAUTDREHER_BUILD_TAG "C++20"
#endif

namespace qv {
namespace {

// Ends in a comma and a blank because WriteBanner puts the publisher directly behind it.
constexpr char16_t kAuthor[] = u"Lautdreher-Entwicklerteam, ";
constexpr char16_t kPublisher[] = u"Lautdreher-Projekt";
constexpr char16_t kEmail[] = u"lautdreher@example.org";
constexpr char16_t kWeb[] = u"https://lautdreher.example.org";

}  // namespace

void KonsoleNoteStandardOutput() { terminal::NoteStandardOutput(); }

void KonsoleStartup() {
  terminal::Startup();
  // SetRawOutput inverts its argument, so false switches output processing on.
  SetRawOutput(false);
  SetProcessedInput(true);
}

void KonsoleShutdown() { terminal::Shutdown(); }

const KonsoleState& Konsole() { return terminal::Snapshot(); }

int32_t LineRows(int64_t characters, int32_t columns, bool wraps_at_once) {
  if (columns < 1) return 1;
  // With 80 columns, 80 characters give 2 rows here but 1 below; 81 give 2 either way. The test
  // below also keeps an empty line at one row, where rounding up would give 0.
  if (wraps_at_once) return static_cast<int32_t>(characters / columns + 1);
  return characters <= columns ? 1 : static_cast<int32_t>((characters + columns - 1) / columns);
}

int32_t LineRows(rtl::TextView line) {
  if (ConsoleMissing()) return 1;
  return LineRows(static_cast<int64_t>(line.size()), terminal::LineColumns(),
                  terminal::WrapsAtOnce());
}

void WriteText(rtl::TextView text) { rtl::StdoutWrite(text); }

void WriteLine(rtl::TextView text) {
  rtl::Text line(text);
  line += u"\r\n";
  rtl::StdoutWrite(line);
}

void WriteBanner(rtl::TextView year, rtl::TextView version) {
  WriteLine(rtl::Format(u"%s %s (%s)", {rtl::ProgramFileName(), rtl::Text(version),
                                        rtl::Utf8ToText(LAUTDREHER_BUILD_TAG)}));
  WriteText(kAuthor);
  WriteLine(rtl::Text(kPublisher) + u" " + rtl::Text(year));
  WriteLine(rtl::Format(u"    E-Mail: %s, Internet: %s", {kEmail, kWeb}));
}

bool CursorPosition(int32_t& column, int32_t& row) {
  column = 0;
  row = 0;
  if (!ConsoleMissing() && terminal::QueryCursor(column, row)) return true;
  // Cleared again so that nothing a failed query wrote reaches the caller.
  column = 0;
  row = 0;
  return false;
}

int32_t CursorColumn() {
  int32_t column = 0;
  int32_t row = 0;
  CursorPosition(column, row);
  return column;
}

int32_t CursorRow() {
  int32_t column = 0;
  int32_t row = 0;
  CursorPosition(column, row);
  return row;
}

void SetCursor(int16_t column, int16_t row) {
  if (column < 1 || row < 1) return;
  terminal::MoveCursor(column, row);
}

void ClearToLineEnd() { terminal::ClearLineFromCursor(); }

bool InputPending() { return terminal::KeyQueued(); }

char16_t WaitForKey() {
  terminal::KeyEvent event;
  while (terminal::ReadKey(event, true)) {
    // Keys without a character, such as arrows, are dropped and the wait goes on.
    if (event.key_down && event.character != 0) return event.character;
  }
  return 0;
}

bool EscapePressed() {
  bool found = false;
  terminal::KeyEvent event;
  // Asking before each read keeps this from waiting for a key. Other keys ahead of Escape are
  // lost; those behind it stay queued.
  while (!found && InputPending()) {
    if (!terminal::ReadKey(event, false)) break;
    found = event.key_down && event.virtual_key == 0x1B;
  }
  return found;
}

void SetRawOutput(bool raw) { terminal::SetOutputProcessing(!raw); }
void SetProcessedInput(bool on) { terminal::SetInputProcessing(on); }

LineInput::LineInput() { terminal::BeginLineInput(); }
LineInput::~LineInput() { terminal::EndLineInput(); }

}  // namespace qv
