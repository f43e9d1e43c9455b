// The terminal modes that the console changes, kept safe: saved before they change,
// restored on every way out (normal end, exit, fatal signals) and before a stop (Ctrl+Z),
// applied again when the program continues in the foreground.
#pragma once

#include <termios.h>

namespace qv::terminal {

// Standard input as the keyboard, and /dev/tty while a cursor query runs on it.
enum class ModeSlot { kKeyboard, kReport };

// Non-canonical input without echo, Enter as CR; signal keys on or off.
termios KeyboardModes(const termios& found, bool signal_keys);

// Takes over `fd` for the slot: `found` is restored later, `ours` applied.
void TakeModes(ModeSlot slot, int fd, const termios& found, const termios& ours);
// Changes the modes to apply; in effect at once when they already are.
void ChangeModes(ModeSlot slot, const termios& ours);
// Applies the program's modes, only while the program is the terminal's foreground job.
void ApplyModes(ModeSlot slot);
// Restores the found modes (when the program's are in effect) and gives up the slot.
void ReleaseModes(ModeSlot slot);
bool ModesApplied(ModeSlot slot);

// Autowrap switched off on the output terminal: noted before the sequence is sent, so that
// every way out (the handlers, exit, a stop) switches it on again with ESC [ ? 7 h.
void NoteAutowrapOff(bool off);
bool AutowrapOff();

// Counts the events after which the screen may have moved under a line the program wrote:
// a changed window size (SIGWINCH) and a continue after a stop (SIGCONT).
unsigned ScreenEpoch();

// True unless the terminal is the controlling one and another job holds it.
bool IsForeground(int fd);

// Handlers for the terminating signals (restore, then the default effect), SIGTSTP
// (restore, stop), SIGCONT (apply again) and SIGWINCH (counted); signals ignored at
// start-up stay ignored.
// Also restores at exit(). Uninstall puts the previous handlers back.
void InstallModeGuards();
void UninstallModeGuards();

}  // namespace qv::terminal
