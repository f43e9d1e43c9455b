// The whole run through the built binary: transcript, result file bytes, exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e_support.h"

namespace {

using e2e::AfterBanner;
using e2e::RunOptions;
using e2e::TempDir;

// The UTF-8 byte order mark. The result files of the UTF-8 runs below are expected to start with
// it even though their word lists carry no mark.
const std::string kBom = "\xEF\xBB\xBF";

// The bytes of a literal, embedded NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N also counts the NUL that ends the literal, so "\0R" has N = 3 and gives 2 bytes. A string
  // built from the pointer alone would stop at the first NUL, which in UTF-16LE follows the first
  // letter.
  return std::string(literal, N - 1);
}

TEST(Run, BannerNamesProgramVersionAndContacts) {
  TempDir dir;
  const auto r = e2e::Run({.args = {}, .cwd = dir.path()});
  // A blank line, the three banner lines with their values (the build tag is the one the
  // build gives the program), a blank line; then the help screen of a call without files.
  const std::string banner =
      "\r\n"
      "lautdreher V1.0 (" LAUTDREHER_BUILD_TAG
      ")\r\n"
      "Lautdreher-Entwicklerteam, Lautdreher-Projekt 2019\r\n"
      "    E-Mail: lautdreher@example.org, Internet: https://lautdreher.example.org\r\n"
      "\r\n";
  EXPECT_EQ(banner, r.out.substr(0, banner.size()));
  // 21 is the length of the expected text. Only the start of the help screen is held, so its
  // remaining wording can change without breaking this test.
  EXPECT_EQ("Findet in einer Liste", r.out.substr(banner.size(), 21)) << r.out;
}

TEST(Run, PairsGiveResultLinesEmptyLineAndSummary) {
  TempDir dir;
  // Three pairs among eight words. LAGER and legar pair across their case, and the result line
  // shows the partner as LEGAR.
  dir.Write("w.txt", "Rabe\r\nReba\r\nHaus\r\nOber\r\nEbor\r\nLAGER\r\nlegar\r\nBett\r\n");
  const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
  EXPECT_EQ(0, r.exit_status);
  EXPECT_EQ(0, r.beeps);
  EXPECT_EQ(
      "Indatei: \"w.txt\"\r\nOutdatei: \"w.out\"\r\n\r\n"
      "Lade Indatei \"w.txt\"...OK.\r\n"
      "Suche Wörter...0,00%0.00% (0)OK.\r\n"
      "Speichere Outdatei \"w.out\"...OK.\r\n\r\n"
      "Analysiert: 8 | Gefunden: 3\r\n",
      AfterBanner(r.out));
  EXPECT_EQ(kBom +
                "Ebor \t Ober\r\nLAGER \t LEGAR\r\nRabe \t Reba\r\n\r\n"
                "Analysiert: 8 | Gefunden: 3\r\n",
            dir.Read("w.out"));
}

// /A (or /a) runs the same sequence with the complete search: Kater finds Ketar behind
// Käthe, where the default lookup stops.
TEST(Run, CompleteSearchFindsThePairBehindTheEarlyStop) {
  struct Case {
    std::vector<std::string> args;
    std::string pairs;
    // Also chooses the expected figures below: 2 stands for the complete search. A new row whose
    // complete search finds another number needs that test changed as well.
    int found;
  } cases[] = {
      {{"w.txt", "w.out"}, "Rabe \t Reba\r\n", 1},
      {{"/A", "w.txt", "w.out"}, "Kater \t Ketar\r\nRabe \t Reba\r\n", 2},
      {{"/a", "w.txt", "w.out"}, "Kater \t Ketar\r\nRabe \t Reba\r\n", 2},
      {{"w.txt", "w.out", "/A"}, "Kater \t Ketar\r\nRabe \t Reba\r\n", 2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Käthe sorts between Kater and Ketar, but the lookup compares by code point, where ä (U+00E4)
    // comes after e. For Kater the default lookup seeks Ketar, meets Käthe as the greater entry
    // and stops one entry too soon. Ketar cannot make up for it, since its own scan only looks at
    // later entries.
    dir.Write("w.txt", "Ketar\r\nK\u00e4the\r\nKater\r\nRabe\r\nReba\r\n");
    const auto r = e2e::Run({.args = c.args, .cwd = dir.path()});
    const std::string label = c.args[0];
    const std::string summary = "Analysiert: 5 | Gefunden: " + std::to_string(c.found) + "\r\n";
    // The complete search's figures end at 100 % of the candidates.
    const bool complete = c.found == 2;
    // As traced in the reference search: the first figure is shown with 0 of 5 processed, and at
    // the end 5 differs from the 0 last shown, so a closing figure follows, 100.00% (2). The early
    // stop has no such closing step.
    const std::string figures =
        complete ? "0.00% (0)100.00% (" + std::to_string(c.found) + ")" : "0.00% (0)";
    EXPECT_EQ(0, r.exit_status) << label;
    EXPECT_EQ(0, r.beeps) << label;
    EXPECT_EQ(
        "Indatei: \"w.txt\"\r\nOutdatei: \"w.out\"\r\n\r\n"
        "Lade Indatei \"w.txt\"...OK.\r\n"
        "Suche W\u00f6rter...0,00%" +
            figures +
            "OK.\r\n"
            "Speichere Outdatei \"w.out\"...OK.\r\n\r\n" +
            summary,
        AfterBanner(r.out))
        << label;
    EXPECT_EQ(kBom + c.pairs + "\r\n" + summary, dir.Read("w.out")) << label;
  }
}

TEST(Run, NoPairsWritesOnlyTheSummaryLine) {
  TempDir dir;
  dir.Write("w.txt", "Haus\nBett\n");
  const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
  EXPECT_EQ(0, r.exit_status);
  // The empty line belongs to the pairs: without one the summary follows the mark directly. The
  // input's bare LF still becomes CRLF in the result.
  EXPECT_EQ(kBom + "Analysiert: 2 | Gefunden: 0\r\n", dir.Read("w.out"));
}

TEST(Run, ResultFileKeepsTheInputEncoding) {
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  } cases[] = {
      {"utf-16le", Bytes("\xFF\xFER\0a\0b\0e\0\n\0R\0e\0b\0a\0"),
       Bytes("\xFF\xFER\0a\0b\0e\0 \0\t\0 \0R\0e\0b\0a\0\r\0\n\0\r\0\n\0")},
      {"utf-16be", Bytes("\xFE\xFF\0R\0a\0b\0e\0\n\0R\0e\0b\0a"),
       Bytes("\xFE\xFF\0R\0a\0b\0e\0 \0\t\0 \0R\0e\0b\0a\0\r\0\n\0\r\0\n")},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("w.txt", c.input);
    e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
    const std::string out = dir.Read("w.out");
    ASSERT_GE(out.size(), c.output.size()) << c.name;
    // Holds the mark, the pair line and the empty line in the input's byte order; the summary
    // behind them is not compared.
    EXPECT_EQ(c.output, out.substr(0, c.output.size())) << c.name;
  }
}

TEST(Run, LoadFailureReportsAndSearchesNothing) {
  struct Case {
    const char* name;
    // In the first row C3 opens a two-byte sequence that 28 cannot continue, after a line that is
    // well formed. In the second, 41 is only half a UTF-16 code unit.
    std::string bytes;
  } cases[] = {
      {"ill-formed UTF-8 after mark", kBom + "Rabe\n\xC3\x28\n"},
      {"lone byte after UTF-16 mark", "\xFF\xFE\x41"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("w.txt", c.bytes);
    const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
    EXPECT_EQ(1, r.exit_status) << c.name;
    EXPECT_EQ(1, r.beeps) << c.name;
    // The whole transcript is compared, so a search line after the failed load would break the
    // match.
    EXPECT_EQ(
        "Indatei: \"w.txt\"\r\nOutdatei: \"w.out\"\r\n\r\n"
        "Lade Indatei \"w.txt\"...Fehler!\r\n"
        "Es trat ein Fehler beim Laden der Indatei \"w.txt\" auf!\r\n",
        AfterBanner(r.out))
        << c.name;
    EXPECT_FALSE(dir.Exists("w.out")) << c.name;
  }
}

TEST(Run, SaveFailureReportsAndSkipsTheSummaryEcho) {
  TempDir dir;
  dir.Write("w.txt", "Rabe\nReba\n");
  // This device can be opened, but each write to it fails for lack of space, so loading and
  // searching succeed first and only the save fails.
  const std::string out = "/dev/full";
  const auto r = e2e::Run({.args = {"w.txt", out}, .cwd = dir.path()});
  EXPECT_EQ(1, r.exit_status);
  EXPECT_EQ(1, r.beeps);
  const std::string transcript = AfterBanner(r.out);
  const std::string tail = "Speichere Outdatei \"" + out + "\"...Fehler!\r\n" +
                           "Es trat ein Fehler beim Speichern der Outdatei \"" + out +
                           "\" auf!\r\n";
  ASSERT_GE(transcript.size(), tail.size());
  // Matching the very end of the transcript also rules out a summary after the error message.
  EXPECT_EQ(tail, transcript.substr(transcript.size() - tail.size()));
}

// A folder as result file is refused before anything is loaded.
TEST(Run, FolderAsResultIsRefusedBeforeTheLoad) {
  TempDir dir;
  dir.Write("w.txt", "Rabe\nReba\n");
  ASSERT_EQ(0, ::mkdir(dir.File("folder").c_str(), 0777));
  const auto r = e2e::Run({.args = {"w.txt", dir.File("folder")}, .cwd = dir.path()});
  // Status 2 sets this refusal apart from failures during the run, which end with 1.
  EXPECT_EQ(2, r.exit_status);
  EXPECT_EQ(1, r.beeps);
  EXPECT_EQ("Die Outdatei \"" + dir.File("folder") + "\" ist ein Ordner!\r\n", AfterBanner(r.out));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
}

TEST(Run, ClosedStandardOutputEndsWithStatusOneAndTouchesNoFile) {
  TempDir dir;
  dir.Write("w.txt", "Rabe\nReba\n");
  const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path(), .close_stdout = true});
  EXPECT_EQ(1, r.exit_status);
  EXPECT_NE(std::string::npos, r.err.find("EInOutError: E/A-Fehler 105")) << r.err;
  EXPECT_FALSE(dir.Exists("w.out"));
  // With standard output closed, the next file opened may be given descriptor 1, and console text
  // would then go into it. Comparing the word list shows that this did not happen to it.
  EXPECT_EQ("Rabe\nReba\n", dir.Read("w.txt"));
}

TEST(Run, FullStandardOutputIsReportedNotIgnored) {
  TempDir dir;
  dir.Write("w.txt", "Rabe\nReba\n");
  const auto r =
      e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path(), .stdout_path = "/dev/full"});
  // The first 128-byte block fails inside the run: the handler's own output fails too.
  EXPECT_EQ(1, r.exit_status);
  EXPECT_NE(std::string::npos, r.err.find("EInOutError: E/A-Fehler 112")) << r.err;
}

TEST(Run, CountsAreGroupedInThrees) {
  TempDir dir;
  std::string words;
  // The running number makes the 1234 words distinct, and the total is large enough to need a
  // separator.
  for (int k = 0; k < 1234; ++k) words += "Wort" + std::to_string(k) + "x\n";
  dir.Write("w.txt", words);
  e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
  EXPECT_EQ(kBom + "Analysiert: 1.234 | Gefunden: 0\r\n", dir.Read("w.out"));
}

}  // namespace
