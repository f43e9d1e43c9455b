// The code page's rules for file names on the Linux layer, where names are bytes in the
// locale's character set (Windows takes names as UTF-16 and never encodes them).
#include <gtest/gtest.h>

#include <string>

#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"

namespace rtl {
namespace {

// A pair whose second half lies in the escapes' range (U+1F48E: D83D DC8E) is one
// character in every code page; a character the code page lacks, or a lone surrogate,
// makes the name unusable, never a name with a substitute.
TEST(AnsiCodePage, FileNamesKeepPairsAndRefuseWhatTheCodePageLacks) {
  const Text gem = u"\U0001F48E.txt";
  SetAnsiCodePage("UTF-8");
  EXPECT_EQ("\xF0\x9F\x92\x8E.txt", EncodeFileName(gem));
  EXPECT_THROW(EncodeFileName(Text(u"a") + char16_t(0xD83D) + u".txt"), EEncodingError);
  EXPECT_THROW(EncodeFileName(Text(u"a") + char16_t(0xDE00)), EEncodingError);
  SetAnsiCodePage("GB18030");
  const std::string native = EncodeFileName(gem);
  EXPECT_EQ("\x94\x39\xD7\x36.txt", native);
  EXPECT_EQ(gem, DecodeFileName(native));
  SetAnsiCodePage("ISO-8859-1");
  EXPECT_EQ("K\xE4the", EncodeFileName(u"K\u00E4the"));
  EXPECT_THROW(EncodeFileName(u"\u017Babe"), EEncodingError);
  // Text, by contrast, gets "?" for what the code page lacks.
  EXPECT_EQ("?abe", EncodeAnsi(u"\u017Babe"));
  SetAnsiCodePage("UTF-8");
}

}  // namespace
}  // namespace rtl
