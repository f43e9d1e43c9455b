// The built program in pipelines: "-" for standard input and standard output (the console
// then on standard error), an output name that is standard output's own file, the
// GNU-style options, and the plain result /T for other tools.
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/tmux_window.h"

namespace {

using e2e::AfterBanner;
using e2e::RunOptions;
using e2e::TempDir;

const std::string kBom = "\xEF\xBB\xBF";
const std::string kList = "Rabe\nReba\nTabu\nTuba\n";
const std::string kResult =
    kBom + "Rabe \t Reba\r\nTabu \t Tuba\r\n\r\nAnalysiert: 4 | Gefunden: 2\r\n";
const std::string kSameFile = "In- und Outdatei d\u00fcrfen nicht dieselbe Datei sein!\r\n";

// The console of a run of kList after the banner, with the names as the user gave them.
std::string Console(const std::string& in, const std::string& out,
                    const std::string& summary = "Analysiert: 4 | Gefunden: 2") {
  return "Indatei: \"" + in + "\"\r\nOutdatei: \"" + out + "\"\r\n\r\nLade Indatei \"" + in +
         "\"...OK.\r\nSuche W\u00f6rter...0,00%0.00% (0)OK.\r\nSpeichere Outdatei \"" + out +
         "\"...OK.\r\n\r\n" + summary + "\r\n";
}

// Where the result lands and where the console goes, for each way of naming the streams.
// Standard output is a capture file unless `own_file` names it (then it is w.txt or the
// file "cap.txt" in the fixture).
TEST(Pipeline, StandardStreamsAsTheFiles) {
  struct Case {
    const char* label;
    std::vector<std::string> args;  // "@" stands for the fixture directory's path
    std::string input;              // standard input (a pipe); "<w.txt": that file
    std::string out;                // standard output, after the banner when err is empty
    std::string err;                // standard error, after the banner when not empty
    int status;
    std::string result = "";    // w.out afterwards ("" : none)
    std::string own_file = "";  // standard output goes to this fixture file
    std::string refusal = "";   // standard error when the console is on standard output
  } cases[] = {
      {"result to standard output", {"w.txt", "-"}, "", kResult, Console("w.txt", "-"), 0},
      {"list from standard input", {"-", "w.out"}, kList, Console("-", "w.out"), "", 0, kResult},
      {"both", {"-", "-"}, kList, kResult, Console("-", "-"), 0},
      {"/dev/stdout", {"w.txt", "/dev/stdout"}, "", kResult, Console("w.txt", "/dev/stdout"), 0},
      {"/proc/self/fd/1",
       {"w.txt", "/proc/self/fd/1"},
       "",
       kResult,
       Console("w.txt", "/proc/self/fd/1"),
       0},
      {"the file standard output is redirected to",
       {"w.txt", "@/cap.txt"},
       "",
       kResult,
       Console("w.txt", "@/cap.txt"),
       0,
       "",
       "cap.txt"},
      {"empty standard input",
       {"-", "w.out"},
       "",
       "Indatei: \"-\"\r\nOutdatei: \"w.out\"\r\n\r\nLade Indatei \"-\"...OK.\r\nSuche "
       "W\u00f6rter...0,00%OK.\r\nSpeichere Outdatei \"w.out\"...OK.\r\n\r\nAnalysiert: 0 | "
       "Gefunden: 0\r\n",
       "",
       0,
       kBom + "Analysiert: 0 | Gefunden: 0\r\n"},
      {"/T to standard output",
       {"/T", "-", "-"},
       kList,
       "Rabe\tReba\nTabu\tTuba\n",
       Console("-", "-"),
       0},
      // The word list must not be the file the result goes to, by name or by stream.
      {"output is standard input's file",
       {"-", "w.txt"},
       "<w.txt",
       kSameFile,
       "",
       2,
       "",
       "",
       "lautdreher: In- und Outdatei d\u00fcrfen nicht dieselbe Datei sein!\n"},
      {"input is standard output's file", {"w.txt", "-"}, "", "", kSameFile, 2, "", "w.txt"},
      {"missing input, result to standard output",
       {"missing.txt", "-"},
       "",
       "",
       "Die Indatei \"missing.txt\" existiert nicht!\r\n",
       2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("w.txt", kList);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir.path() + a.substr(1) : a);
    RunOptions options{.args = args, .cwd = dir.path()};
    if (c.input.rfind("<", 0) == 0) {
      options.stdin_path = dir.File(c.input.substr(1));
    } else {
      options.stdin_text = c.input;
    }
    if (!c.own_file.empty()) options.stdout_path = dir.File(c.own_file);
    const auto r = e2e::Run(options);

    const std::string out = c.own_file.empty() ? r.out : dir.Read(c.own_file);
    std::string expected_err = c.err;
    for (size_t at; (at = expected_err.find('@')) != std::string::npos;) {
      expected_err.replace(at, 1, dir.path());
    }
    EXPECT_EQ(c.status, r.exit_status) << c.label;
    EXPECT_EQ(c.out, c.err.empty() ? AfterBanner(out) : out) << c.label;
    EXPECT_EQ(expected_err.empty() ? c.refusal : expected_err,
              expected_err.empty() ? r.err : AfterBanner(r.err))
        << c.label;
    EXPECT_EQ(std::string::npos, out.find('\0')) << c.label;
    if (c.result.empty()) {
      EXPECT_FALSE(dir.Exists("w.out")) << c.label;
    } else {
      EXPECT_EQ(c.result, dir.Read("w.out")) << c.label;
    }
  }
}

// The pipelines the switches are made for: nothing but pairs reaches the next tool.
TEST(Pipeline, PairsIntoSortAndCut) {
  TempDir dir;
  dir.Write("w.txt", "Tuba\nKetar\nK\u00e4the\nKater\nREBA\nTabu\nRabe\n");
  const auto sorted = e2e::Run(
      {.args = {"/A", "/T", "w.txt", "-"}, .cwd = dir.path(), .stdout_reader = {"sort", "-r"}});
  EXPECT_EQ(0, sorted.exit_status);
  EXPECT_EQ("Tabu\tTuba\nRabe\tREBA\nKater\tKetar\n", sorted.reader_out);
  EXPECT_EQ("Analysiert: 7 | Gefunden: 3\r\n", sorted.err.substr(sorted.err.size() - 29));

  const auto cut = e2e::Run({.args = {"/T", "/A", "-", "-"},
                             .cwd = dir.path(),
                             .stdin_text = dir.Read("w.txt"),
                             .stdout_reader = {"cut", "-f2"}});
  EXPECT_EQ(0, cut.exit_status);
  EXPECT_EQ("Ketar\nREBA\nTuba\n", cut.reader_out);
}

// Standard output and standard error into one pipe or one file (2>&1): the shared text reads
// as the terminal shows it, the console up to "Speichere Outdatei", the result on lines of
// its own, then the rest of the console. Without that, the console's buffered part came
// after the result's first bytes. Separate streams keep "Speichere Outdatei \"-\"...OK.".
TEST(Pipeline, ResultSharingOneFileOrPipeWithTheConsole) {
  const std::string before_the_result =
      "Indatei: \"w.txt\"\r\nOutdatei: \"-\"\r\n\r\nLade Indatei \"w.txt\"...OK.\r\nSuche "
      "W\u00f6rter...0,00%0.00% (0)OK.\r\nSpeichere Outdatei \"-\"...\r\n";
  const std::string after_the_result = "OK.\r\n\r\nAnalysiert: 4 | Gefunden: 2\r\n";
  const struct {
    const char* label;
    std::string redirection;  // of the run, inside the fixture folder
    std::string switches;
    std::string result;
  } cases[] = {
      {"one pipe", "2>&1 | cat >shared.txt", "", kResult},
      {"one file", ">shared.txt 2>&1", "", kResult},
      {"one pipe, /T", "2>&1 | cat >shared.txt", "/T ", "Rabe\tReba\nTabu\tTuba\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("w.txt", kList);
    const std::string command = "cd " + e2e::ShellQuote(dir.path()) + " && LC_ALL=C.UTF-8 " +
                                e2e::ShellQuote(e2e::BinaryPath()) + " " + c.switches + "w.txt - " +
                                c.redirection;
    ASSERT_EQ(0, std::system(command.c_str())) << c.label;
    EXPECT_EQ(before_the_result + c.result + after_the_result, AfterBanner(dir.Read("shared.txt")))
        << c.label;
  }
}

// The complete search takes a partner above its word that does not qualify itself (eu is
// an excluded pair); the default run finds neither word from the other.
TEST(Pipeline, CompleteSearchTakesThePartnerAbove) {
  TempDir dir;
  const auto complete =
      e2e::Run({.args = {"/A", "/T", "-", "-"}, .cwd = dir.path(), .stdin_text = "bleus\nblues\n"});
  EXPECT_EQ(0, complete.exit_status);
  EXPECT_EQ("blues\tbleus\n", complete.out);
  EXPECT_NE(std::string::npos, complete.err.find("Analysiert: 2 | Gefunden: 1\r\n"));
  const auto plain =
      e2e::Run({.args = {"/T", "-", "-"}, .cwd = dir.path(), .stdin_text = "bleus\nblues\n"});
  EXPECT_EQ(0, plain.exit_status);
  EXPECT_EQ("", plain.out);
}

// --version gives the three banner lines and nothing else; --help and -h are the help
// screen of "/?", exactly, with status 0.
TEST(Pipeline, VersionIsTheBannerLines) {
  const std::string banner =
      "lautdreher V1.0 (" LAUTDREHER_BUILD_TAG
      ")\r\n"
      "Lautdreher-Entwicklerteam, Lautdreher-Projekt 2019\r\n"
      "    E-Mail: lautdreher@example.org, Internet: https://lautdreher.example.org\r\n";
  TempDir dir;
  const auto help = e2e::Run({.args = {"/?"}, .cwd = dir.path()});
  for (const char* option : {"--version", "-V"}) {
    const auto r = e2e::Run({.args = {option, "w.txt", "w.out"}, .cwd = dir.path()});
    EXPECT_EQ(0, r.exit_status) << option;
    EXPECT_EQ(banner, r.out) << option;
    EXPECT_EQ("", r.err) << option;
    EXPECT_EQ(0, r.beeps) << option;
  }
  for (const char* option : {"--help", "-h"}) {
    const auto r = e2e::Run({.args = {option}, .cwd = dir.path()});
    EXPECT_EQ(0, r.exit_status) << option;
    EXPECT_EQ(help.out, r.out) << option;
    EXPECT_EQ(0, r.beeps) << option;
  }
}

// /T: the word, a TAB and the partner as the list holds it, LF, no mark, no empty line and
// no summary, in UTF-8 under a UTF-8 locale whatever the list's encoding. The console is
// that of the run without /T.
TEST(PlainResult, PairLinesOnlyWithThePartnersOwnText) {
  const std::string list =
      "Ketar\nK\u00e4the\nKater\nRabe\nREBA\nMantel\nmental\nT\u00e4bu\nTub\u00e4\n";
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  for (const char32_t c : std::u32string(U"Ketar\r\nK\u00e4the\r\nKater\r\nRabe\r\nREBA\r\nMantel\r"
                                         U"\nmental\r\nT\u00e4bu\r\nTub\u00e4\r\n")) {
    utf16le += static_cast<char>(c & 0xFF);
    utf16le += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c & 0xFF);
  }
  const std::string pairs = "Mantel\tmental\nRabe\tREBA\nT\u00e4bu\tTub\u00e4\n";
  const std::string all_pairs = "Kater\tKetar\n" + pairs;
  struct Case {
    std::vector<std::string> args;
    std::string list;
    std::string result;
    std::string summary;
  } cases[] = {
      {{"/T", "w.txt", "w.out"}, list, pairs, "Analysiert: 9 | Gefunden: 3"},
      {{"/T", "/A", "w.txt", "w.out"}, list, all_pairs, "Analysiert: 9 | Gefunden: 4"},
      {{"/A", "/T", "w.txt", "w.out"}, list, all_pairs, "Analysiert: 9 | Gefunden: 4"},
      {{"w.txt", "w.out", "/t", "/a"}, list, all_pairs, "Analysiert: 9 | Gefunden: 4"},
      {{"/T", "w.txt", "w.out"}, kBom + list, pairs, "Analysiert: 9 | Gefunden: 3"},
      {{"/T", "w.txt", "w.out"}, utf16le, pairs, "Analysiert: 9 | Gefunden: 3"},
      {{"/A", "/T", "w.txt", "w.out"}, utf16be, all_pairs, "Analysiert: 9 | Gefunden: 4"},
      {{"/T", "w.txt", "w.out"}, "Bett\nHaus\n", "", "Analysiert: 2 | Gefunden: 0"},
      // /A and /T count wherever they stand (another switch after them is refused).
      {{"/A", "w.txt", "w.out", "/T"}, list, all_pairs, "Analysiert: 9 | Gefunden: 4"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("w.txt", c.list);
    const auto r = e2e::Run({.args = c.args, .cwd = dir.path()});
    const std::string label = c.args[0] + " " + c.args[1] + " " + std::to_string(c.list.size());
    EXPECT_EQ(0, r.exit_status) << label;
    EXPECT_EQ("", r.err) << label;
    ASSERT_TRUE(dir.Exists("w.out")) << label;
    EXPECT_EQ(c.result, dir.Read("w.out")) << label;
    // The complete search's figures end at 100 % of the candidates, with the pairs found.
    const bool complete = std::any_of(c.args.begin(), c.args.end(),
                                      [](const std::string& a) { return a == "/A" || a == "/a"; });
    const std::string figures =
        complete ? "0.00% (0)100.00% (" + c.summary.substr(c.summary.rfind(' ') + 1) + ")"
                 : "0.00% (0)";
    EXPECT_EQ(
        "Indatei: \"w.txt\"\r\nOutdatei: \"w.out\"\r\n\r\nLade Indatei \"w.txt\"...OK.\r\n"
        "Suche W\u00f6rter...0,00%" +
            figures + "OK.\r\nSpeichere Outdatei \"w.out\"...OK.\r\n\r\n" + c.summary + "\r\n",
        AfterBanner(r.out))
        << label;
  }
}

// Under a single-byte locale /T writes its character set; a character it lacks becomes
// "?" (never ICU's invisible 0x1A), counted in one warning on standard error after the save
// line.
TEST(PlainResult, CharactersTheLocaleLacksAreCountedInOneWarning) {
  const char* locale = "de_DE.ISO-8859-1";
  if (locale_t probe = ::newlocale(LC_ALL_MASK, locale, nullptr)) {
    ::freelocale(probe);
  } else {
    GTEST_SKIP() << locale << " is not generated here (tools/install-deps.sh --test makes it)";
  }
  TempDir dir;
  dir.Write("w.txt", kBom + "Rabe\u015d\nReba\u015d\nT\u00e4bu\nTub\u00e4\n");
  const auto r = e2e::Run(
      {.args = {"/T", "w.txt", "-"}, .cwd = dir.path(), .env = {std::string("LC_ALL=") + locale}});
  EXPECT_EQ(0, r.exit_status);
  EXPECT_EQ(
      "Rabe?\tReba?\nT\xE4"
      "bu\tTub\xE4\n",
      r.out);
  const std::string warning =
      "lautdreher: Warnung: 2 Zeichen sind im Zeichensatz ISO-8859-1 nicht darstellbar und "
      "wurden in der Outdatei ersetzt.\n";
  const std::string save_line = "Speichere Outdatei \"-\"...OK.\r\n";
  EXPECT_NE(std::string::npos,
            r.err.find(save_line + warning + "\r\nAnalysiert: 4 | Gefunden: 2\r\n"))
      << r.err;
}

// A list on standard input while the keyboard is a terminal: Escape, typed while the list
// is still coming through the pipe, aborts the search at its first poll, because the keys
// are read from the terminal and not from standard input.
TEST(Pipeline, EscapeAbortsARunWhoseListComesFromStandardInput) {
  TempDir dir;
  dir.Write("w.txt", kList);
  e2e::TmuxWindow window(dir.path(),
                         "(sleep 2; cat w.txt) | env LC_ALL=C.UTF-8 " +
                             e2e::ShellQuote(e2e::BinaryPath()) + " - w.out",
                         24);
  const auto shows = [](const std::string& text) {
    return [text](const std::vector<std::string>& screen) {
      return e2e::Lines(screen).find(text) != std::string::npos;
    };
  };
  std::vector<std::string> screen = window.WaitFor(shows("Lade Indatei \"-\"..."));
  ASSERT_TRUE(shows("Lade Indatei \"-\"...")(screen)) << e2e::Lines(screen);
  window.SendKey("Escape");
  screen = window.WaitForExit();
  EXPECT_EQ("130\n", window.ExitStatus()) << e2e::Lines(screen);
  EXPECT_NE(std::string::npos,
            e2e::Lines(screen).find("Lade Indatei \"-\"...OK.\nSuche W\u00f6rter...Abbruch.\n"
                                    "Es wurde durch den Benutzer abgebrochen!\n"))
      << e2e::Lines(screen);
  EXPECT_FALSE(dir.Exists("w.out"));
}

}  // namespace
