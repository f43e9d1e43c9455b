// The terminal modes that the console changes, kept safe: saved before they change,
// restored on every way out (normal end, exit, fatal signals) and before a stop (Ctrl+Z),
// applied again when the program continues in the foreground.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace qv::terminal {

// The terminal the keys are read from: standard input, or /dev/tty when that is redirected.
enum class ModeSlot { kKeyboard };

// Non-canonical input without echo, Enter as CR; signal keys on or off.
termios KeyboardModes(const termios& found, bool signal_keys);

// Takes over `fd` for the slot: `found` is restored later, `ours` applied.
void TakeModes(ModeSlot slot, int fd, const termios& found, const termios& ours);
// Changes the modes to apply; in effect at once when they already are.
void ChangeModes(ModeSlot slot, const termios& ours);
// Applies the program's modes, only while the program is the terminal's foreground job.
void ApplyModes(ModeSlot slot);
// Restores the found modes and gives up the slot. Only when the program's modes are in
// effect and still as it set them: modes that another program changed since (a pager that
// took over the terminal) are that program's and stay.
void ReleaseModes(ModeSlot slot);
bool ModesApplied(ModeSlot slot);

// Autowrap switched off on the output terminal, so that every way out (the handlers, exit,
// a stop) switches it on again with ESC [ ? 7 h. Noted together with sending the sequence,
// inside a GuardedSection, so that no handler sees the one without the other.
void NoteAutowrapOff(bool off);
bool AutowrapOff();

// Where the cursor goes before a stop or a terminating signal hands the terminal to the
// shell: the end of the search line (the line keeps its cursor at its start). Empty: stay.
// At most 31 bytes.
void NoteLineEnd(std::string_view sequence);

// A cursor query whose answer did not come in time on the slot's terminal: it may still come
// within `wait_ms`. Until it has come (NoteAnswerArrived), every way out first reads it away
// with the program's modes still in effect, so that it is neither echoed nor read by the
// next program; once the time is up, an answer already waiting is still read away.
void NoteAnswerPending(ModeSlot slot, int wait_ms);
void NoteAnswerArrived();
bool AnswerPending();
// Waits out a pending answer now (up to its time) and drops what it read on the way.
void AwaitPendingAnswer();

// Counts the events after which the screen may have moved under a line the program wrote:
// a changed window size (SIGWINCH) and a continue after a stop (SIGCONT).
unsigned ScreenEpoch();

// True unless the terminal is the controlling one and another job holds it.
bool IsForeground(int fd);

// Blocks the signals whose handlers touch the state above while it lives: the program's
// own changes of that state are never seen half done.
class GuardedSection {
 public:
  GuardedSection();
  ~GuardedSection();
  GuardedSection(const GuardedSection&) = delete;
  GuardedSection& operator=(const GuardedSection&) = delete;

 private:
  sigset_t previous_;
};

// Handlers for the terminating signals (restore, then the default effect), SIGTSTP
// (restore, stop), SIGCONT (apply again) and SIGWINCH (counted); signals ignored at
// start-up stay ignored.
// Also restores at exit(). Uninstall puts the previous handlers back.
void InstallModeGuards();
void UninstallModeGuards();

}  // namespace qv::terminal
