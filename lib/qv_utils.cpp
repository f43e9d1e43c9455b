#include "lib/qv_utils.h"

namespace qv {

bool IsUpperLetter(char16_t c) {
  const char16_t upper = rtl::UpperChar(c);
  return upper != rtl::LowerChar(c) && upper == c;
}

double ProgressPercent(int32_t base, int64_t total, int64_t done) {
  if (total <= 0 || done <= 0) return 0.0;
  // Extended precision decides the last binary digit, and so the printed figure at ties.
  const long double q = static_cast<long double>(total) / static_cast<long double>(base);
  if (q == 0.0L) return 0.0;
  return static_cast<double>(static_cast<long double>(done) / q);
}

}  // namespace qv
