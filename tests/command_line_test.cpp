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
#include "tests/tmux_window.h"

namespace {

using e2e::AfterBanner;
using e2e::Lines;
using e2e::ShellQuote;
using e2e::TempDir;
using e2e::TmuxWindow;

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
    "Syntax: lautdreher [/A] [/T] <Indatei> <Outdatei> [/?|/H]\r\n"
    "\r\n"
    "Indatei     =  Einzulesende Datei mit W\u00f6rtern.\r\n"
    "Outdatei    =  Zu erstellende Datei mit \u00fcbereinstimmenden W\u00f6rtern.\r\n"
    "/? oder /H  =  Zeigt diese Hilfe.\r\n"
    "/A          =  Findet alle Paare (vollst\u00e4ndige Suche).\r\n"
    "/T          =  Schreibt nur die Paare (Wort TAB Partner, f\u00fcr Skripte).\r\n"
    "\r\n"
    "Beispiel: lautdreher words.txt words.out\r\n"
    "\r\n";
const std::string kWrongCount = kHelp + "Es muss In- und Outdatei angegeben werden!\r\n";
const std::string kSameName = "In- und Outdatei d\u00fcrfen nicht denselben Namen haben!\r\n";
const std::string kSameFile = "In- und Outdatei d\u00fcrfen nicht dieselbe Datei sein!\r\n";

TEST(CheckCommandLine, OutcomesOfTheBuiltProgram) {
  struct Case {
    std::vector<std::string> args;  // "@" stands for the fixture directory's path
    std::string transcript;         // after the banner; for a run: its beginning
    bool beep;
    const char* created = nullptr;  // the result file a run writes
    std::string input = "";         // standard input (a pipe)
    std::string input_file = "";    // else standard input is this fixture file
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
      {{"/A", "in.txt", "IN.TXT"},
       "Indatei: \"in.txt\"\r\nOutdatei: \"IN.TXT\"\r\n",
       false,
       "IN.TXT"},
      {{"/A", "empty.txt", "out.txt"}, "Die Indatei \"empty.txt\" ist leer!\r\n", true},
      {{"/A", "in.txt", "out.txt"},
       "Indatei: \"in.txt\"\r\nOutdatei: \"out.txt\"\r\n\r\nLade Indatei \"in.txt\"...OK.",
       false,
       "out.txt"},
      {{"in.txt", "out.txt", "/a"}, "Indatei: \"in.txt\"\r\n", false, "out.txt"},
      // After /A and /T no switch is dropped: the first other one decides.
      {{"/A", "/?", "in.txt", "out.txt"}, kHelp, false},
      {{"/T", "/A", "-h"}, kHelp, false},
      {{"/A", "/x", "in.txt", "out.txt"},
       kHelp + "Der Parameter \"/X\" existiert nicht!\r\n",
       true},
      {{"/A", "/x", "/T", "in.txt", "out.txt"},
       kHelp + "Der Parameter \"/X\" existiert nicht!\r\n",
       true},
      {{"/T", "in.txt", "out.txt", "-q"},
       kHelp + "Der Parameter \"-q\" existiert nicht!\r\n",
       true},
      {{"missing.txt", "out.txt"}, "Die Indatei \"missing.txt\" existiert nicht!\r\n", true},
      {{"missing.txt", "missing.txt"}, "Die Indatei \"missing.txt\" existiert nicht!\r\n", true},
      {{"dangling.txt", "out.txt"}, "Die Indatei \"dangling.txt\" existiert nicht!\r\n", true},
      {{"sub", "out.txt"}, "Die Indatei \"sub\" ist ein Ordner!\r\n", true},
      {{"./sub", "out.txt"}, "Die Indatei \"./sub\" ist ein Ordner!\r\n", true},
      {{"sub", "sub"}, "Die Indatei \"sub\" ist ein Ordner!\r\n", true},
      {{"empty.txt", "out.txt"}, "Die Indatei \"empty.txt\" ist leer!\r\n", true},
      {{"empty.txt", "empty.txt"}, kSameName, true},
      {{"in.txt", "in.txt"}, kSameName, true},
      // Names that differ in case are two files on Linux.
      {{"in.txt", "IN.TXT"}, "Indatei: \"in.txt\"\r\nOutdatei: \"IN.TXT\"\r\n", false, "IN.TXT"},
      {{"in.txt", "./in.txt"}, kSameName, true},
      {{"./in.txt", "sub/../in.txt"}, kSameName, true},
      {{"in.txt", "sub/../sub/./../in.txt"}, kSameName, true},
      {{"in.txt", "@/in.txt"}, kSameName, true},
      // Two names of one file.
      {{"in.txt", "link.txt"}, kSameFile, true},
      {{"link.txt", "in.txt"}, kSameFile, true},
      {{"in.txt", "hard.txt"}, kSameFile, true},
      {{"in.txt", "sub/link.txt"}, kSameFile, true},
      {{"-", "in.txt"}, kSameFile, true, nullptr, "", "in.txt"},
      {{"-", "@/sub/link.txt"}, kSameFile, true, nullptr, "", "in.txt"},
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
      // GNU-style options beside the switches; any other "-x" is refused like a switch, so
      // a file named like an option is reached after "--" or by a path.
      {{"--help"}, kHelp, false},
      {{"-h", "in.txt", "out.txt"}, kHelp, false},
      {{"-x"}, kHelp + "Der Parameter \"-x\" existiert nicht!\r\n", true},
      {{"-A", "out.txt"}, kHelp + "Der Parameter \"-A\" existiert nicht!\r\n", true},
      {{"in.txt", "out.txt", "--verbose"},
       kHelp + "Der Parameter \"--verbose\" existiert nicht!\r\n",
       true},
      {{"--", "-A", "out.txt"}, "Indatei: \"-A\"\r\nOutdatei: \"out.txt\"\r\n", false, "out.txt"},
      {{"./-A", "out.txt"}, "Indatei: \"./-A\"\r\n", false, "out.txt"},
      {{"in.txt", "--", "-o"}, "Indatei: \"in.txt\"\r\nOutdatei: \"-o\"\r\n", false, "-o"},
      {{"-", "out.txt"},
       "Indatei: \"-\"\r\nOutdatei: \"out.txt\"\r\n\r\nLade Indatei \"-\"...OK.",
       false,
       "out.txt",
       "Rabe\nReba\n"},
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
    dir.Write("-A", "Rabe\r\nReba\r\n");
    dir.Write("empty.txt", "");
    ASSERT_EQ(0, ::mkdir(dir.File("sub").c_str(), 0777));
    ASSERT_EQ(0, ::symlink("in.txt", dir.File("link.txt").c_str()));
    ASSERT_EQ(0, ::symlink("../in.txt", dir.File("sub/link.txt").c_str()));
    ASSERT_EQ(0, ::symlink("nowhere.txt", dir.File("dangling.txt").c_str()));
    ASSERT_EQ(0, ::link(dir.File("in.txt").c_str(), dir.File("hard.txt").c_str()));
    const auto before = Snapshot(root);

    const e2e::RunResult outcome =
        e2e::Run({.args = args,
                  .cwd = root,
                  .stdin_text = c.input,
                  .stdin_path = c.input_file.empty() ? "" : dir.File(c.input_file)});

    // A run and the help screen asked for end with 0; every refusal (all of them beep)
    // with 2.
    EXPECT_EQ(c.created || !c.beep ? 0 : 2, outcome.exit_status) << label;
    // A refusal's message line stands on standard error too, since standard output goes
    // to a file here.
    std::string refusal;
    if (!c.created && c.beep) {
      const std::string body = expected.substr(0, expected.size() - 2);  // without CR LF
      const size_t line_end = body.rfind("\r\n");
      refusal =
          "lautdreher: " + body.substr(line_end == std::string::npos ? 0 : line_end + 2) + "\n";
    }
    EXPECT_EQ(refusal, outcome.err) << label;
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

// In a window of 10 rows the help stops before its 4th and its 11th line (the /T line)
// until a key is pressed; the key is not echoed, and nothing more appears while
// the program waits. Asked for with --help it pages the same way, and ends without a
// refusal.
TEST(HelpScreen, PagesOnARealTerminalAndContinuesOnAKey) {
  struct Case {
    const char* args;
    const char* ending;  // after the help's example line, up to the last text on screen
    const char* status;
  } cases[] = {
      {"", "\n\nEs muss In- und Outdatei angegeben werden!", "2\n"},
      {" --help", "", "0\n"},
      {" -h", "", "0\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    TmuxWindow window(dir.path(), "env LC_ALL=C.UTF-8 " + ShellQuote(e2e::BinaryPath()) + c.args,
                      10);
    const std::string prompt = "Taste dr\u00fccken zum Fortsetzen...";
    const std::string line3 =
        "der Liste gesucht. Alle gefundenen W\u00f6rter werden in die Outdatei gespeichert.";
    auto ends_with_prompt = [&](const std::vector<std::string>& screen) {
      return !screen.empty() && screen.back() == prompt;
    };

    std::vector<std::string> screen = window.WaitFor(ends_with_prompt);
    ASSERT_TRUE(ends_with_prompt(screen)) << c.args << "\n" << Lines(screen);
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
                  "Syntax: lautdreher [/A] [/T] <Indatei> <Outdatei> [/?|/H]\n"
                  "\n"
                  "Indatei     =  Einzulesende Datei mit W\u00f6rtern.\n"
                  "Outdatei    =  Zu erstellende Datei mit \u00fcbereinstimmenden W\u00f6rtern.\n"
                  "/? oder /H  =  Zeigt diese Hilfe.\n"
                  "/A          =  Findet alle Paare (vollst\u00e4ndige Suche).\n" +
                  prompt + "\n",
              Lines(screen))
        << c.args;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Lines(screen), Lines(window.Screen())) << "the help went on without a key";
    EXPECT_EQ("", window.ExitStatus());

    window.SendKey("Enter");
    window.WaitForExit();
    EXPECT_EQ(c.status, window.ExitStatus()) << c.args;
    const std::string help_end = prompt +
                                 "\n"
                                 "/T          =  Schreibt nur die Paare (Wort TAB Partner, "
                                 "f\u00fcr Skripte).\n"
                                 "\n"
                                 "Beispiel: lautdreher words.txt words.out";
    std::string text = Lines(window.Screen());
    text = text.substr(0, text.find("Pane is dead"));  // tmux's note once the shell ended
    text.erase(text.find_last_not_of('\n') + 1);
    const size_t at = text.find(help_end);
    ASSERT_NE(std::string::npos, at) << c.args << "\n" << text;
    EXPECT_EQ(c.ending, text.substr(at + help_end.size())) << c.args;
  }
}

}  // namespace
