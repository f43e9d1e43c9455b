// The code-page layer on the system's own conversions.
#include "rtl/text/codepage_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "rtl/files/text_file.h"
#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/string_list.h"

namespace rtl {
namespace {

TEST(AnsiCodePageWin32, StartUpTakesTheSystemsAnsiCodePage) {
  InitAnsiCodePage();
  EXPECT_EQ(GetACP() == CP_UTF8, AnsiIsUtf8());
  char expected[8] = {};
  const int n = WideCharToMultiByte(CP_ACP, 0, L"K\u00E4the", 5, expected, 8, nullptr, nullptr);
  EXPECT_EQ(std::string(expected, static_cast<size_t>(n)), EncodeAnsi(u"K\u00E4the"));
  SetAnsiCodePage("UTF-8");
}

TEST(AnsiCodePageWin32, CodesetNamesSelectTheSystemsCodePages) {
  struct Case {
    const char* codeset;
    const char16_t* text;
    std::string bytes;
  } cases[] = {
      {"UTF-8", u"\u00E4", "\xC3\xA4"},  {"utf8", u"\u00E4", "\xC3\xA4"},
      {"CP1252", u"\u20AC", "\x80"},     {"WINDOWS-1252", u"\u20AC", "\x80"},
      {"1252", u"\u00E4", "\xE4"},       {"CP850", u"\u00E4", "\x84"},
      {"IBM437", u"\u00E4", "\x84"},     {"ISO-8859-15", u"\u20AC", "\xA4"},
      {"ISO-8859-1", u"\u00E4", "\xE4"},
  };
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codeset);
    EXPECT_EQ(c.bytes, EncodeAnsi(c.text)) << c.codeset;
    EXPECT_EQ(c.text, DecodeAnsi(c.bytes)) << c.codeset;
  }
  SetAnsiCodePage("UTF-8");
}

TEST(AnsiCodePageWin32, AnUnknownCodesetFailsTheConversion) {
  SetAnsiCodePage("KLINGON-1");
  EXPECT_THROW(EncodeAnsi(u"a"), Exception);
  EXPECT_THROW(DecodeAnsi("a"), Exception);
  SetAnsiCodePage("UTF-8");
}

TEST(AnsiCodePageWin32, WhatTheCodePageLacksBecomesTheSystemsDefault) {
  // Flags 0 and no default character: best fit where the system has one, else "?".
  EXPECT_EQ("?", EncodeCodePage(28591, u"\u20AC"));
  EXPECT_EQ("a", EncodeCodePage(1252, u"\u0101"));
  EXPECT_EQ("\x84", EncodeCodePage(850, u"\u00E4"));  // a console on code page 850
  EXPECT_EQ("\xEF\xBF\xBD", EncodeCodePage(CP_UTF8, Text(1, char16_t(0xD800))));
}

TEST(TextFileWin32, SingleByteCodePageHasNoMarkAndWritesTheDefaultCharacter) {
  SetAnsiCodePage("ISO-8859-1");
  StringList list;
  SplitLines(DecodeTextBytes("K\xE4the\r\n").text, list);
  list.Add(u"\u20AC");
  list.SetEncoding(TextEncoding::Ansi);
  EXPECT_EQ("K\xE4the\r\n?\r\n", EncodeTextBytes(list));
  SetAnsiCodePage("UTF-8");
}

// The plain result is UTF-8 here whatever the ANSI code page, as other tools on Windows
// read it; so it is the same file as on a UTF-8 Linux.
TEST(TextFileWin32, PlainResultIsUtf8InEveryCodePage) {
  SetAnsiCodePage("1252");
  StringList list;
  list.SetEncoding(TextEncoding::Ansi);
  list.Add(u"T\u00E4bu\tTub\u00E4");
  list.Add(u"Rabe\u015D\tReba\u015D");
  int32_t substituted = -1;
  EXPECT_EQ(
      "T\xC3\xA4"
      "bu\tTub\xC3\xA4\nRabe\xC5\x9D\tReba\xC5\x9D\n",
      EncodePlainTextBytes(list, substituted));
  EXPECT_EQ(0, substituted);
  EXPECT_EQ(u"UTF-8", ToolTextEncodingName());
  SetAnsiCodePage("UTF-8");
}

}  // namespace
}  // namespace rtl
