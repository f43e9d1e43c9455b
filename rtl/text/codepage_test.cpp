/*
 * Pins down how bytes and UTF-16 text turn into each other: strict and lenient UTF-8, the ANSI
 * code page, and file names that must come back byte for byte. The UTF-8 tests call plain
 * functions, while the code page is process-wide state that SetAnsiCodePage switches for every
 * later conversion. Each test that switches it therefore selects UTF-8 again, so that the order of
 * the tests does not matter.
 */
#include "rtl/text/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/text/exceptions.h"
#include "rtl/text/utf8.h"

namespace rtl {
namespace {

// The rejected rows cover overlong forms (C0 80, E0 80 AF), an encoded surrogate (ED A0 80 is
// U+D800), a value past U+10FFFF (F4 90 80 80 is U+110000), stray bytes and cut sequences. EF BF
// BF passes: U+FFFF is a noncharacter, yet well-formed.
TEST(Utf8, StrictRejectsEveryIllFormedSequence) {
  struct Case {
    std::string bytes;
    bool ok;
  } cases[] = {
      {"Rabe", true},          {"\xC3\xA4", true},      {"\xF0\x9D\x90\x80", true},
      {"\xEF\xBF\xBF", true},  {"\xC3", false},         {"\xC0\x80", false},
      {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"\x80", false},         {"\xFF", false},         {"a\xE2\x82", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ok, DecodeUtf8Strict(c.bytes).has_value()) << c.bytes;
}

// ED may only be followed by 80 to 9F, so in ED A0 80 no two bytes belong together and each gives
// its own U+FFFD.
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
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      EncodeUtf8(Text(u"a") + char16_t(0xD800) + u"b"));
  EXPECT_EQ("\xEF\xBF\xBD", EncodeUtf8(Text(1, char16_t(0xDC00))));
}

TEST(AnsiCodePage, CodesetNamesThatMeanUtf8) {
  struct Case {
    const char* codeset;
    bool utf8;
  } cases[] = {{"UTF-8", true},       {"utf8", true},         {"ANSI_X3.4-1968", true},
               {"ISO-8859-1", false}, {"ISO-8859-15", false}, {"CP1252", false}};
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codeset);
    EXPECT_EQ(c.utf8, AnsiIsUtf8()) << c.codeset;
  }
  SetAnsiCodePage("UTF-8");
}

// The euro sign tells the code pages apart: it is A4 in ISO-8859-15 but 80 in CP1252.
TEST(AnsiCodePage, SingleByteCodesetsDecodeEveryByte) {
  SetAnsiCodePage("ISO-8859-15");
  EXPECT_EQ(u"K\u00E4the \u20AC", DecodeAnsi("K\xE4the \xA4"));
  EXPECT_EQ("K\xE4the \xA4", EncodeAnsi(u"K\u00E4the \u20AC"));
  SetAnsiCodePage("CP1252");
  EXPECT_EQ(u"\u20AC", DecodeAnsi("\x80"));
  SetAnsiCodePage("UTF-8");
}

// File names keep every byte: under UTF-8 and under a single-byte code page with gaps
// (ISO-8859-7 has no character for 0xD2 and 0xFF), any byte string decodes and encodes
// back to itself.
TEST(FileNames, EveryByteStringSurvivesTheTripThroughAText) {
  std::vector<std::string> names = {"w\xF6rter.txt",
                                    "erg\xE4\x62nis",
                                    "\xC3\xA4\xFF",
                                    "\xED\xA0\x80",
                                    "\xF0\x9D\x90\x80",
                                    "\x81\x8D",
                                    ""};
  // A fixed seed gives the same 200 names on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int k = 0; k < 200; ++k) {
    std::string bytes;
    for (int j = 0; j < 12; ++j) {
      seed = seed * 1103515245u + 12345u;
      // Takes bits 16 to 23, as the low bits of such a generator repeat quickly; the first step
      // gives 3554416254, hence byte DC. Zero becomes 'x' because a file name cannot hold a NUL.
      bytes += static_cast<char>((seed >> 16) & 0xFF ? (seed >> 16) & 0xFF : 'x');
    }
    names.push_back(bytes);
  }
  for (const char* codeset : {"UTF-8", "ISO-8859-7", "ISO-8859-1"}) {
    SetAnsiCodePage(codeset);
    for (const std::string& name : names) {
      EXPECT_EQ(name, EncodeFileName(DecodeFileName(name))) << codeset << " " << name;
    }
  }
  // The literal expectations below hold under UTF-8 only, so the switch must come before them.
  SetAnsiCodePage("UTF-8");
  // Valid UTF-8 decodes as usual; each stray byte becomes one escape of its own.
  EXPECT_EQ(u"K\u00E4the", DecodeFileName("K\xC3\xA4the"));
  EXPECT_EQ(Text(u"w") + char16_t(0xDCF6) + u"rter", DecodeFileName("w\xF6rter"));
  // The cut sequence gives two escapes (DC00 plus the byte), where DecodeUtf8Lenient gives a
  // single U+FFFD, because both bytes must be recoverable.
  EXPECT_EQ(Text(u"") + char16_t(0xDCE2) + char16_t(0xDC82) + u"(", DecodeFileName("\xE2\x82("));
  // A surrogate pair is never taken for escapes.
  EXPECT_EQ("\xF0\x9D\x90\x80", EncodeFileName(u"\U0001D400"));
}

TEST(Utf8, ExamineCountsLinesWithIllFormedSequences) {
  struct Case {
    std::string bytes;
    bool ill_formed;
    int64_t lines;
    bool multi_byte;
  } cases[] = {
      {"Rabe\nReba\n", false, 0, false},
      {"K\xC3\xA4the\n", false, 0, true},
      {"K\xE4the\nM\xFC\x64\x65\r\nTabu\rB\xE4r\xE4", true, 3, false},
      {"\xE4\xE4\xE4\n", true, 1, false},  // one line however many bytes
      {"a\r\n\xE4", true, 1, false},       // CR LF is one line end
      {"\xC3\xA4\n\xFF", true, 1, true},
  };
  for (const Case& c : cases) {
    const Utf8Facts facts = ExamineUtf8(c.bytes);
    EXPECT_EQ(c.ill_formed, facts.ill_formed) << c.bytes;
    EXPECT_EQ(c.lines, facts.ill_formed_lines) << c.bytes;
    EXPECT_EQ(c.multi_byte, facts.multi_byte) << c.bytes;
  }
}

}  // namespace
}  // namespace rtl
