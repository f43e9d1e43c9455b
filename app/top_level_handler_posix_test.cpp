// The top-level handler, run in a child process whose standard output is a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/top_level_handler.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/text/exceptions.h"

namespace lautdreher {
namespace {

struct HandlerOutcome {
  int status = -1;
  std::string out;
};

// Runs the top-level handler around `body` in a child whose standard output is a file.
HandlerOutcome RunHandler(int (*body)()) {
  char path[] = "/tmp/lautdreher-handler.XXXXXX";
  const int fd = ::mkstemp(path);
  HandlerOutcome outcome;
  if (fd < 0) return outcome;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fd, 1);
    const int status = HandleErrors(body);
    ::_exit(rtl::StdoutFinish().Failed() ? 1 : status);
  }
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  outcome.out = text.str();
  ::close(fd);
  std::remove(path);
  return outcome;
}

// Every error of the standard library reaches the handler, reported as the family is.
// A reported error is a failed run (status 1); without an error the body's status stands.
TEST(TopLevelHandler, ReportsFamilyAndStandardErrorsWithStatusOne) {
  struct Case {
    int (*body)();
    const char* out;
    int status = 1;
  } cases[] = {
      {[]() -> int { throw rtl::EInOutError(rtl::IoResult::kAccessDenied); },
       "\r\nEInOutError: Dateizugriff verweigert\r\n"},
      {[]() -> int { throw std::bad_alloc(); }, "\r\nEOutOfMemory: Zu wenig Arbeitsspeicher\r\n"},
      {[]() -> int { throw std::out_of_range("Index 7 au\u00dferhalb"); },
       "\r\nstd::out_of_range: Index 7 au\u00dferhalb\r\n"},
      {[]() -> int { throw std::length_error("zu lang"); }, "\r\nstd::length_error: zu lang\r\n"},
      {[]() -> int { throw std::runtime_error("kaputt"); }, "\r\nstd::runtime_error: kaputt\r\n"},
      {[]() -> int { throw std::system_error(std::make_error_code(std::errc::io_error), "lesen"); },
       "\r\nstd::system_error: lesen: Input/output error\r\n"},
      {[]() -> int {
         return static_cast<int>(std::filesystem::file_size("/nonexistent/lautdreher"));
       },
       nullptr},  // std::filesystem::filesystem_error, message from the library
      {[]() -> int { return 0; }, "", 0},
      {[]() -> int { return 130; }, "", 130},
  };
  for (const Case& c : cases) {
    const HandlerOutcome outcome = RunHandler(c.body);
    EXPECT_EQ(c.status, outcome.status) << outcome.out;
    if (c.out != nullptr) {
      EXPECT_EQ(c.out, outcome.out);
    } else {
      EXPECT_EQ(0u, outcome.out.find("\r\nstd::filesystem::filesystem_error: ")) << outcome.out;
    }
  }
}

}  // namespace
}  // namespace lautdreher
