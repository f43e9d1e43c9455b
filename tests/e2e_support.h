// Runs the built lautdreher binary as a user would: arguments, a working folder, standard
// output redirected to a file (or closed, or a special file), and optionally a
// pseudo-terminal as controlling terminal so that the beep can be observed.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace e2e {

struct RunOptions {
  std::vector<std::string> args;
  std::string cwd;            // empty: the current folder
  std::string stdout_path;    // empty: a capture file; else opened for writing
  bool close_stdout = false;  // run with descriptor 1 closed
  // Standard output is a pseudo-terminal whose other side has been closed, as after a
  // terminal window went away: every write to it fails with EIO.
  bool hung_up_stdout = false;
  bool controlling_terminal = true;  // give the child a pty as /dev/tty (beep observed)
  std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
  std::string stdin_text;  // fed through a pipe
  std::string stdin_path;  // when set: standard input is this file instead
  // Standard input and output are the pseudo-terminal itself (a console run); what the
  // program shows there lands in RunResult::terminal. Implies controlling_terminal.
  bool terminal_stdio = false;
  // Standard output is a pipe: to this command's standard input (its output lands in
  // RunResult::reader_out), or, when empty and broken_pipe is set, a pipe without reader.
  std::vector<std::string> stdout_reader;
  bool broken_pipe = false;
  bool ignore_sigpipe = false;       // the child starts with SIGPIPE ignored (else default)
  int pipe_size = 0;                 // F_SETPIPE_SZ of that pipe when > 0
  uint64_t address_space_limit = 0;  // RLIMIT_AS of the child when > 0 (ulimit -v)
  uint64_t file_size_limit = 0;      // RLIMIT_FSIZE of the child when > 0 (ulimit -f)
  // Sends `signal` once `signal_after` appears in what the program shows (the terminal
  // when terminal_stdio, else its captured standard output).
  std::string signal_after;
  int signal_delay_ms = 0;  // and this long after it appeared
  int signal = SIGTERM;
  int timeout_seconds = 120;  // the child is killed after this (timed_out)
};

struct RunResult {
  int exit_status = -1;    // exit code, or 128 + signal
  std::string out;         // what went to standard output (when captured)
  std::string err;         // standard error
  int beeps = 0;           // BEL bytes the child wrote to its terminal
  std::string terminal;    // everything written to the pseudo-terminal
  std::string reader_out;  // what the stdout_reader command wrote
  bool timed_out = false;  // the child had to be killed
  bool signal_sent = false;
  // With terminal_stdio: whether the terminal had echo and canonical input back on after
  // the program ended (the state it was started in).
  bool terminal_restored = false;
};

// True when the binary under test carries AddressSanitizer (it reserves address space
// far beyond any RLIMIT_AS a test can set).
bool UnderAddressSanitizer();

// The path of the binary under test (set by the build).
std::string BinaryPath();

// A copy of the binary under test that every user can reach and run: the build folder may
// lie where another user cannot enter (a clone in root's home). Made on first use in a
// folder of its own, removed when the test process ends.
std::string BinaryForAnotherUser();

// `text` as one word of a shell command line, whatever characters it holds.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

RunResult Run(const RunOptions& options);

// A fresh temporary folder, removed with its contents when the object goes.
class TempDir : public testing_support::TempDir {
 public:
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
};

// The standard output after the banner (blank line, three banner lines, blank line).
std::string AfterBanner(const std::string& out);

// The names in the folder: a temporary file left behind shows.
std::set<std::string> Entries(const std::string& folder);

// The process of the binary under test (also when started by another program, such as
// strace) whose working folder is `folder`, or 0.
pid_t ProgramIn(const std::string& folder);

// True while the program running in `folder` writes a new result for `name` there: it
// holds an unnamed file of that folder open (the kernel shows it as "<folder>/#<inode>
// (deleted)"), or a temporary file ".<name>.XXXXXX" shows in the folder.
bool SaveUnderWay(const std::string& folder, const std::string& name);
// The same for the program `pid` found before: no look through every process, so that a
// watcher can look every millisecond on a busy machine.
bool SaveUnderWay(pid_t pid, const std::string& folder, const std::string& name);

// True while the main thread of process `pid` is inside (or held at the entry of) the
// system call `number` (SYS_fsync, say), as /proc/<pid>/syscall shows it.
bool InSystemCall(pid_t pid, long number);

}  // namespace e2e
