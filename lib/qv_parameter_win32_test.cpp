// The command line on Windows: the raw command line cut into arguments, then into file
// arguments and switches; "/" is only ever a switch character.
#include <gtest/gtest.h>

#include "lib/qv_parameter.h"
#include "rtl/process/raw_command_line.h"

namespace qv {
namespace {

using rtl::Text;

// The accessors count from 1, so the loop runs from 1 to the count inclusive; index 0 would only
// yield the empty text.
std::vector<Text> Dateien(const TParamClass& p) {
  std::vector<Text> items;
  for (int32_t i = 1; i <= p.DateienCount(); ++i) items.push_back(p.Dateien(i));
  return items;
}

std::vector<Text> Parameter(const TParamClass& p) {
  std::vector<Text> items;
  for (int32_t i = 1; i <= p.ParameterCount(); ++i) items.push_back(p.Parameter(i));
  return items;
}

// An empty std::function tests false, and CommandLineTokens then skips IsWholeFileName, so all
// arguments go through the joining and splitting at bars.
TEST(TParamClassWin32, TheProcessCommandLineHasNoPathRule) {
  EXPECT_FALSE(ProcessCommandLine().entry_kind);
}

// With "C:/daten/w.txt" the first "/" stores "C:" as a file argument and turns switch mode on, the
// second stores "/daten" as "/Daten", and the end of the token stores "/W.txt". The arguments "
// ", "|" and "||" join to "||||", which holds no token.
TEST(TParamClassWin32, RawCommandLinesCutIntoFilesAndSwitches) {
  struct Case {
    const char16_t* line;
    std::vector<Text> dateien;
    std::vector<Text> parameter;
  } cases[] = {
      {u"lautdreher.exe", {}, {}},
      {u"lautdreher.exe in.txt out.txt", {u"in.txt", u"out.txt"}, {}},
      {u"lautdreher.exe /h", {}, {u"/H"}},
      {u"lautdreher.exe /?", {}, {u"/?"}},
      {u"lautdreher.exe C:\\daten\\w.txt D:\\w.out", {u"C:\\daten\\w.txt", u"D:\\w.out"}, {}},
      {u"lautdreher.exe C:/daten/w.txt", {u"C:"}, {u"/Daten", u"/W.txt"}},
      {u"lautdreher.exe ./words.txt out", {u".", u"out"}, {u"/Words.txt"}},
      {u"lautdreher.exe \"meine datei.txt\" x", {u"meine datei.txt", u"x"}, {}},
      {u"lautdreher.exe \" in.txt \" out", {u"in.txt", u"out"}, {}},
      {u"lautdreher.exe a|b", {u"a", u"b"}, {}},
      {u"lautdreher.exe \"  \" | ||", {}, {}},
      {u"lautdreher.exe x /y z", {u"x", u"z"}, {u"/Y"}},
      {u"lautdreher.exe \"/y z\"", {}, {u"/Y z"}},
      {u"lautdreher.exe \"\" x", {u"x"}, {}},
      {u"lautdreher.exe a\"\"b", {u"ab"}, {}},
      {u"\"C:\\Program Files\\lautdreher.exe\" /\u00E4", {}, {u"/\u00C4"}},
  };
  for (const Case& c : cases) {
    const CommandLineSource source{rtl::RawCommandLineArguments(c.line), {}};
    // The empty first argument selects `source`; a non-empty list would be used instead of it.
    const TParamClass p({}, source, TCharSet{'/'}, true);
    EXPECT_EQ(c.dateien, Dateien(p)) << rtl::TextToUtf8(c.line);
    EXPECT_EQ(c.parameter, Parameter(p)) << rtl::TextToUtf8(c.line);
  }
}

}  // namespace
}  // namespace qv
