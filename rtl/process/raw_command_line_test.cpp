/*
 * Checks the command-line cutter against a table of lines with their expected arguments, then
 * against lines with a NUL inside, which the table's pointer-based entries can't carry.
 */
#include "rtl/process/raw_command_line.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

// A quote pair counts by position: before an argument it is skipped, so `"" x` gives only x, while
// inside one it is an empty stretch, so `a""b` gives ab.
TEST(RawCommandLine, CutsByQuotesWithoutEscapes) {
  struct Case {
    const char16_t* line;
    std::vector<Text> arguments;
  } cases[] = {
      {u"prog", {}},
      {u"", {}},
      {u"prog a \"b c\"d", {u"a", u"b cd"}},
      {u"prog \"\" x", {u"x"}},
      {u"prog a\"\"b", {u"ab"}},
      {u"\"C:\\Program Files\\p.exe\" in.txt out.txt", {u"in.txt", u"out.txt"}},
      {u"prog \t\r\n a", {u"a"}},
      {u"prog \"\"\"\" \"\" a", {u"a"}},
      {u"prog \"a\tb\"", {u"a\tb"}},
      {u"prog C:\\daten\\ \"x\\\"y", {u"C:\\daten\\", u"x\\y"}},  // a backslash escapes nothing
      {u"prog a \"", {u"a"}},                                     // a lone quote at the end
      {u"prog a \" \" b", {u"a", u" ", u"b"}},                    // a quoted blank is kept
      {u"prog \"unclosed stretch", {u"unclosed stretch"}},
      {u"prog /h|x /?", {u"/h|x", u"/?"}},
      {u"prog \u00E4rger.txt", {u"\u00E4rger.txt"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.arguments, RawCommandLineArguments(c.line)) << TextToUtf8(c.line);
  }
}

TEST(RawCommandLine, NulEndsTheLine) {
  const Text line = Text(u"prog a ") + u'\0' + u" b";
  EXPECT_EQ(std::vector<Text>{u"a"}, RawCommandLineArguments(line));
  // The NUL also ends an open quoted stretch: the blank before it stays in the argument, and b is
  // never reached.
  const Text quoted = Text(u"prog \"a ") + u'\0' + u" b\"";
  EXPECT_EQ(std::vector<Text>{u"a "}, RawCommandLineArguments(quoted));
}

}  // namespace
}  // namespace rtl
