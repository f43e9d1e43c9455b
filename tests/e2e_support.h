// Runs the built lautdreher binary as a user would: arguments, a working folder, standard
// output redirected to a file (or closed, or a special file), and optionally a
// pseudo-terminal as controlling terminal so that the beep can be observed.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct RunOptions {
  std::vector<std::string> args;
  std::string cwd;                     // empty: the current folder
  std::string stdout_path;             // empty: a capture file; else opened for writing
  bool close_stdout = false;           // run with descriptor 1 closed
  bool controlling_terminal = true;    // give the child a pty as /dev/tty (beep observed)
  std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
  std::string stdin_text;              // fed through a pipe
};

struct RunResult {
  int exit_status = -1;    // exit code, or 128 + signal
  std::string out;         // what went to standard output (when captured)
  std::string err;         // standard error
  int beeps = 0;           // BEL bytes the child wrote to its terminal
};

// The path of the binary under test (set by the build).
std::string BinaryPath();

RunResult Run(const RunOptions& options);

// A fresh temporary folder, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// The standard output after the banner (blank line, three banner lines, blank line).
std::string AfterBanner(const std::string& out);

}  // namespace e2e
