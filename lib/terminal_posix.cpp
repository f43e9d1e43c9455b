// Console module on a POSIX terminal: the snapshot from TIOCGWINSZ, VT sequences for the
// cursor, the cursor position report, and the keyboard read byte by byte through termios.
//
// Two objects hold the terminal's state: the Keyboard (its descriptor, the bytes read but
// not decoded and whether they piled up unread, the decoded keys) and the Output (whether it
// is a terminal that takes escape sequences, autowrap, the cursor query). What either
// changes on the terminal is noted in the one signal-safe record (lib/terminal_record_posix.h),
// which also restores it.
//
// The keyboard is standard input when that is a terminal. When standard input is redirected
// (the word list read from it) but the output goes to the controlling terminal, the keys
// come from that terminal through /dev/tty, as the beep goes there. When standard output, as
// the program found it, goes into a pipe, a program at its other end (a pager) may read the
// same terminal: the program then leaves the keyboard and its modes alone.
#include "lib/terminal_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "lib/key_decoder.h"
#include "lib/terminal.h"
#include "lib/terminal_record_posix.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"

namespace qv::terminal {
namespace {

using Clock = std::chrono::steady_clock;

// The terminal has this long to answer a cursor position query. A terminal that lets it
// pass is not asked again.
constexpr int kReportTimeoutMs = 500;
// An answer may still come after that (a slow link): it is taken out of the input whenever
// it shows up, and on the way out the program waits for it up to this long after the query,
// so that it neither counts as a key nor reaches the shell afterwards. So a terminal that
// never answers costs up to this once per run: where TERM says that the terminal knows no
// escape sequences (unset or "dumb") none is sent and nothing waited for.
constexpr int kLateReportMs = 2000;
// How long an ESC (or the start of a sequence or of a UTF-8 character) waits for the bytes
// that would complete it. Terminals send a key's sequence in one write, so they normally
// arrive together; the wait only covers a sequence that a slow link split, and it only
// happens when such a start is all that is queued.
constexpr int kSequenceSettleMs = 50;
// Bytes found waiting after the keyboard went unread for this long piled up meanwhile (the
// search polls it far more often while its figures run; nobody reads it while the list
// loads and sorts, or before the program started). Keys typed seconds apart then arrive in
// one read, and ESC before another key is the Escape key rather than an Alt combination.
constexpr int kPiledUpMs = 250;

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits up to timeout_ms (-1: without limit) for bytes on fd and appends what one read
// gives. Returns the number of bytes, 0 when the time ran out, -1 at end of input or on
// an error. `at_once`: the bytes were there when it first looked, without waiting.
int ReadSome(int fd, int timeout_ms, std::string& into, bool& at_once) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  bool first = true;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int wait = first ? 0 : timeout_ms < 0 ? -1 : MillisecondsUntil(deadline);
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;  // Retry
      return -1;
    }
    if (ready == 0 && first && timeout_ms != 0) {
      first = false;
      continue;
    }
    at_once = first;
    if (ready == 0) return 0;
    if ((p.revents & POLLIN) == 0) return -1;  // hung up
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;  // Retry
      return -1;
    }
    if (n == 0) return -1;
    into.append(buffer, static_cast<size_t>(n));
    return static_cast<int>(n);
  }
}

bool BytesWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (p.revents & POLLIN) != 0;
}

bool IsPipe(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool SameTerminal(int fd, int other) {
  struct stat a {};
  struct stat b {};
  return ::isatty(fd) == 1 && ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 &&
         S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

// TERM unset or "dumb": the terminal takes text and line ends only.
bool TerminalKnowsSequences() {
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// The keys: read from the keyboard's descriptor, kept as bytes until decoded, handed out
// as events. Every read goes through Read, the cursor query's included, so that the rule
// for bytes that piled up unread holds for all of them.
class Keyboard {
 public:
  // Standard input when it is a terminal; with standard input redirected, the output's
  // terminal when it is the controlling terminal of this session, opened as /dev/tty
  // (O_NOCTTY: a process without one must not acquire it here). Takes its modes.
  void Open(bool output_is_terminal) {
    bytes_.clear();
    piled_ = 0;
    events_.clear();
    looked_ = Clock::time_point{};  // keys typed before the start waited unread too
    if (::isatty(STDIN_FILENO) == 1) {
      fd_ = STDIN_FILENO;
    } else if (output_is_terminal && ::tcgetsid(STDOUT_FILENO) == ::getsid(0)) {
      fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
      owned_ = fd_ >= 0;
    }
    if (fd_ < 0) return;
    if (::tcgetattr(fd_, &found_) != 0) {
      Close();
      return;
    }
    record::TakeKeyboard(fd_, found_, record::KeyModes(found_, true));
  }

  // TCSANOW, never a flush: keys typed before this point stay queued for the first poll.
  void Apply() {
    if (fd_ >= 0) record::ApplyModes();
  }

  void Close() {
    if (fd_ >= 0) record::ReleaseKeyboard();
    if (owned_) ::close(fd_);
    fd_ = -1;
    owned_ = false;
  }

  bool Present() const { return fd_ >= 0; }
  // Whether the cursor answer comes here: the keyboard is the output's terminal.
  bool IsOutputTerminal() const { return owned_ || SameTerminal(fd_, STDOUT_FILENO); }

  // True when the keyboard can be read without stopping the process: the program's modes
  // are in effect. A job started in the background gets them here once it is brought to
  // the foreground, since a shell's fg need not send SIGCONT to a job that is running.
  bool Ready() {
    if (fd_ < 0) return false;
    if (!record::ModesApplied()) record::ApplyModes();
    return record::ModesApplied();
  }

  void SetSignalKeys(bool on) {
    if (fd_ >= 0) record::SetModes(record::KeyModes(found_, on));
  }

  bool Queued() {
    if (!events_.empty() || !bytes_.empty()) return true;
    if (!Ready()) return false;
    if (!BytesWaiting(fd_)) {
      looked_ = Clock::now();
      return false;
    }
    // Read now, so that the time they piled up counts from the last look; what is waiting
    // may also be a late answer alone, which is no key.
    ReadKeys(0);
    return !bytes_.empty();
  }

  bool Next(KeyEvent& event, bool block) {
    if (fd_ < 0 && events_.empty()) return false;
    while (events_.empty()) {
      if (!bytes_.empty()) {
        Decode();
        continue;
      }
      if (!block && !Queued()) return false;
      if (!bytes_.empty()) continue;  // Queued read them already
      // A blocking read from the background stops the process until it is brought to the
      // foreground, where the continue handler applies the modes: the usual job control.
      if (ReadKeys(block ? -1 : 0) <= 0) return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
  }

  // After a cursor query went out: reads until its answer is there or the deadline has
  // passed (then what is already waiting is still read). The answer is taken out of the
  // bytes; what came before or after it stays for the keys.
  bool AwaitReport(Clock::time_point deadline, CursorReport& report) {
    const size_t from = bytes_.size();
    while (!FindCursorReport(bytes_, from, report)) {
      if (Read(MillisecondsUntil(deadline)) <= 0) return false;
    }
    Erase(report.start, report.length);
    record::NoteAnswerArrived();
    return true;
  }

  // Takes a late answer to the cursor query out of the bytes, once it is there whole.
  void DropLateReport() {
    CursorReport report;
    if (!record::AnswerPending() || !FindCursorReport(bytes_, 0, report)) return;
    Erase(report.start, report.length);
    record::NoteAnswerArrived();
  }

 private:
  // Reads what the keyboard has into bytes_, waiting up to timeout_ms (-1 without limit),
  // and notes which bytes piled up unread; see ReadSome for the result.
  int Read(int timeout_ms) {
    const Clock::time_point before = Clock::now();
    bool at_once = false;
    const int n = ReadSome(fd_, timeout_ms, bytes_, at_once);
    // Bytes that were already there when the program looked after a long while (and all
    // before them); a read that waited for them got them as they were typed.
    if (n > 0 && at_once && before - looked_ > std::chrono::milliseconds(kPiledUpMs)) {
      piled_ = bytes_.size();
    }
    looked_ = Clock::now();
    return n;
  }

  int ReadKeys(int timeout_ms) {
    const int n = Read(timeout_ms);
    DropLateReport();
    return n;
  }

  void Erase(size_t start, size_t length) {
    bytes_.erase(start, length);
    if (start < piled_) piled_ -= std::min(length, piled_ - start);
  }

  // Turns queued bytes into events. Bytes that piled up came together, and what followed
  // them came later: they are decoded as they stand, and an ESC among them is the Escape
  // key. When only the start of a longer key is left of the others, waits a moment for its
  // rest and then takes it as it stands.
  void Decode() {
    const bool utf8 = rtl::AnsiIsUtf8();
    std::vector<KeyEvent> events;
    if (piled_ > 0) {
      const size_t n =
          DecodeKeys(std::string_view(bytes_).substr(0, piled_), true, utf8, events, true);
      Erase(0, n);
      piled_ = 0;
    }
    bool settled = false;
    while (!bytes_.empty() && events.empty()) {
      Erase(0, DecodeKeys(bytes_, settled, utf8, events));
      if (bytes_.empty() || !events.empty()) break;
      // What is left is the start of one longer key; the bytes that complete it come later.
      settled = ReadKeys(kSequenceSettleMs) <= 0;
    }
    events_.insert(events_.end(), events.begin(), events.end());
  }

  int fd_ = -1;  // standard input or /dev/tty; -1 without a keyboard
  bool owned_ = false;
  termios found_{};              // its modes at start-up
  std::string bytes_;            // read but not yet decoded
  size_t piled_ = 0;             // how many of bytes_, from the front, piled up unread
  Clock::time_point looked_;     // the last time the keyboard was read or found empty
  std::deque<KeyEvent> events_;  // decoded, not yet handed out
};

// The output terminal: escape sequences, autowrap and the cursor query.
class Output {
 public:
  void Open(const Keyboard& keyboard) {
    is_terminal_ = ::isatty(STDOUT_FILENO) == 1;
    cursor_control_ = is_terminal_ && TerminalKnowsSequences();
    // The answer to a cursor query comes back on the output's terminal: readable when that
    // is the keyboard. When standard input is another terminal, nobody answers there and
    // the position stays unknown.
    answers_ = cursor_control_ && keyboard.Present() && keyboard.IsOutputTerminal();
    report_missing_ = false;
  }

  bool IsTerminal() const { return is_terminal_; }
  bool CursorControl() const { return cursor_control_; }

  int Columns() const {
    winsize size{};
    if (!is_terminal_ || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
  }

  void SetAutowrap(bool on) {
    if (!cursor_control_ || record::AutowrapOff() == !on) return;
    // A job in the background leaves the terminal's settings to the one in front.
    if (!on && !record::IsForeground(STDOUT_FILENO)) return;
    // A stop or signal between the two would restore autowrap and then see it noted off
    // while it is on, or switch it on again before it went off.
    record::Guard block;
    try {
      rtl::StdoutWriteBytes(on ? "\x1b[?7h" : "\x1b[?7l");
      record::NoteAutowrapOff(!on);
    } catch (const rtl::Exception&) {
      // The next text output reports the failure.
    }
  }

  rtl::Text ToColumn(int32_t column) const {
    rtl::Text move = u"\r";
    if (cursor_control_ && column > 1) {
      move += u"\x1b[" + rtl::Utf8ToText(std::to_string(column - 1)) + u"C";
    }
    return move;
  }

  void SetLineEnd(int32_t column) {
    if (!cursor_control_) return;
    if (column <= 0) {
      record::NoteLineEnd({});
      return;
    }
    // ASCII only: the code units are the bytes.
    const rtl::Text move = ToColumn(column);
    record::NoteLineEnd(std::string(move.begin(), move.end()));
  }

  // Sends the query and reads the keyboard until the answer is there.
  bool QueryCursor(Keyboard& keyboard, int32_t& column, int32_t& row) {
    if (!answers_ || report_missing_) return false;
    // The answer must neither echo nor wait for a line end, and reading it from the
    // background would stop the process: only with the program's modes in effect.
    if (!keyboard.Ready()) return false;
    // Outstanding from now on: a signal that ends the program while it waits reads it away.
    record::NoteAnswerPending(kLateReportMs);
    try {
      rtl::StdoutWriteBytes("\x1b[6n");
    } catch (const rtl::Exception&) {
      record::NoteAnswerArrived();
      return false;  // the next text output reports the failure
    }
    CursorReport report;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReportTimeoutMs);
    if (!keyboard.AwaitReport(deadline, report)) {
      report_missing_ = true;  // and the answer stays outstanding
      return false;
    }
    column = report.column;
    row = report.row;
    return true;
  }

  void Write(const std::string& bytes) const {
    if (cursor_control_) rtl::StdoutWriteBytes(bytes);
  }

 private:
  bool is_terminal_ = false;
  bool cursor_control_ = false;  // escape sequences and queries go to the output terminal
  bool answers_ = false;         // the cursor answer can be read from the keyboard
  bool report_missing_ = false;  // a query went unanswered once
};

// The terminal of this run.
struct Terminal {
  KonsoleState snapshot;          // taken at start-up
  bool result_into_pipe = false;  // standard output as found went into a pipe
  Keyboard keyboard;
  Output output;
  std::optional<record::LineReading> line_input;  // while a list is typed on the terminal
};

Terminal& The() {
  static Terminal terminal;
  return terminal;
}

}  // namespace

int WindowColumns() { return The().output.Columns(); }

unsigned ScreenChanges() { return record::ScreenChanges(); }

bool CursorControl() { return The().output.CursorControl(); }

void SetAutowrap(bool on) { The().output.SetAutowrap(on); }

rtl::Text ToColumn(int32_t column) { return The().output.ToColumn(column); }

rtl::Text LineClear() { return The().output.CursorControl() ? u"\x1b[K" : u""; }

rtl::Text ScreenClear() { return The().output.CursorControl() ? u"\x1b[J" : u""; }

void SetLineEnd(int32_t column) { The().output.SetLineEnd(column); }

void NoteStandardOutput() { The().result_into_pipe = IsPipe(STDOUT_FILENO); }

void Startup() {
  Terminal& t = The();
  t.snapshot = KonsoleState();
  KonsoleState& state = t.snapshot;
  state.InputHandle = STDIN_FILENO;
  state.OutputHandle = STDOUT_FILENO;
  state.ErrorHandle = STDERR_FILENO;
  const bool output_is_terminal = ::isatty(STDOUT_FILENO) == 1;

  winsize size{};
  if (output_is_terminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    const auto columns = static_cast<int16_t>(size.ws_col);
    const auto rows = static_cast<int16_t>(size.ws_row);
    state.ConsoleMissing = false;
    state.MaxWindowWidth = state.BufferWidth = state.WindowWidth = columns;
    state.MaxWindowHeight = state.BufferHeight = state.WindowHeight = rows;
    state.WindowLeft = state.WindowTop = 1;
    state.WindowRight = columns;
    state.WindowBottom = rows;
  } else {
    state.ConsoleMissing = true;
  }

  if (!t.result_into_pipe && !IsPipe(STDOUT_FILENO)) t.keyboard.Open(output_is_terminal);
  t.output.Open(t.keyboard);
  // With the output a terminal, also for autowrap and the count of window changes.
  if (t.keyboard.Present() || output_is_terminal) record::InstallHandlers();
  t.keyboard.Apply();
}

const KonsoleState& Snapshot() { return The().snapshot; }

void Shutdown() {
  Terminal& t = The();
  // A late answer may be among the keys read but not decoded yet; one still to come is
  // read away by the restore, with the program's modes still in effect: not echoed, and
  // not left for the next program that reads the terminal.
  t.keyboard.DropLateReport();
  record::Restore();
  t.keyboard.Close();
  record::UninstallHandlers();
}

bool QueryCursor(int32_t& column, int32_t& row) {
  Terminal& t = The();
  return t.output.QueryCursor(t.keyboard, column, row);
}

void MoveCursor(int16_t column, int16_t row) {
  The().output.Write("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void ClearLineFromCursor() { The().output.Write("\x1b[K"); }

bool KeyQueued() { return The().keyboard.Queued(); }

bool ReadKey(KeyEvent& event, bool block) { return The().keyboard.Next(event, block); }

int32_t LineColumns() { return WindowColumns(); }

bool WrapsAtOnce() { return false; }

// A terminal always acts on the control characters it receives; the kernel's output
// post-processing (OPOST) is another matter and stays as the user set it.
void SetOutputProcessing(bool /*processed*/) {}

void SetInputProcessing(bool processed) { The().keyboard.SetSignalKeys(processed); }

void BeginLineInput() { The().line_input.emplace(); }

void EndLineInput() { The().line_input.reset(); }

}  // namespace qv::terminal
