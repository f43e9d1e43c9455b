#include "tests/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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

RunResult Run(const RunOptions& options) {
  TempDir capture;
  const std::string out_path =
      options.stdout_path.empty() ? capture.File("stdout") : options.stdout_path;
  const std::string err_path = capture.File("stderr");

  int master = -1;
  std::string slave_name;
  if (options.controlling_terminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    slave_name = ::ptsname(master);
  }
  int stdin_pipe[2];
  if (::pipe(stdin_pipe) != 0) throw std::runtime_error("pipe");

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::setsid();
    if (options.controlling_terminal) {
      const int slave = ::open(slave_name.c_str(), O_RDWR);
      if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
      ::close(slave);
      ::close(master);
    }
    ::dup2(stdin_pipe[0], 0);
    ::close(stdin_pipe[0]);
    ::close(stdin_pipe[1]);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    ::close(err);
    if (options.close_stdout) {
      ::close(1);
    } else {
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(125);
      ::dup2(out, 1);
      if (out != 1) ::close(out);
    }
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(124);
    std::vector<char*> argv;
    std::string binary = BinaryPath();
    argv.push_back(binary.data());
    std::vector<std::string> args = options.args;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = options.env;
    env.push_back("PATH=/usr/bin:/bin");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ::close(stdin_pipe[0]);
  if (!options.stdin_text.empty()) {
    const ssize_t ignored =
        ::write(stdin_pipe[1], options.stdin_text.data(), options.stdin_text.size());
    (void)ignored;
  }
  ::close(stdin_pipe[1]);

  std::string terminal;
  int status = 0;
  for (;;) {
    if (master >= 0) DrainPty(master, terminal);
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    ::usleep(2000);
  }
  RunResult result;
  if (master >= 0) {
    DrainPty(master, terminal);
    ::close(master);
  }
  for (char c : terminal) result.beeps += c == '\a';
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!options.close_stdout && options.stdout_path.empty()) result.out = ReadAll(out_path);
  result.err = ReadAll(err_path);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lautdreher-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::Read(const std::string& name) const { return ReadAll(File(name)); }

bool TempDir::Exists(const std::string& name) const {
  struct stat info;
  return ::lstat(File(name).c_str(), &info) == 0;
}

std::string AfterBanner(const std::string& out) {
  size_t pos = 0;
  for (int line = 0; line < 5; ++line) {
    const size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) return "<no banner>" + out;
    pos = end + 2;
  }
  return out.substr(pos);
}

}  // namespace e2e
