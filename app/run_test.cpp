/*
 * Compares GroupedNumber with written-out texts, from no separator (999) over the first one (1000)
 * to the largest int32_t.
 */
#include "app/run.h"

#include <gtest/gtest.h>

namespace lautdreher {
namespace {

TEST(GroupedNumber, GroupsOfThreeFromTheRight) {
  struct Case {
    int64_t value;
    const char16_t* text;
  } cases[] = {
      {0, u"0"},
      {7, u"7"},
      {999, u"999"},
      {1000, u"1.000"},
      {12345, u"12.345"},
      {123456, u"123.456"},
      {1234567, u"1.234.567"},
      {2147483647, u"2.147.483.647"},
  };
  // The streamed value tells which case failed.
  for (const Case& c : cases) EXPECT_EQ(rtl::Text(c.text), GroupedNumber(c.value)) << c.value;
}

}  // namespace
}  // namespace lautdreher
