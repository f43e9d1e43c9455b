// Drives the console module step by step for the terminal tests. Each argument is one
// step; results are written as lines through the module itself:
//   text=T  line=T       WriteText / WriteLine of T
//   cursor               "cursor=<column>,<row>"
//   metrics              "missing=<0|1> width=<columns> height=<rows>"
//   pending              "pending=<0|1>"
//   escape               "escape=<0|1>"
//   wait                 "key=U+XXXX" (WaitForKey)
//   touch=F  until=F     create file F / wait until file F exists (test handshakes)
//   sleep=MS             pause for MS milliseconds
//   polls=MS             EscapePressed every millisecond for MS milliseconds, as the search
//                        polls it: "escape=<0|1>", 1 as soon as one found an Escape
//   signal=N             raises signal N (a fault, or a terminating signal)
//   working=MS           a status line "Suche Wörter...0,00%" whose mark turns for MS
//                        milliseconds and that is then left open, as an error leaves it
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "lib/qv_konsole.h"
#include "lib/status_line.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/process/system.h"
#include "rtl/text/format_settings.h"

namespace {

std::string Hex(char16_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

void Report(const std::string& line) { qv::WriteLine(rtl::Utf8ToText(line)); }

void Step(const std::string& step) {
  const size_t equals = step.find('=');
  const std::string name = step.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : step.substr(equals + 1);
  if (name == "text") {
    qv::WriteText(rtl::Utf8ToText(value));
  } else if (name == "line") {
    qv::WriteLine(rtl::Utf8ToText(value));
  } else if (name == "cursor") {
    int32_t column = 0;
    int32_t row = 0;
    qv::CursorPosition(column, row);
    Report("cursor=" + std::to_string(column) + "," + std::to_string(row));
  } else if (name == "metrics") {
    Report("missing=" + std::to_string(qv::ConsoleMissing()) +
           " width=" + std::to_string(qv::Konsole().WindowWidth) +
           " height=" + std::to_string(qv::WindowHeight()));
  } else if (name == "pending") {
    Report("pending=" + std::to_string(qv::InputPending()));
  } else if (name == "escape") {
    Report("escape=" + std::to_string(qv::EscapePressed()));
  } else if (name == "wait") {
    Report("key=" + Hex(qv::WaitForKey()));
  } else if (name == "touch") {
    std::ofstream(value).put('\n');
  } else if (name == "sleep") {
    ::usleep(static_cast<useconds_t>(std::stoul(value)) * 1000);
  } else if (name == "polls") {
    bool found = false;
    for (unsigned long k = std::stoul(value); k > 0 && !found; --k) {
      found = qv::EscapePressed();
      ::usleep(1000);
    }
    Report("escape=" + std::to_string(found));
  } else if (name == "signal") {
    std::raise(std::stoi(value));
  } else if (name == "working") {
    qv::StatusLine line;
    line.Begin(u"Suche W\u00F6rter...", u"0,00%");
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoul(value));
    while (std::chrono::steady_clock::now() < until) {
      line.Working();
      ::usleep(1000);
    }
  } else if (name == "until") {
    struct stat st;
    while (::stat(value.c_str(), &st) != 0) ::usleep(20000);
  } else {
    Report("unknown step " + step);
  }
}

}  // namespace

int main(int argc, char** argv) {
  rtl::SystemStart(argc, argv);
  rtl::InitFormatSettings();
  qv::KonsoleStartup();
  for (int k = 1; k < argc; ++k) Step(argv[k]);
  qv::KonsoleShutdown();
  rtl::StdoutFinish();
  return 0;
}
