#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/system.h"

namespace lautdreher {
namespace {

using rtl::Text;

// Records the help screen as events: "beep", "prompt" (with the wait and the line end
// behind it, checked to come in that order) and "1".."14" for the help lines.
class RecordingConsole : public HelpConsole {
 public:
  RecordingConsole(bool missing, int32_t height) : missing_(missing), height_(height) {}

  bool ConsoleMissing() override { return missing_; }
  int32_t WindowHeight() override { return height_; }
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
      u"Syntax: " + program + u" <Indatei> <Outdatei> [/?|/H]",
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

TEST(ShowHelp, PagesByWindowHeight) {
  struct Case {
    bool missing;
    int32_t height;
    bool beep;
    const char* events;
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
  };
  for (const Case& c : cases) {
    // Twice on one console: the count starts afresh with every help screen.
    RecordingConsole console(c.missing, c.height);
    ShowHelp(c.beep, console);
    const std::string first = Events(console.events);
    console.events.clear();
    console.lines.clear();
    ShowHelp(c.beep, console);
    EXPECT_EQ(c.events, first) << "height " << c.height << (c.missing ? " missing" : "");
    EXPECT_EQ(c.events, Events(console.events))
        << "second call, height " << c.height << (c.missing ? " missing" : "");
  }
}

}  // namespace
}  // namespace lautdreher
