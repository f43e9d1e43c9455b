/*
 * Starts the program under test in a forked child, arranges its streams, terminal and limits, and
 * gathers what it leaves behind. Run opens pipes and pseudo-terminals before forking, because
 * parent and children share them by inheritance; each side then closes the ends it doesn't use, so
 * that end of file arrives. A polling loop drains the terminal, sends the requested signal and
 * enforces the timeout until the child is reaped, after which the capture files are read. The
 * remaining helpers inspect folders and /proc, so a test can catch the program in the middle of a
 * save.
 */
#include "tests/e2e_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// CR LF as written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes only what is already there: the zero poll timeout ends the loop instead of waiting. Run
// calls this on each pass, so a child that writes much doesn't stall on a full terminal buffer.
void DrainPty(int master, std::string& into) {
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    into.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

std::string BinaryPath() { return LAUTDREHER_BINARY; }

std::string BinaryForAnotherUser() {
  // Built on the first call and destroyed at process exit, which is when the folder goes. `dir`
  // must stay declared before `path`, whose initializer uses it. If the constructor throws, the
  // next call tries again.
  static const struct Copy {
    testing_support::TempDir dir;
    std::string path = dir.File("lautdreher");
    Copy() {
      std::filesystem::copy_file(BinaryPath(), path);
      if (::chmod(dir.path().c_str(), 0755) != 0 || ::chmod(path.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make the copy of the binary reachable");
      }
    }
  } copy;
  return copy.path;
}

namespace {

// The sanitizer settings of the test run reach the child too, so that the test command
// decides how findings are reported.
void PassSanitizerOptions(std::vector<std::string>& env) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
}

bool SanitizerReport(const std::string& err) {
  for (const char* mark :
       {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", ": runtime error: "}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}

// The vectors are taken by value because exec wants writable char pointers; these point into the
// strings, which must not change after being collected. Exec returns only on failure. _exit then
// skips the exit handlers and buffered output inherited from the test process.
[[noreturn]] void ExecOrExit(std::vector<std::string> args, std::vector<std::string> env,
                             bool search_path) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (search_path) {
    ::execvpe(argv[0], argv.data(), envp.data());
  } else {
    ::execve(argv[0], argv.data(), envp.data());
  }
  _exit(127);
}

// The nanosecond part may be negative and still sum correctly: from 1.9 s to 2.1 s gives 1 +
// (-0.8) = 0.2.
double Seconds(const timespec& since) {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - since.tv_sec) +
         static_cast<double>(now.tv_nsec - since.tv_nsec) / 1e9;
}

}  // namespace

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  // Decided by how this source was compiled, so it speaks for the binary only when both are built
  // with the same sanitizer flags.
  return true;
#else
  return false;
#endif
}

RunResult Run(const RunOptions& options) {
  TempDir capture;
  const std::string out_path =
      options.stdout_path.empty() ? capture.File("stdout") : options.stdout_path;
  const std::string err_path = capture.File("stderr");
  const std::string reader_path = capture.File("reader");
  const bool with_pty = options.controlling_terminal || options.terminal_stdio;
  const bool stdout_pipe = !options.stdout_reader.empty() || options.broken_pipe;

  int master = -1;
  int parent_slave = -1;
  std::string slave_name;
  if (with_pty) {
    // O_NOCTTY keeps the test process from taking the terminal as its own; the child is to claim
    // it.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    slave_name = ::ptsname(master);
    // Kept open here to read the terminal's modes after the program has gone.
    parent_slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ::ioctl(master, TIOCSWINSZ, &size);
  }
  int hung_up_slave = -1;
  if (options.hung_up_stdout) {
    // The slave can be opened only while its master exists, so the master is closed afterwards,
    // which leaves the slave hung up.
    const int other_side = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (other_side < 0 || ::grantpt(other_side) != 0 || ::unlockpt(other_side) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    hung_up_slave = ::open(::ptsname(other_side), O_RDWR | O_NOCTTY);
    ::close(other_side);
    if (hung_up_slave < 0) throw std::runtime_error("no pseudo-terminal");
  }
  int stdin_pipe[2];
  if (::pipe(stdin_pipe) != 0) throw std::runtime_error("pipe");
  int out_pipe[2] = {-1, -1};
  pid_t reader = -1;
  if (stdout_pipe) {
    if (::pipe(out_pipe) != 0) throw std::runtime_error("pipe");
    if (options.pipe_size > 0) ::fcntl(out_pipe[1], F_SETPIPE_SZ, options.pipe_size);
    if (!options.stdout_reader.empty()) {
      reader = ::fork();
      if (reader < 0) throw std::runtime_error("fork");
      // The reader must drop its copy of the write end, or it would wait for an end of file that
      // it holds back itself.
      if (reader == 0) {
        ::dup2(out_pipe[0], 0);
        const int out = ::open(reader_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::close(out);
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        // The program's standard input must end when the test has written it.
        ::close(stdin_pipe[0]);
        ::close(stdin_pipe[1]);
        ExecOrExit(options.stdout_reader, {"PATH=/usr/bin:/bin", "LC_ALL=C"}, true);
      }
    }
    // Without a reader the read end goes now: every write to the pipe fails with EPIPE.
    ::close(out_pipe[0]);
  }

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  // setsid leaves the child without a controlling terminal, which claiming one requires. An
  // ignored SIGPIPE survives exec, hence the explicit reset. Setup failures have their own
  // statuses: 122 input file, 123 limits, 124 folder, 125 output file, 126 terminal, 127 exec.
  if (pid == 0) {
    ::setsid();
    ::signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    int slave = -1;
    if (with_pty) {
      slave = ::open(slave_name.c_str(), O_RDWR);
      if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
      ::close(master);
      ::close(parent_slave);
    }
    if (options.terminal_stdio) {
      ::dup2(slave, 0);
    } else if (!options.stdin_path.empty()) {
      const int in = ::open(options.stdin_path.c_str(), O_RDONLY);
      if (in < 0) _exit(122);
      ::dup2(in, 0);
      // If open returned 0 itself, dup2 changed nothing, and closing would take standard input
      // away.
      if (in != 0) ::close(in);
    } else {
      ::dup2(stdin_pipe[0], 0);
    }
    ::close(stdin_pipe[0]);
    ::close(stdin_pipe[1]);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    ::close(err);
    // The first matching option wins, so close_stdout overrides every other choice of output.
    if (options.close_stdout) {
      ::close(1);
    } else if (options.hung_up_stdout) {
      ::dup2(hung_up_slave, 1);
      ::close(hung_up_slave);
    } else if (options.terminal_stdio) {
      ::dup2(slave, 1);
    } else if (stdout_pipe) {
      ::dup2(out_pipe[1], 1);
      ::close(out_pipe[1]);
    } else {
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(125);
      ::dup2(out, 1);
      if (out != 1) ::close(out);
    }
    // The session keeps its controlling terminal without this descriptor, so /dev/tty still opens.
    if (slave > 2) ::close(slave);
    // Comes after the opens: relative stdin_path and stdout_path start from the test's folder, not
    // from cwd.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(124);
    if (options.address_space_limit > 0) {
      const rlimit limit{options.address_space_limit, options.address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(123);
    }
    if (options.file_size_limit > 0) {
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(123);
    }
    std::vector<std::string> args = {BinaryPath()};
    args.insert(args.end(), options.args.begin(), options.args.end());
    // The child gets this list instead of the test's environment; only PATH and the sanitizer
    // settings are added.
    std::vector<std::string> env = options.env;
    env.push_back("PATH=/usr/bin:/bin");
    PassSanitizerOptions(env);
    ExecOrExit(args, env, false);
  }
  ::close(stdin_pipe[0]);
  // While the parent held this end, the reader would see no end of file after the program's exit.
  if (stdout_pipe) ::close(out_pipe[1]);
  if (hung_up_slave >= 0) ::close(hung_up_slave);
  // Blocks when the text exceeds the pipe's room until the program reads; the timeout clock starts
  // only afterwards.
  if (!options.stdin_text.empty()) {
    const ssize_t ignored =
        ::write(stdin_pipe[1], options.stdin_text.data(), options.stdin_text.size());
    (void)ignored;
  }
  ::close(stdin_pipe[1]);

  RunResult result;
  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  int status = 0;
  std::optional<double> seen_at;  // when signal_after appeared
  for (;;) {
    if (master >= 0) DrainPty(master, result.terminal);
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (!options.signal_after.empty() && !result.signal_sent) {
      if (!seen_at) {
        const std::string shown = options.terminal_stdio ? result.terminal : ReadAll(out_path);
        if (shown.find(options.signal_after) != std::string::npos) seen_at = Seconds(start);
      }
      // The delay counts from the pass that noticed the text: seen at 1.2 s with 500 ms, the
      // signal goes on the first pass at or after 1.7 s.
      if (seen_at && Seconds(start) - *seen_at >= options.signal_delay_ms / 1000.0) {
        ::kill(pid, options.signal);
        result.signal_sent = true;
      }
    }
    // The loop goes on after the kill, so that waitpid reaps the child; its status then reads 128
    // + 9 = 137.
    if (!result.timed_out && Seconds(start) > options.timeout_seconds) {
      ::kill(pid, SIGKILL);
      result.timed_out = true;
    }
    ::usleep(2000);
  }
  if (master >= 0) {
    // Collects output written between the last drain and the exit.
    DrainPty(master, result.terminal);
    termios modes{};
    result.terminal_restored = ::tcgetattr(parent_slave, &modes) == 0 &&
                               (modes.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON);
    ::close(parent_slave);
    ::close(master);
  }
  if (reader > 0) {
    int reader_status = 0;
    while (::waitpid(reader, &reader_status, WNOHANG) == 0) {
      // The reader gets ten seconds beyond the program's limit, 130 by default, counted from the
      // same start.
      if (Seconds(start) > options.timeout_seconds + 10) ::kill(reader, SIGKILL);
      ::usleep(2000);
    }
    result.reader_out = ReadAll(reader_path);
  }
  for (char c : result.terminal) result.beeps += c == '\a';
  // SIGTERM (15) gives 143, which a plain exit with code 143 would also give.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!options.close_stdout && !options.terminal_stdio && !stdout_pipe &&
      options.stdout_path.empty()) {
    result.out = ReadAll(out_path);
  }
  result.err = ReadAll(err_path);
  if (SanitizerReport(result.err))
    ADD_FAILURE() << "sanitizer report of the binary:\n" << result.err;
  return result;
}

std::string TempDir::Read(const std::string& name) const { return ReadAll(File(name)); }

// lstat doesn't follow links, so a dangling symbolic link counts as existing.
bool TempDir::Exists(const std::string& name) const {
  struct stat info;
  return ::lstat(File(name).c_str(), &info) == 0;
}

// Skips five CR LF line ends. With fewer, the marker in front makes a comparison with the expected
// text fail visibly.
std::string AfterBanner(const std::string& out) {
  size_t pos = 0;
  for (int line = 0; line < 5; ++line) {
    const size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) return "<no banner>" + out;
    pos = end + 2;
  }
  return out.substr(pos);
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// `folder` must be spelled as the kernel shows it, absolute and with links resolved. Processes
// that have gone or may not be inspected give an empty link and are passed over. A copy from
// BinaryForAnotherUser has another exe path and isn't found.
pid_t ProgramIn(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::filesystem::read_symlink(entry.path() / "cwd", ignored) != folder) continue;
    if (std::filesystem::read_symlink(entry.path() / "exe", ignored) !=
        std::filesystem::canonical(BinaryPath(), ignored)) {
      continue;
    }
    return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

bool SaveUnderWay(const std::string& folder, const std::string& name) {
  return SaveUnderWay(ProgramIn(folder), folder, name);
}

bool SaveUnderWay(pid_t pid, const std::string& folder, const std::string& name) {
  if (pid == 0) return false;
  for (const std::string& entry : Entries(folder)) {
    // rfind from position 0 is a prefix test: for "w.out", the entry ".w.out.aB3xYz" matches.
    if (entry.rfind("." + name + ".", 0) == 0) return true;
  }
  std::error_code ignored;
  const std::string unnamed = folder + "/#";
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    // An unnamed file carries no result name, so any such file of this folder held open by `pid`
    // counts, for example "/tmp/t/#1234 (deleted)".
    if (target.rfind(unnamed, 0) == 0 && target.ends_with(" (deleted)")) return true;
  }
  return false;
}

bool InSystemCall(pid_t pid, long number) {
  if (pid == 0) return false;
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long current = -1;
  // The first field is the call's number. For a process that isn't blocked the kernel writes
  // "running", which doesn't parse as a number and so gives false, as does a process that has
  // gone.
  return static_cast<bool>(file >> current) && current == number;
}

}  // namespace e2e
