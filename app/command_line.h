// The command-line checks, the help screen and the console facts its paging uses.
#pragma once

#include <cstdint>

#include "app/command_request.h"
#include "rtl/text/text.h"

namespace lautdreher {

// What the command-line checks decided: start the run, the help screen that was asked
// for, or a refusal (help screen with a message, or a message alone).
enum class CheckOutcome { kRun, kHelp, kRefused };

// What the help screen needs from the console. The program uses the real console; tests
// hand in their own window height and record what is written.
class HelpConsole {
 public:
  virtual ~HelpConsole() = default;
  virtual bool ConsoleMissing() = 0;
  virtual int32_t WindowHeight() = 0;
  // The screen rows that one line (without line end) takes when written.
  virtual int32_t Rows(rtl::TextView line) = 0;
  virtual void WriteText(rtl::TextView text) = 0;
  virtual void WriteLine(rtl::TextView text) = 0;
  // Blocks until a key with a character is pressed.
  virtual void WaitForKey() = 0;
  // The bare line end after the key press.
  virtual void WriteLineEnd() = 0;
  virtual void Beep() = 0;
};

// The real console (standard output, keyboard, beep).
HelpConsole& RealConsole();

// Writes the fourteen help lines, paged so that they do not scroll out of a small window;
// beeps first when `beep`. The page counter starts afresh at every call.
void ShowHelp(bool beep);
void ShowHelp(bool beep, HelpConsole& console);

// Whether the run may start, by the request: shows the help screen that was asked for, or
// refuses with its message (a file argument that does not exist, is empty, is a folder or
// names the same file as the other).
CheckOutcome CheckCommandLine(const CommandRequest& request);

}  // namespace lautdreher
