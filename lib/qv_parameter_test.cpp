#include "lib/qv_parameter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace qv {
namespace {

using rtl::EntryKind;
using rtl::Text;

// A file system that holds exactly these entries, so the path rule does not depend on
// what exists on the machine.
EntryKind FakeEntryKind(rtl::TextView name) {
  static const std::map<Text, EntryKind> entries = {
      {u"/", EntryKind::Directory},
      {u".", EntryKind::Directory},
      {u"..", EntryKind::Directory},
      {u"../out", EntryKind::Directory},
      {u"/usr", EntryKind::Directory},
      {u"/usr/share/dict", EntryKind::Directory},
      {u"/usr/share/dict/ngerman", EntryKind::Other},
      {u"/tmp", EntryKind::Directory},
      {u"/tmp/sub", EntryKind::Directory},
      {u"in.txt", EntryKind::Other},
      {u"/x", EntryKind::Directory},
  };
  const auto it = entries.find(Text(name));
  return it == entries.end() ? EntryKind::Missing : it->second;
}

enum class From { Tokens, Arguments };

struct Case {
  const char* label;
  From from;
  std::vector<Text> input;
  std::vector<Text> dateien;
  std::vector<Text> parameter;
  bool upper = true;
  TCharSet switches = TCharSet{'/'};
};

std::string Join(const std::vector<Text>& texts) {
  std::string joined;
  for (const Text& t : texts) {
    joined += '[';
    joined += rtl::TextToUtf8(t);
    joined += ']';
  }
  return joined;
}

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

TEST(TParamClass, CutsTokensIntoFilesAndSwitches) {
  const Case cases[] = {
      // Taken from the command line.
      {"no arguments", From::Arguments, {}, {}, {}},
      {"two files", From::Arguments, {u"in.txt", u"out.txt"}, {u"in.txt", u"out.txt"}, {}},
      {"/h", From::Arguments, {u"/h"}, {}, {u"/H"}},
      {"/?", From::Arguments, {u"/?"}, {}, {u"/?"}},
      {"/h not upper-cased", From::Arguments, {u"/h"}, {}, {u"/h"}, false},
      {"/ä", From::Arguments, {u"/\u00E4"}, {}, {u"/\u00C4"}},
      {"/hilfe", From::Arguments, {u"/hilfe"}, {}, {u"/Hilfe"}},
      {"/help", From::Arguments, {u"/help"}, {}, {u"/Help"}},
      // A slash after the first character makes a path: one file argument.
      {"in.txt/x", From::Arguments, {u"in.txt/x"}, {u"in.txt/x"}, {}},
      {"/a/b", From::Arguments, {u"/a/b"}, {}, {u"/A", u"/B"}},
      {"//", From::Arguments, {u"//"}, {}, {u"/", u"/"}},
      {"lone slash", From::Arguments, {u"/"}, {}, {u"/"}},
      {"C:/daten/w.txt", From::Arguments, {u"C:/daten/w.txt"}, {u"C:/daten/w.txt"}, {}},
      {"blank inside", From::Arguments, {u"meine datei.txt"}, {u"meine datei.txt"}, {}},
      {"blanks around", From::Arguments, {u"  in.txt  "}, {u"in.txt"}, {}},
      {"bar splits", From::Arguments, {u"a|b"}, {u"a", u"b"}, {}},
      {"blanks next to a bar", From::Arguments, {u"a | b"}, {u"a", u"b"}, {}},
      {"blank only", From::Arguments, {u"   "}, {}, {}},
      {"bars only", From::Arguments, {u"||"}, {}, {}},
      {"blank arguments between",
       From::Arguments,
       {u"a", u" ", u"", u"b", u"\t"},
       {u"a", u"b"},
       {}},
      {"switch mode per token", From::Arguments, {u"x", u"/y", u"z"}, {u"x", u"z"}, {u"/Y"}},
      {"switch with a blank", From::Arguments, {u"/y z"}, {}, {u"/Y z"}},
      {"switch after a bar", From::Arguments, {u"a|/b c"}, {u"a|/b c"}, {}},  // a path
      {"switch after a bar, own argument", From::Arguments, {u"a|", u"/b c"}, {u"a"}, {u"/B c"}},
      {"only the 2nd character", From::Arguments, {u"/xyz"}, {}, {u"/Xyz"}},
      {"code unit above 255", From::Arguments, {u"a\u012Fb"}, {u"a\u012Fb"}, {}},
      {"other switch characters",
       From::Arguments,
       {u"a-b+c"},
       {u"a"},
       {u"-B", u"+C"},
       true,
       TCharSet{'-', '+'}},
      // The path rule, on a fake file system.
      {"existing file",
       From::Arguments,
       {u"/usr/share/dict/ngerman", u"./out.txt"},
       {u"/usr/share/dict/ngerman", u"./out.txt"},
       {}},
      {"new file in an existing directory",
       From::Arguments,
       {u"../out/result.txt"},
       {u"../out/result.txt"},
       {}},
      {"path with blanks around", From::Arguments, {u" ./w.txt "}, {u"./w.txt"}, {}},
      {"path keeps its bar", From::Arguments, {u"/tmp/a|b"}, {u"/tmp/a|b"}, {}},
      {"path between others",
       From::Arguments,
       {u"a|b", u"/tmp/w.txt", u"c/d", u"/e"},
       {u"a", u"b", u"/tmp/w.txt", u"c/d"},
       {u"/E"}},
      {"new file in a missing folder", From::Arguments, {u"nodir/x.out"}, {u"nodir/x.out"}, {}},
      {"new file in a missing root folder",
       From::Arguments,
       {u"/nodir/x.out"},
       {},
       {u"/Nodir", u"/X.out"}},
      {"directory in a directory", From::Arguments, {u"/tmp/sub"}, {u"/tmp/sub"}, {}},
      {"directory with a slash", From::Arguments, {u"/tmp/"}, {u"/tmp/"}, {}},
      {"new name in the root folder", From::Arguments, {u"/new.txt"}, {}, {u"/New.txt"}},
      // Below an existing entry of the root folder: a path, however much of it is missing.
      {"missing folder below /tmp",
       From::Arguments,
       {u"/tmp/fehlt/paare.txt"},
       {u"/tmp/fehlt/paare.txt"},
       {}},
      {"missing list below /usr",
       From::Arguments,
       {u"/A", u"/usr/share/dikt/ngerman", u"paare.txt"},
       {u"/usr/share/dikt/ngerman", u"paare.txt"},
       {u"/A"}},
      {"glued switches", From::Arguments, {u"/A/T"}, {}, {u"/A", u"/T"}},
      // An existing entry of the root folder, a folder too, is a name; the checks refuse
      // a folder as input or output later.
      {"/x names a folder", From::Arguments, {u"/x"}, {u"/x"}, {}},
      {"/? names nothing", From::Arguments, {u"/?"}, {}, {u"/?"}},
      {"// is slashes alone", From::Arguments, {u"//"}, {}, {u"/", u"/"}},
      {"in.txt/x on a file", From::Arguments, {u"in.txt/x"}, {u"in.txt/x"}, {}},
      {"C: does not exist", From::Arguments, {u"C:/daten/w.txt"}, {u"C:/daten/w.txt"}, {}},
      // Handed in directly: no splitting at bars, no whole trimming, no path rule.
      {"tokens as given", From::Tokens, {u"in.txt", u"out.txt"}, {u"in.txt", u"out.txt"}, {}},
      {"tokens keep bars", From::Tokens, {u"a|b"}, {u"a|b"}, {}},
      {"token pieces trimmed", From::Tokens, {u"  a  / b "}, {u"a"}, {u"/ b"}},
      {"blank token", From::Tokens, {u"  "}, {}, {}},
      {"token path is cut", From::Tokens, {u"./out.txt"}, {u"."}, {u"/Out.txt"}},
      {"token switches", From::Tokens, {u"/h", u"x/y"}, {u"x"}, {u"/H", u"/Y"}},
  };
  for (const Case& c : cases) {
    std::vector<Text> tokens;
    CommandLineSource command_line{{}, FakeEntryKind};
    if (c.from == From::Tokens) {
      tokens = c.input;
    } else {
      command_line.arguments = c.input;
    }
    const TParamClass p(tokens, command_line, c.switches, c.upper);
    EXPECT_EQ(Join(c.dateien), Join(Dateien(p))) << c.label;
    EXPECT_EQ(Join(c.parameter), Join(Parameter(p))) << c.label;
    for (int index : {0, -1, p.DateienCount() + 1}) {
      EXPECT_EQ(u"", p.Dateien(index)) << c.label << " Dateien " << index;
    }
    for (int index : {0, -1, p.ParameterCount() + 1}) {
      EXPECT_EQ(u"", p.Parameter(index)) << c.label << " Parameter " << index;
    }
  }
}

TEST(TParamClass, CommandLineTextAndSplitTokens) {
  using parameter_steps::CommandLineText;
  using parameter_steps::SplitTokens;
  EXPECT_EQ(u"a|b c", CommandLineText({u" a ", u"b c"}));
  EXPECT_EQ(u"a|", CommandLineText({u"a", u"  "}));  // the bar before blank arguments
  EXPECT_EQ(u"a|b", CommandLineText({u"a", u"", u"b"}));
  EXPECT_EQ(u"", CommandLineText({}));
  EXPECT_EQ((TokenList{u"a", u" b ", u"c"}), SplitTokens(u"||a| b ||c|"));
  EXPECT_EQ(TokenList{}, SplitTokens(u"|||"));
  EXPECT_EQ(TokenList{}, SplitTokens(u""));
}

// Runs a test in another working directory and returns to the old one.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    char* old = ::getcwd(nullptr, 0);
    old_ = old ? old : "/";
    std::free(old);
    if (::chdir(path.c_str()) != 0) ADD_FAILURE() << "chdir " << path;
  }
  ~WorkingDirectory() {
    if (::chdir(old_.c_str()) != 0) ADD_FAILURE() << "chdir " << old_;
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string old_;
};

// The path rule against the real file system, in a fixture directory that is also the
// working directory, so that relative names have fixed expected pieces.
TEST(TParamClass, PathRuleOnRealFiles) {
  testing_support::TempDir dir;
  dir.Write("words.txt", "Rabe\n");
  ASSERT_EQ(0, ::mkdir((dir.File("sub")).c_str(), 0777));
  const WorkingDirectory in_fixture(dir.path());
  const Text base = rtl::Utf8ToText(dir.path());
  struct Case {
    Text argument;
    std::vector<Text> dateien;
    std::vector<Text> parameter;  // for an absolute name: the last switches
  } cases[] = {
      // Whole file names.
      {base + u"/words.txt", {base + u"/words.txt"}, {}},
      {base + u"/sub/new.txt", {base + u"/sub/new.txt"}, {}},
      {base + u"/sub/../words.txt", {base + u"/sub/../words.txt"}, {}},
      {base + u"/sub",
       {base + u"/sub"},
       {}},  // a directory is a name; the existence test refuses it
      {u"./words.txt", {u"./words.txt"}, {}},
      {u"sub/new.txt", {u"sub/new.txt"}, {}},
      {u"sub/../words.txt", {u"sub/../words.txt"}, {}},
      // A slash after the first character: one name, which the checks may refuse later.
      {u"sub/", {u"sub/"}, {}},
      {u"words.txt/x", {u"words.txt/x"}, {}},
      {u"missing/new.txt", {u"missing/new.txt"}, {}},
      {u"sub/nowhere/w.txt", {u"sub/nowhere/w.txt"}, {}},
      {u"./sub/", {u"./sub/"}, {}},
      {base + u"/sub/", {base + u"/sub/"}, {}},
      // A leading slash that names nothing in the root folder: switches.
      {u"/words.txt", {}, {u"/Words.txt"}},
      // Below an existing entry of the root folder (the fixture's own): a path, which the
      // checks refuse later.
      {base + u"/words.txt/x", {base + u"/words.txt/x"}, {}},
      {base + u"/missing/new.txt", {base + u"/missing/new.txt"}, {}},
  };
  for (const Case& c : cases) {
    const std::string label = rtl::TextToUtf8(c.argument);
    CommandLineSource command_line = ProcessCommandLine();
    command_line.arguments = {c.argument};
    const TParamClass p({}, command_line, TCharSet{'/'}, true);
    EXPECT_EQ(Join(c.dateien), Join(Dateien(p))) << label;
    std::vector<Text> switches = Parameter(p);
    if (c.argument.starts_with(base) && switches.size() > c.parameter.size()) {
      // The switches of the fixture directory's own path come first.
      switches.erase(switches.begin(), switches.end() - c.parameter.size());
    }
    EXPECT_EQ(Join(c.parameter), Join(switches)) << label;
  }
}

}  // namespace
}  // namespace qv
