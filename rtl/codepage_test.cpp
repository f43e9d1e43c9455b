/*
 * Checks the UTF-8 converters and the code page conversions against literal bytes and UTF-16 text.
 * The code page set by SetAnsiCodePage outlives a test, so the tests that change it end by setting
 * UTF-8 again.
 */
#include "rtl/codepage.h"

#include <gtest/gtest.h>

#include "rtl/utf8.h"

namespace rtl {
namespace {

// C0 80 and E0 80 AF are overlong forms, ED A0 80 would be the surrogate D800, and F4 90 80 80
// would be 110000, past the last code point 10FFFF.
TEST(Utf8, StrictRejectsEveryIllFormedSequence) {
  struct Case {
    std::string bytes;
    bool ok;
  } cases[] = {
      {"Rabe", true},           {"\xC3\xA4", true},          {"\xF0\x9D\x90\x80", true},
      {"\xEF\xBF\xBF", true},   {"\xC3", false},             {"\xC0\x80", false},
      {"\xE0\x80\xAF", false},  {"\xED\xA0\x80", false},     {"\xF4\x90\x80\x80", false},
      {"\x80", false},          {"\xFF", false},             {"a\xE2\x82", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ok, DecodeUtf8Strict(c.bytes).has_value()) << c.bytes;
}

// After ED only 80 to 9F may follow, so in ED A0 80 each byte is replaced singly.
TEST(Utf8, LenientReplacesEachMaximalSubpart) {
  struct Case {
    std::string bytes;
    Text text;
  } cases[] = {
      {"a\xC3(", u"a\uFFFD("},
      {"\xE2\x82(", u"\uFFFD("},                // a cut three-byte sequence is one U+FFFD
      {"\xF0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // F0 80 is no valid prefix
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x9D\x90\x80", u"\U0001D400"},
      {"\xC3\xA4\xFF", u"\u00E4\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, DecodeUtf8Lenient(c.bytes)) << c.bytes;
}

TEST(Utf8, EncodingWritesLoneSurrogatesAsReplacement) {
  EXPECT_EQ("\xC3\xA4\xF0\x9D\x90\x80", EncodeUtf8(u"\u00E4\U0001D400"));
  // The literal is split because the b would otherwise be read as another hex digit of \xBD.
  EXPECT_EQ("a\xEF\xBF\xBD" "b", EncodeUtf8(Text(u"a") + char16_t(0xD800) + u"b"));
  EXPECT_EQ("\xEF\xBF\xBD", EncodeUtf8(Text(1, char16_t(0xDC00))));
}

TEST(AnsiCodePage, CodesetNamesThatMeanUtf8) {
  struct Case {
    const char* codeset;
    bool utf8;
  } cases[] = {{"UTF-8", true}, {"utf8", true}, {"ANSI_X3.4-1968", true},
               {"ISO-8859-1", false}, {"ISO-8859-15", false}, {"CP1252", false}};
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codeset);
    EXPECT_EQ(c.utf8, AnsiIsUtf8()) << c.codeset;
  }
  // Reached even after a mismatch, since EXPECT_EQ does not leave the test.
  SetAnsiCodePage("UTF-8");
}

TEST(AnsiCodePage, SingleByteCodesetsDecodeEveryByte) {
  SetAnsiCodePage("ISO-8859-15");
  // A4 tells the codesets apart: the euro sign here, the currency sign in ISO-8859-1.
  EXPECT_EQ(u"K\u00E4the \u20AC", DecodeAnsi("K\xE4the \xA4"));
  EXPECT_EQ("K\xE4the \xA4", EncodeAnsi(u"K\u00E4the \u20AC"));
  SetAnsiCodePage("CP1252");
  EXPECT_EQ(u"\u20AC", DecodeAnsi("\x80"));
  SetAnsiCodePage("UTF-8");
}

}  // namespace
}  // namespace rtl
