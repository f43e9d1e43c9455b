// The command-line checks end to end: the built program runs in a fixture folder with its
// standard output in a file and a pseudo-terminal as its controlling terminal, so the beep
// (a BEL on the terminal, never in the output) is seen apart from the transcript.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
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
      {{"C:/daten/w.txt", "out.txt"},
       kHelp + "Der Parameter \"/Daten\" existiert nicht!\r\n",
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

    EXPECT_EQ(0, outcome.exit_status) << label;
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

}  // namespace
