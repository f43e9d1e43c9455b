/*
 * Checks pattern expansion, the patterns it must refuse, and the German messages of I/O result
 * codes.
 */
#include "rtl/text/format.h"

#include <gtest/gtest.h>

#include "rtl/text/exceptions.h"

namespace rtl {
namespace {

TEST(Format, ReplacesConversionsInOrder) {
  EXPECT_EQ(u"Indatei: \"w.txt\"", Format(u"Indatei: \"%s\"", {u"w.txt"}));
  // "%%s" yields a literal "%s" and takes no argument, so 100 still goes to the last "%d".
  EXPECT_EQ(u"a 12 -3 %s 100%", Format(u"%s %d %d %%s %d%%", {u"a", 12, -3, 100}));
  EXPECT_EQ(u"%d", Format(u"%s", {u"%d"}));  // arguments are not scanned again
  EXPECT_EQ(u"", Format(u"", {}));
}

TEST(Format, RejectsWhatTheProgramNeverUses) {
  // With one text as the only argument, "%s %s" runs out of arguments; the others fail at their
  // first conversion, by an unknown form or by the argument's kind.
  const char16_t* bad[] = {u"%x", u"%d", u"%s %s", u"%", u"%5d", u"%1.2f"};
  for (const char16_t* pattern : bad) {
    EXPECT_THROW(Format(pattern, {u"only text"}), Exception) << TextToUtf8(pattern);
  }
}

TEST(IoErrorMessage, GermanTextsAndTheGenericForm) {
  EXPECT_EQ(u"Datei nicht gefunden", IoErrorMessage(IoResult::kFileNotFound));
  EXPECT_EQ(u"Zu viele geöffnete Dateien", IoErrorMessage(IoResult::kTooManyOpenFiles));
  EXPECT_EQ(u"E/A-Fehler 105", IoErrorMessage(IoResult::kNotOpenForOutput));
  EXPECT_EQ(u"E/A-Fehler 109", IoErrorMessage(IoResult::kBrokenPipe));
  EXPECT_EQ(u"EInOutError", EInOutError(IoResult::kAccessDenied).ClassName());
  EXPECT_EQ(u"Dateizugriff verweigert", EInOutError(IoResult::kAccessDenied).Message());
}

}  // namespace
}  // namespace rtl
