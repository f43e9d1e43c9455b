// The command-line checks end to end: the built program runs in a fixture folder with its
// standard output in a file and a pseudo-terminal as its controlling terminal, so the beep
// (a BEL on the terminal, never in the output) is seen apart from the transcript.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::AfterBanner;
using e2e::TempDir;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Kind, inode, size, modification time and content of every entry of the directory tree.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info;
    ::lstat(entry.path().c_str(), &info);
    std::ostringstream facts;
    facts << info.st_mode << " " << info.st_ino;
    // A directory's own time and size change when a run adds its result file to it.
    if (!S_ISDIR(info.st_mode)) {
      facts << " " << info.st_size << " " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
    }
    if (S_ISREG(info.st_mode)) facts << " " << ReadFile(entry.path());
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
    "/A          =  Findet alle Paare (vollst\u00e4ndige Suche).\r\n"
    "\r\n"
    "Beispiel: lautdreher words.txt words.out\r\n"
    "\r\n";
const std::string kWrongCount = kHelp + "Es muss In- und Outdatei angegeben werden!\r\n";
const std::string kSameName = "In- und Outdatei d\u00fcrfen nicht denselben Namen haben!\r\n";

TEST(CheckCommandLine, OutcomesOfTheBuiltProgram) {
  struct Case {
    std::vector<std::string> args;  // "@" stands for the fixture directory's path
    std::string transcript;         // after the banner; for a run: its beginning
    bool beep;
    const char* created = nullptr;  // the result file a run writes
    std::string input = "";         // standard input (a pipe)
  };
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
      // A slash after the first character makes one file name, never a glued switch.
      {{"C:/daten/w.txt", "out.txt"}, "Die Indatei \"C:/daten/w.txt\" existiert nicht!\r\n", true},
      {{"in.txt/x", "out.txt"}, "Die Indatei \"in.txt/x\" existiert nicht!\r\n", true},
      // /A chooses the complete search; the file arguments are then checked as without it.
      {{"/A"}, kWrongCount, true},
      {{"/A", "in.txt"}, kWrongCount, true},
      {{"/a", "in.txt", "out.txt", "more.txt"}, kWrongCount, true},
      {{"/?", "/A"}, kHelp, false},
      {{"/A", "missing.txt", "out.txt"}, "Die Indatei \"missing.txt\" existiert nicht!\r\n", true},
      {{"/A", "in.txt", "IN.TXT"}, kSameName, true},
      {{"/A", "empty.txt", "out.txt"}, "Die Indatei \"empty.txt\" ist leer!\r\n", true},
      {{"/A", "in.txt", "out.txt"},
       "Indatei: \"in.txt\"\r\nOutdatei: \"out.txt\"\r\n\r\nLade Indatei \"in.txt\"...OK.",
       false,
       "out.txt"},
      {{"in.txt", "out.txt", "/a"}, "Indatei: \"in.txt\"\r\n", false, "out.txt"},
      // Only the first switch counts.
      {{"/A", "/?", "in.txt", "out.txt"}, "Indatei: \"in.txt\"\r\n", false, "out.txt"},
      {{"/A", "/x", "in.txt", "out.txt"}, "Indatei: \"in.txt\"\r\n", false, "out.txt"},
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
       false,
       "out.txt"},
      {{"@/in.txt", "./out.txt"},
       "Indatei: \"@/in.txt\"\r\nOutdatei: \"./out.txt\"\r\n\r\nLade Indatei",
       false,
       "out.txt"},
      {{"link.txt", "sub/out.txt"},
       "Indatei: \"link.txt\"\r\nOutdatei: \"sub/out.txt\"\r\n",
       false,
       "sub/out.txt"},
      // A pipe has no size: not refused as empty, the load step reads it.
      {{"/dev/stdin", "out.txt"},
       "Indatei: \"/dev/stdin\"\r\nOutdatei: \"out.txt\"\r\n\r\nLade Indatei \"/dev/stdin\"...OK.",
       false,
       "out.txt",
       "Rabe\nReba\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string& root = dir.path();
    std::string label;
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      args.push_back(a[0] == '@' ? root + a.substr(1) : a);
      label += "'" + a + "' ";
    }
    std::string expected = c.transcript;
    for (size_t at; (at = expected.find('@')) != std::string::npos;) {
      expected.replace(at, 1, root);
    }
    dir.Write("in.txt", "Rabe\r\nReba\r\n");
    dir.Write("one.txt", "x");
    dir.Write("empty.txt", "");
    ASSERT_EQ(0, ::mkdir(dir.File("sub").c_str(), 0777));
    ASSERT_EQ(0, ::symlink("in.txt", dir.File("link.txt").c_str()));
    ASSERT_EQ(0, ::symlink("../in.txt", dir.File("sub/link.txt").c_str()));
    ASSERT_EQ(0, ::symlink("nowhere.txt", dir.File("dangling.txt").c_str()));
    ASSERT_EQ(0, ::link(dir.File("in.txt").c_str(), dir.File("hard.txt").c_str()));
    const auto before = Snapshot(root);

    const e2e::RunResult outcome = e2e::Run({.args = args, .cwd = root, .stdin_text = c.input});

    // A run and the help screen asked for end with 0; every refusal (all of them beep)
    // with 2.
    EXPECT_EQ(c.created || !c.beep ? 0 : 2, outcome.exit_status) << label;
    EXPECT_EQ("", outcome.err) << label;
    const std::string transcript = AfterBanner(outcome.out);
    if (c.created) {
      EXPECT_EQ(expected, transcript.substr(0, expected.size())) << label;
    } else {
      EXPECT_EQ(expected, transcript) << label;
    }
    EXPECT_EQ(c.beep ? 1 : 0, outcome.beeps) << label;
    EXPECT_EQ(std::string::npos, outcome.out.find('\a')) << label;
    auto after = Snapshot(root);
    if (c.created) {
      EXPECT_EQ(1u, after.erase(std::string("/") + c.created)) << label << "made no result";
    }
    EXPECT_EQ(before, after) << label << "changed the fixture files";
  }
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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
  std::string ExitStatus() { return ReadFile(folder_ + "/exit-status"); }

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

std::string Lines(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// In a window of 10 rows the help stops before its 4th and its 11th line (the empty line
// after /A) until a key is pressed; the key is not echoed, and nothing more appears while
// the program waits.
TEST(HelpScreen, PagesOnARealTerminalAndContinuesOnAKey) {
  TempDir dir;
  TmuxWindow window(dir.path(), "env LC_ALL=C.UTF-8 " + ShellQuote(e2e::BinaryPath()), 10);
  const std::string prompt = "Taste dr\u00fccken zum Fortsetzen...";
  const std::string line3 =
      "der Liste gesucht. Alle gefundenen W\u00f6rter werden in die Outdatei gespeichert.";
  auto ends_with_prompt = [&](const std::vector<std::string>& screen) {
    return !screen.empty() && screen.back() == prompt;
  };

  std::vector<std::string> screen = window.WaitFor(ends_with_prompt);
  ASSERT_TRUE(ends_with_prompt(screen)) << Lines(screen);
  ASSERT_EQ(9u, screen.size()) << Lines(screen);  // banner (5 rows), 3 help lines, prompt
  EXPECT_EQ(line3, screen[7]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Lines(screen), Lines(window.Screen())) << "the help went on without a key";

  window.SendKey("x");
  screen = window.WaitFor([&](const std::vector<std::string>& s) {
    return ends_with_prompt(s) && s.size() == 10 && s[0] == line3;
  });
  EXPECT_EQ(line3 + "\n" + prompt +
                "\n"
                "\n"
                "Syntax: lautdreher <Indatei> <Outdatei> [/?|/H]\n"
                "\n"
                "Indatei     =  Einzulesende Datei mit W\u00f6rtern.\n"
                "Outdatei    =  Zu erstellende Datei mit \u00fcbereinstimmenden W\u00f6rtern.\n"
                "/? oder /H  =  Zeigt diese Hilfe.\n"
                "/A          =  Findet alle Paare (vollst\u00e4ndige Suche).\n" +
                prompt + "\n",
            Lines(screen));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Lines(screen), Lines(window.Screen())) << "the help went on without a key";
  EXPECT_EQ("", window.ExitStatus());

  window.SendKey("Enter");
  window.WaitFor([&](const std::vector<std::string>&) { return !window.ExitStatus().empty(); });
  EXPECT_EQ("2\n", window.ExitStatus());  // no file names: the help comes as a refusal
  const std::string text = Lines(window.Screen());
  EXPECT_NE(std::string::npos, text.find(prompt + "\n"
                                                  "\n"
                                                  "Beispiel: lautdreher words.txt words.out\n"
                                                  "\n"
                                                  "Es muss In- und Outdatei angegeben werden!\n"))
      << text;
}

}  // namespace
