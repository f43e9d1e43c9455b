// Process start-up on Linux (the program's own path comes from /proc/self/exe).
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <string>

#include "rtl/process/system.h"
#include "rtl/text/codepage.h"
#include "rtl/text/collation.h"
#include "rtl/threads/signals_posix.h"

namespace rtl {
namespace {

std::vector<Text>& Arguments() {
  static std::vector<Text> arguments;
  return arguments;
}

std::string& Argv0() {
  static std::string argv0;
  return argv0;
}

Text AfterLastSlash(const std::string& path) {
  return DecodeAnsi(path.substr(path.find_last_of('/') + 1));
}

}  // namespace

void SystemStart(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  InitAnsiCodePage();
  InitCollation();
  // Before the program sets any disposition of its own: what the caller ignores stays so.
  signals::NoteStartupDispositions();
  signals::IgnoreWriteSignals();
  Argv0() = argc > 0 && argv[0] ? argv[0] : "";
  Arguments().clear();
  for (int k = 1; k < argc; ++k) Arguments().push_back(DecodeFileName(argv[k]));
}

const std::vector<Text>& CommandLineArguments() { return Arguments(); }

Text ProgramFileName() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) return AfterLastSlash(std::string(path, static_cast<size_t>(n)));
  return AfterLastSlash(Argv0());
}

void MessageBeep() {
  // O_NOCTTY: a process without a terminal must not acquire one by beeping.
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  // A job in the background whose terminal says `stty tostop` would be stopped by SIGTTOU
  // at this write and never finish: there the user asked background jobs to keep silent,
  // so the beep is left out. Blocking SIGTTOU instead would ring anyway, against that wish.
  termios modes{};
  const pid_t foreground = ::tcgetpgrp(fd);
  if (foreground >= 0 && foreground != ::getpgrp() && ::tcgetattr(fd, &modes) == 0 &&
      (modes.c_lflag & TOSTOP) != 0) {
    ::close(fd);
    return;
  }
  const ssize_t ignored = ::write(fd, "\a", 1);
  (void)ignored;
  ::close(fd);
}

// There is no process error mode here: nothing to switch.
uint32_t SetErrorMode(uint32_t /*mode*/) { return 0; }

}  // namespace rtl
