// Everything the program changes on its terminal, in one signal-safe record, and the one
// routine that puts it back. What changes, who changes it, and where it is restored:
//
//   keyboard modes   TakeKeyboard (single keys without echo); SetModes while the word list
//                    is typed on the terminal (lines with echo, LineReading); the modes of
//                    whoever reads at that moment are applied again after a continue.
//   autowrap         switched off by the search line on the output terminal (NoteAutowrapOff).
//   cursor answer    a cursor position query whose answer has not come yet
//                    (NoteAnswerPending): read away with the program's modes still in effect.
//   line end         where the cursor goes before the shell gets the terminal (NoteLineEnd).
//
// Restored in one place (RestoreAll in the .cpp): by Restore() at the console's normal end
// and at exit, when a terminating signal ends the process, and before a stop (Ctrl+Z). A
// fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restores without waiting for a cursor
// answer. The signals, their dispositions and the handler installation are the signal
// module's (rtl/threads/signals_posix.h); a signal the caller ignores stays ignored.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace qv::terminal::record {

// Puts back everything the record says the program changed: a pending cursor answer is
// read away first (up to its time, with the program's modes still in effect), then the
// cursor goes to the noted line end, the found keyboard modes come back (when the program's
// are still in effect) and autowrap is switched on again. The keyboard stays taken.
void Restore();

// Non-canonical input without echo, Enter as CR; signal keys on or off.
termios KeyModes(const termios& found, bool signal_keys);
// Lines with echo as a shell reads them (canonical, CR as line end): the list typed on the
// terminal, ended by Ctrl+D.
termios LineModes(const termios& found);

// Takes over the keyboard on `fd`: `found` is restored later, `ours` applied.
void TakeKeyboard(int fd, const termios& found, const termios& ours);
// Restores the found modes and gives the keyboard up. Only when the program's modes are in
// effect and still as it set them: modes that another program changed since (a pager that
// took over the terminal) are that program's and stay.
void ReleaseKeyboard();
// The keyboard's descriptor, or -1 when the program has not taken one.
int KeyboardDescriptor();
termios FoundModes();
// The modes of whoever reads the keyboard now; in effect at once when the program's modes
// are. Returns the modes they replace.
termios SetModes(const termios& ours);
// Applies the program's modes, only while the program is the terminal's foreground job.
void ApplyModes();
bool ModesApplied();

// Autowrap switched off on the output terminal, so that every way out switches it on again
// with ESC [ ? 7 h. Noted together with sending the sequence, inside a Guard.
void NoteAutowrapOff(bool off);
bool AutowrapOff();

// Where the cursor goes before a stop or a terminating signal hands the terminal to the
// shell: the end of the search line. Empty: stay. At most 31 bytes.
void NoteLineEnd(std::string_view sequence);

// A cursor query whose answer did not come yet on the keyboard's terminal: it may still come
// within `wait_ms`. Until it has come (NoteAnswerArrived), every way out but a fault first
// reads it away with the program's modes still in effect, so that it is neither echoed nor
// read by the next program; once the time is up, an answer already waiting is still read.
void NoteAnswerPending(int wait_ms);
void NoteAnswerArrived();
bool AnswerPending();

// Counts the events after which the screen may have moved under a line the program wrote:
// a changed window size (SIGWINCH) and a continue after a stop (SIGCONT).
unsigned ScreenChanges();

// True unless the terminal is the controlling one and another job holds it.
bool IsForeground(int fd);

// Blocks the signals whose handlers touch the record while it lives: the program's own
// changes of it are never seen half done.
class Guard {
 public:
  Guard();
  ~Guard();
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  sigset_t previous_;
};

// The record's reactions, installed through the signal module: to the terminating signals
// and faults (restore, then the default effect), SIGTSTP (restore, stop), SIGCONT (apply
// again) and SIGWINCH (counted); and the restore at exit(). Uninstall puts the previous
// handlers back.
void InstallHandlers();
void UninstallHandlers();

// While it lives, standard input on a terminal reads lines with echo. The modes are the
// record's: a stop and a continue meanwhile restore and apply them, and a terminating
// signal restores the found ones. When standard input is the keyboard the program took,
// its modes change for the while; on a terminal the program did not take (the keys are
// left to a program reading the result from a pipe), the terminal is taken for the while,
// only when it does not read lines with echo already, with the handlers installed.
class LineReading {
 public:
  LineReading();
  ~LineReading();
  LineReading(const LineReading&) = delete;
  LineReading& operator=(const LineReading&) = delete;

 private:
  termios previous_{};
  bool through_record_ = false;
  bool taken_here_ = false;
  bool handlers_here_ = false;
};

}  // namespace qv::terminal::record
