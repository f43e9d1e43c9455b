#include "app/search_progress.h"

#include <gtest/gtest.h>

#include "lib/qv_utils.h"
#include "rtl/text/format_settings.h"

namespace lautdreher {
namespace {

class ProgressFigure : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = rtl::FormatSettings().DecimalSeparator; }
  void TearDown() override { rtl::FormatSettings().DecimalSeparator = saved_; }

 private:
  char16_t saved_ = u'.';
};

// ProgressPercent with base 100 and the "%1.2f%% (%d)" text, with the rounding of the
// stored binary value (18 significant digits, then half-up at the second decimal).
TEST_F(ProgressFigure, PercentAndTwoDecimalRounding) {
  struct Case {
    int64_t processed;
    int64_t analysed;
    int32_t results;
    char16_t separator;
    const char16_t* expected;
  } cases[] = {
      {0, 800, 0, u'.', u"0.00% (0)"},
      {0, 800, 0, u',', u"0,00% (0)"},
      {1, 800, 0, u',', u"0,13% (0)"},  // 0.125 is exact: half-up; printf("%.2f") gives 0.12
      {1, 160, 3, u'.', u"0.63% (3)"},  // 0.625 exact: printf gives 0.62
      {5, 32, 2, u'.', u"15.63% (2)"},  // 15.625 exact: printf gives 15.62
      {3, 8, 1, u'.', u"37.50% (1)"},
      {24999, 25000, 7, u',', u"100,00% (7)"},  // 99.996 carries into the hundreds
      {19999, 20000, 0, u'.', u"100.00% (0)"},  // 99.995 is stored as 99.99500000000000455
      {201, 20000, 0, u'.',
       u"1.00% (0)"},  // 1.005 is stored as 1.00499999...: the binary digits count
      {1, 3, 0, u'.', u"33.33% (0)"},
      {2, 3, 0, u'.', u"66.67% (0)"},
      {800, 800, 400, u',', u"100,00% (400)"},
      {5, 0, 0, u'.', u"0.00% (0)"},  // no candidates
      {-1, 800, 0, u'.', u"0.00% (0)"},
      {100001, 300007, 12, u',', u"33,33% (12)"},
      {2147483647, 2147483647, 2147483647, u'.', u"100.00% (2147483647)"},
  };
  for (const Case& c : cases) {
    rtl::FormatSettings().DecimalSeparator = c.separator;
    EXPECT_EQ(rtl::TextToUtf8(c.expected),
              rtl::TextToUtf8(ProgressText(c.processed, c.analysed, c.results)))
        << c.processed << " of " << c.analysed;
  }
}

TEST(ProgressPercent, ZeroWhenNothingToShare) {
  EXPECT_EQ(0.0, qv::ProgressPercent(100, 0, 5));
  EXPECT_EQ(0.0, qv::ProgressPercent(100, -3, 5));
  EXPECT_EQ(0.0, qv::ProgressPercent(100, 800, 0));
  EXPECT_EQ(0.125, qv::ProgressPercent(100, 800, 1));
  EXPECT_EQ(50.0, qv::ProgressPercent(1000, 800, 40));  // another base scales the same way
}

// What of a text written from a column fits into a window: never wrapped onto a next row.
TEST(ClipToWindow, KeepsWhatFitsFromTheColumnOn) {
  struct Case {
    const char16_t* text;
    int32_t column;
    int32_t width;
    const char16_t* expected;
  } cases[] = {
      {u"Suche Wörter...", 1, 100, u"Suche Wörter..."},
      {u"Suche Wörter...", 1, 15, u"Suche Wörter..."},  // fills the row exactly
      {u"Suche Wörter...", 1, 10, u"Suche Wört"},
      {u"Suche Wörter...", 1, 1, u"S"},
      {u"12.34% (5)", 16, 20, u"12.34"},
      {u"OK.", 16, 18, u"OK."},
      {u"OK.", 16, 17, u"OK"},
      {u"0,00%", 16, 15, u""},  // the figure's column lies beyond the window
      {u"0,00%", 17, 15, u""},
      {u"OK.", 16, 0, u""},
      {u"", 1, 80, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::TextToUtf8(c.expected), rtl::TextToUtf8(ClipToWindow(c.text, c.column, c.width)))
        << rtl::TextToUtf8(c.text) << " at " << c.column << " in " << c.width;
  }
}

}  // namespace
}  // namespace lautdreher
