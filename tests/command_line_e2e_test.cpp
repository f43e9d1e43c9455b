// The command-line checks end to end: the built program runs in a fixture directory with
// its standard output in a file and a pseudo-terminal as its controlling terminal, so the
// beep (a BEL on the terminal, never in the output) can be seen apart from the transcript.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/temp_dir.h"

extern char** environ;

namespace {

using testing_support::TempDir;

// Comes from the build as a string literal. The child changes its directory before execve, so a
// relative path would be looked up from the fixture directory.
const char kBinary[] = LAUTDREHER_BINARY;

// Binary mode keeps CR LF as written. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The environment of the program: ours, with a UTF-8 locale whatever the caller has.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // An inherited LC_ALL has to go, or the environment would hold two entries of that name.
    // LANGUAGE stays, since the prefix tested is "LANG=" with the equals sign.
    if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("LC_ALL=C.UTF-8");
  return env;
}

// exit_status stays -1 when no pseudo-terminal could be opened or the program had to be killed, so
// it cannot be mistaken for a real exit code.
struct Outcome {
  std::string output;    // standard output (a file)
  std::string errors;    // standard error (a file)
  std::string terminal;  // what reached the controlling terminal
  int exit_status = -1;
};

// Runs the program once in `directory` and collects what it wrote. `args` excludes the program
// name; the two capture files go to `capture_directory`.
Outcome RunProgram(const std::string& directory, const std::vector<std::string>& args,
                   const std::string& capture_directory) {
  std::vector<std::string> argv_text = {kBinary};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv and envp only point into the strings of argv_text and env_text, so neither vector may
  // change from here until execve. Both are built before the fork, which leaves the child little
  // more than system calls.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out_path = capture_directory + "/stdout";
  const std::string err_path = capture_directory + "/stderr";

  int master = -1;
  int slave = -1;
  struct winsize size = {24, 80, 0, 0};
  // The default Outcome returned here carries -1, so the caller's check of the exit status fails
  // as well.
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A session of its own with the pseudo-terminal as controlling terminal; standard
    // input and output are not the terminal.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The capture files are opened before chdir, so their paths are still resolved from the test's
    // own directory. 126 means the setup failed and 127 below that execve did; _exit keeps the
    // child from running the exit handlers and flushing the stdio buffers it copied from the test.
    if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(master);
    ::close(slave);
    ::close(in);
    ::close(out);
    ::close(err);
    ::execve(kBinary, argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent keeps the slave side open, so the master never reports a hang-up and
  // nothing the program wrote to its terminal is lost when it exits.
  Outcome outcome;
  bool exited = false;
  // Takes what has reached the terminal until it has been quiet for timeout_ms; the wait starts
  // anew after each chunk.
  auto drain = [&](int timeout_ms) {
    pollfd p = {master, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) > 0) {
      char buffer[512];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      outcome.terminal.append(buffer, static_cast<size_t>(n));
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Draining on every turn keeps a full terminal buffer from blocking the program, and its 20 ms
  // wait paces the polling of waitpid.
  while (!exited && std::chrono::steady_clock::now() < deadline) {
    drain(20);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      // A death by signal is reported as a shell does: signal 11 gives 139.
      outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  // Killed and then reaped, so that no process outlives its case and still writes to the fixture.
  if (!exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ADD_FAILURE() << "the program did not end";
  }
  // Picks up what was written between the last drain and the exit; it must come before the master
  // is closed.
  drain(50);
  ::close(master);
  ::close(slave);
  // Read only now that the child has ended, so both files are complete.
  outcome.output = ReadFile(out_path);
  outcome.errors = ReadFile(err_path);
  return outcome;
}

// Everything after the banner (an empty line, three banner lines, an empty line).
std::string AfterBanner(const std::string& output) {
  size_t at = 0;
  for (int line = 0; line < 5; ++line) {
    at = output.find("\r\n", at);
    // With fewer than five line ends the marker goes before the whole output: the comparison then
    // fails and shows what was printed.
    if (at == std::string::npos) return "<no banner>" + output;
    at += 2;
  }
  return output.substr(at);
}

// Kind, inode, size, modification time and content of every entry of the directory tree.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // lstat describes a link itself and not its target, so the dangling link has an entry too.
    struct stat info;
    ::lstat(entry.path().c_str(), &info);
    std::ostringstream facts;
    // The inode reveals a file that was replaced by another with the same content.
    facts << info.st_mode << " " << info.st_ino;
    // A directory's own time and size change when a run adds its result file to it.
    if (!S_ISDIR(info.st_mode)) {
      facts << " " << info.st_size << " " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
    }
    if (S_ISREG(info.st_mode)) facts << " " << ReadFile(entry.path());
    // The key keeps its leading slash, as in "/sub/link.txt"; the test relies on that when it
    // erases the result file.
    entries[entry.path().string().substr(root.size())] = facts.str();
  }
  return entries;
}

const std::string kHelp =
    "Findet in einer Liste alle W\u00f6rter, welche genau zwei unterschiedliche Vokale\r\n"
    "enthalten. Anschlie\u00dfend werden die Vokale vertauscht und das neue Wort wird in\r\n"
    "der Liste gesucht. Alle gefundenen W\u00f6rter werden in die Outdatei gespeichert.\r\n"
    "\r\n"
    "Syntax: lautdreher <Indatei> <Outdatei> [/?|/H]\r\n"
    "\r\n"
    "Indatei     =  Einzulesende Datei mit W\u00f6rtern.\r\n"
    "Outdatei    =  Zu erstellende Datei mit \u00fcbereinstimmenden W\u00f6rtern.\r\n"
    "/? oder /H  =  Zeigt diese Hilfe.\r\n"
    "\r\n"
    "Beispiel: lautdreher words.txt words.out\r\n"
    "\r\n";
// Built from kHelp when the program starts, so it must stay below it: constants of one source file
// are initialised in the order they are defined.
const std::string kWrongCount = kHelp + "Es muss In- und Outdatei angegeben werden!\r\n";
const std::string kSameName = "In- und Outdatei d\u00fcrfen nicht denselben Namen haben!\r\n";

// Each case gets a fresh fixture, runs the program once, and then checks exit status, both
// outputs, beep and directory tree.
TEST(CheckCommandLine, OutcomesOfTheBuiltProgram) {
  struct Case {
    std::vector<std::string> args;  // "@" stands for the fixture directory's path
    std::string transcript;         // after the banner; for a run: its beginning
    bool beep;
    // Null for help and refusals: the transcript must then match in full and the tree must stay as
    // it was.
    const char* created = nullptr;  // the result file a run writes
  };
  // The table also pins the order of the checks. The first of "/?" and "/x" decides; a missing
  // input is reported before equal names, and equal names before an empty input.
  const Case cases[] = {
      {{}, kWrongCount, true},
      {{"in.txt"}, kWrongCount, true},
      {{"in.txt", "out.txt", "more.txt"}, kWrongCount, true},
      {{"/?"}, kHelp, false},
      {{"/H"}, kHelp, false},
      {{"/h"}, kHelp, false},
      {{"/H", "in.txt", "out.txt"}, kHelp, false},
      {{"missing.txt", "missing.txt", "/h"}, kHelp, false},
      {{"/?", "/x"}, kHelp, false},
      {{"/x", "/?"}, kHelp + "Der Parameter \"/X\" existiert nicht!\r\n", true},
      {{"in.txt", "out.txt", "/x"}, kHelp + "Der Parameter \"/X\" existiert nicht!\r\n", true},
      {{"/help"}, kHelp + "Der Parameter \"/Help\" existiert nicht!\r\n", true},
      {{"C:/daten/w.txt", "out.txt"}, kHelp + "Der Parameter \"/Daten\" existiert nicht!\r\n",
       true},
      {{"in.txt/x", "out.txt"}, kHelp + "Der Parameter \"/X\" existiert nicht!\r\n", true},
      {{"missing.txt", "out.txt"}, "Die Indatei \"missing.txt\" existiert nicht!\r\n", true},
      {{"missing.txt", "missing.txt"}, "Die Indatei \"missing.txt\" existiert nicht!\r\n", true},
      {{"dangling.txt", "out.txt"}, "Die Indatei \"dangling.txt\" existiert nicht!\r\n", true},
      {{"sub", "out.txt"}, "Die Indatei \"sub\" existiert nicht!\r\n", true},
      {{"./sub", "out.txt"}, "Die Indatei \"./sub\" existiert nicht!\r\n", true},
      {{"empty.txt", "out.txt"}, "Die Indatei \"empty.txt\" ist leer!\r\n", true},
      {{"empty.txt", "empty.txt"}, kSameName, true},
      {{"in.txt", "in.txt"}, kSameName, true},
      {{"in.txt", "IN.TXT"}, kSameName, true},
      {{"in.txt", "./in.txt"}, kSameName, true},
      {{"./in.txt", "sub/../in.txt"}, kSameName, true},
      {{"in.txt", "sub/../sub/./../in.txt"}, kSameName, true},
      {{"in.txt", "@/in.txt"}, kSameName, true},
      {{"in.txt", "link.txt"}, kSameName, true},
      {{"link.txt", "in.txt"}, kSameName, true},
      {{"in.txt", "hard.txt"}, kSameName, true},
      {{"in.txt", "sub/link.txt"}, kSameName, true},
      {{"one.txt", "out.txt"},
       "Indatei: \"one.txt\"\r\nOutdatei: \"out.txt\"\r\n\r\nLade Indatei \"one.txt\"...OK.",
       false, "out.txt"},
      {{"@/in.txt", "./out.txt"},
       "Indatei: \"@/in.txt\"\r\nOutdatei: \"./out.txt\"\r\n\r\nLade Indatei", false, "out.txt"},
      {{"link.txt", "sub/out.txt"}, "Indatei: \"link.txt\"\r\nOutdatei: \"sub/out.txt\"\r\n",
       false, "sub/out.txt"},
  };
  for (const Case& c : cases) {
    // Kept apart from the fixture, so that the capture files do not show up in the snapshots.
    TempDir capture;
    TempDir dir;
    const std::string& root = dir.path();
    std::string label;
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      args.push_back(a[0] == '@' ? root + a.substr(1) : a);
      label += "'" + a + "' ";
    }
    std::string expected = c.transcript;
    // Each search starts from the front again, so the loop ends only if the root path itself holds
    // no '@'.
    for (size_t at; (at = expected.find('@')) != std::string::npos;) {
      expected.replace(at, 1, root);
    }
    dir.Write("in.txt", "Rabe\r\nReba\r\n");
    dir.Write("one.txt", "x");
    dir.Write("empty.txt", "");
    // "sub" has to exist before the link inside it is made. A failed ASSERT ends the whole test,
    // not just this case.
    ASSERT_EQ(0, ::mkdir((dir / "sub").c_str(), 0777));
    ASSERT_EQ(0, ::symlink("in.txt", (dir / "link.txt").c_str()));
    // A relative link target counts from the link's own directory, so this one leads to the in.txt
    // in the root.
    ASSERT_EQ(0, ::symlink("../in.txt", (dir / "sub/link.txt").c_str()));
    ASSERT_EQ(0, ::symlink("nowhere.txt", (dir / "dangling.txt").c_str()));
    ASSERT_EQ(0, ::link((dir / "in.txt").c_str(), (dir / "hard.txt").c_str()));
    // Taken once the fixture is complete, so any later difference comes from the run.
    const auto before = Snapshot(root);

    const Outcome outcome = RunProgram(root, args, capture.path());

    // Refusals are expected to end with 0 as well; only transcript and beep tell them from a
    // success.
    EXPECT_EQ(0, outcome.exit_status) << label;
    EXPECT_EQ("", outcome.errors) << label;
    const std::string transcript = AfterBanner(outcome.output);
    if (c.created) {
      // Only the beginning is compared, since a run goes on printing. A transcript that is too
      // short fails here too.
      EXPECT_EQ(expected, transcript.substr(0, expected.size())) << label;
    } else {
      EXPECT_EQ(expected, transcript) << label;
    }
    EXPECT_EQ(c.beep, outcome.terminal.find('\a') != std::string::npos) << label;
    EXPECT_EQ(std::string::npos, outcome.output.find('\a')) << label;
    auto after = Snapshot(root);
    if (c.created) {
      // erase returns 1 only if the result file was there. With it removed, the rest must equal
      // the snapshot from before the run.
      EXPECT_EQ(1u, after.erase(std::string("/") + c.created)) << label << "made no result";
    }
    EXPECT_EQ(before, after) << label << "changed the fixture files";
  }
}

}  // namespace
