#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/qv_konsole.h"
#include "rtl/process/system.h"

namespace lautdreher {
namespace {

using rtl::Text;

// Records the help screen as events: "beep", "prompt" (with the wait and the line end
// behind it, checked to come in that order) and "1".."14" for the help lines.
class RecordingConsole : public HelpConsole {
 public:
  // A console `columns` wide (80 unless given) that wraps as a terminal does, or at once
  // as the Windows console does.
  RecordingConsole(bool missing, int32_t height, int32_t columns = 80, bool wraps_at_once = false)
      : missing_(missing), height_(height), columns_(columns), wraps_at_once_(wraps_at_once) {}

  bool ConsoleMissing() override { return missing_; }
  int32_t WindowHeight() override { return height_; }
  int32_t Rows(rtl::TextView line) override {
    return qv::LineRows(static_cast<int64_t>(line.size()), columns_, wraps_at_once_);
  }
  void WriteText(rtl::TextView text) override {
    EXPECT_EQ(u"Taste dr\u00FCcken zum Fortsetzen...", text);
    pending_ = "text";
  }
  void WaitForKey() override {
    EXPECT_EQ("text", pending_);
    pending_ = "wait";
  }
  void WriteLineEnd() override {
    EXPECT_EQ("wait", pending_);
    pending_.clear();
    events.push_back("prompt");
  }
  void WriteLine(rtl::TextView text) override {
    EXPECT_EQ("", pending_) << "a line inside a prompt";
    lines.emplace_back(text);
    events.push_back(std::to_string(lines.size()));
  }
  void Beep() override {
    EXPECT_TRUE(lines.empty()) << "the beep comes before the help";
    events.push_back("beep");
  }

  std::vector<std::string> events;
  std::vector<Text> lines;

 private:
  bool missing_;
  int32_t height_;
  int32_t columns_;
  bool wraps_at_once_;
  std::string pending_;
};

std::string Events(const std::vector<std::string>& events) {
  std::string text;
  for (const std::string& e : events) text += e + " ";
  return text;
}

TEST(ShowHelp, WritesTheFourteenLines) {
  RecordingConsole console(true, 0);
  ShowHelp(false, console);
  const Text program = rtl::ProgramFileName();
  const std::vector<Text> expected = {
      u"Findet in einer Liste alle W\u00F6rter, welche genau zwei unterschiedliche Vokale",
      u"enthalten. Anschlie\u00DFend werden die Vokale vertauscht und das neue Wort wird in",
      u"der Liste gesucht. Alle gefundenen W\u00F6rter werden in die Outdatei gespeichert.",
      u"",
      u"Syntax: " + program + u" [/A] [/T] <Indatei> <Outdatei> [/?|/H]",
      u"",
      u"Indatei     =  Einzulesende Datei mit W\u00F6rtern.",
      u"Outdatei    =  Zu erstellende Datei mit \u00FCbereinstimmenden W\u00F6rtern.",
      u"/? oder /H  =  Zeigt diese Hilfe.",
      u"/A          =  Findet alle Paare (vollst\u00E4ndige Suche).",
      u"/T          =  Schreibt nur die Paare (Wort TAB Partner, f\u00FCr Skripte).",
      u"",
      u"Beispiel: " + program + u" words.txt words.out",
      u"",
  };
  ASSERT_EQ(expected.size(), console.lines.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(expected[k], console.lines[k]) << "line " << k + 1;
  }
  for (size_t k = 6; k < 11; ++k) EXPECT_EQ(u'=', console.lines[k][12]) << "line " << k + 1;
  EXPECT_EQ("1 2 3 4 5 6 7 8 9 10 11 12 13 14 ", Events(console.events));
}

TEST(LineRows, CountsTheRowsAConsoleWrapsALineInto) {
  struct Case {
    int64_t characters;
    int32_t columns;
    bool wraps_at_once;
    int32_t rows;
  } cases[] = {
      {0, 80, false, 1},  {1, 80, false, 1},   {79, 80, false, 1},  {80, 80, false, 1},
      {81, 80, false, 2}, {160, 80, false, 2}, {161, 80, false, 3}, {0, 80, true, 1},
      {79, 80, true, 1},  {80, 80, true, 2},   {159, 80, true, 2},  {160, 80, true, 3},
      {500, 0, false, 1}, {500, 0, true, 1},   {500, -3, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rows, qv::LineRows(c.characters, c.columns, c.wraps_at_once))
        << c.characters << " in " << c.columns << (c.wraps_at_once ? " at once" : "");
  }
}

TEST(ShowHelp, PagesByScreenRows) {
  // The help lines are 76, 78, 77, 0, 57, 0, 46, 66, 33, 54, 70, 0, 40 and 0 characters
  // long (the program's name as long as "lautdreher"; on Windows with ".exe"); a page is
  // what fits into the window's height, counted in the rows the lines wrap into.
  struct Case {
    bool missing;
    int32_t height;
    bool beep;
    const char* events;
    int32_t columns = 80;
    bool wraps_at_once = false;
  } cases[] = {
      {false, 25, false, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 "},
      {false, 21, false, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 "},
      {false, 20, false, "1 2 3 4 5 6 7 8 9 10 11 12 13 prompt 14 "},
      {false, 19, false, "1 2 3 4 5 6 7 8 9 10 11 12 prompt 13 14 "},
      {false, 10, true, "beep 1 2 3 prompt 4 5 6 7 8 9 10 prompt 11 12 13 14 "},
      {false, 4, false,
       "prompt 1 prompt 2 prompt 3 prompt 4 prompt 5 prompt 6 prompt 7 prompt 8 prompt 9 "
       "prompt 10 prompt 11 prompt 12 prompt 13 prompt 14 "},
      {false, 0, false,
       "prompt 1 prompt 2 prompt 3 prompt 4 prompt 5 prompt 6 prompt 7 prompt 8 prompt 9 "
       "prompt 10 prompt 11 prompt 12 prompt 13 prompt 14 "},
      {true, 4, false, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 "},
      {true, 10, true, "beep 1 2 3 4 5 6 7 8 9 10 11 12 13 14 "},
      // Lines wider than the window take two rows, on both consoles alike (62 columns
      // hold the syntax line with either program name).
      {false, 10, false, "1 prompt 2 3 4 5 6 prompt 7 8 9 10 11 prompt 12 13 14 ", 62},
      {false, 10, false, "1 prompt 2 3 4 5 6 prompt 7 8 9 10 11 prompt 12 13 14 ", 62, true},
      // The first line exactly as wide as the window: one row on a terminal, two on the
      // Windows console.
      {false, 10, false, "1 2 prompt 3 4 5 6 7 8 prompt 9 10 11 12 13 14 ", 76},
      {false, 10, false, "1 prompt 2 3 4 5 6 prompt 7 8 9 10 11 12 13 prompt 14 ", 76, true},
      {false, 25, false, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 ", 76, true},
      {true, 10, false, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 ", 20, true},
      // A width the console does not give: one row a line.
      {false, 10, false, "1 2 3 prompt 4 5 6 7 8 9 10 prompt 11 12 13 14 ", 0},
  };
  for (const Case& c : cases) {
    // Twice on one console: the count starts afresh with every help screen.
    RecordingConsole console(c.missing, c.height, c.columns, c.wraps_at_once);
    ShowHelp(c.beep, console);
    const std::string first = Events(console.events);
    console.events.clear();
    console.lines.clear();
    ShowHelp(c.beep, console);
    EXPECT_EQ(c.events, first) << "height " << c.height << " columns " << c.columns
                               << (c.wraps_at_once ? " at once" : "")
                               << (c.missing ? " missing" : "");
    EXPECT_EQ(c.events, Events(console.events))
        << "second call, height " << c.height << (c.missing ? " missing" : "");
  }
}

}  // namespace
}  // namespace lautdreher
