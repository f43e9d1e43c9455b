// A tmux server of a test's own, to run the built program on a real terminal, type keys
// into it and read what the terminal shows.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace e2e {

inline std::string Lines(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// A tmux server of the test's own (its socket in a private folder) with one window of 80 x `rows`
// and no status line, running `command` in `folder`; the window stays after the command ended.
class TmuxWindow {
 public:
  TmuxWindow(const std::string& folder, const std::string& command, int rows) : folder_(folder) {
    config_.Write("tmux.conf", "set -g status off\nset -g remain-on-exit on\n");
    // The shell notes the exit status in a file once the program has ended.
    const std::string script =
        "cd " + ShellQuote(folder) + " && " + command + "; echo $? > exit-status";
    Tmux("new-session -d -s help -x 80 -y " + std::to_string(rows) + " " + ShellQuote(script));
  }
  ~TmuxWindow() { Tmux("kill-server"); }

  // The visible rows, trailing blanks and empty rows at the bottom removed.
  std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    std::istringstream lines(Tmux("capture-pane -p -t help"));
    for (std::string line; std::getline(lines, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      rows.push_back(line);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  void SendKey(const std::string& key) { Tmux("send-keys -t help " + key); }
  // The program's exit status once it has ended; empty while it runs.
  std::string ExitStatus() {
    std::ifstream in(folder_ + "/exit-status", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Waits up to five seconds for the program's end and gives the screen after it. The
  // exit status file can come before tmux has drawn the program's last output; tmux's note
  // that the pane's shell ended comes after everything the pane wrote.
  std::vector<std::string> WaitForExit() {
    return WaitFor([&](const std::vector<std::string>& screen) {
      return !ExitStatus().empty() && Lines(screen).find("Pane is dead") != std::string::npos;
    });
  }

  // Waits up to five seconds for `done`; gives the last screen.
  template <typename Predicate>
  std::vector<std::string> WaitFor(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> screen = Screen();
    while (!done(screen) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      screen = Screen();
    }
    return screen;
  }

 private:
  std::string Tmux(const std::string& args) {
    const std::string command = "LC_ALL=C.UTF-8 tmux -u -S " + ShellQuote(config_.File("socket")) +
                                " -f " + ShellQuote(config_.File("tmux.conf")) + " " + args;
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
      }
      ::pclose(pipe);
    }
    return output;
  }

  std::string folder_;
  TempDir config_;  // the configuration and the server's socket
};

}  // namespace e2e
