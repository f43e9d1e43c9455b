// The "%1.2f" conversion against an exact decimal reference: the stored binary value is
// expanded exactly, taken to 18 significant digits, then rounded half-up at the second
// decimal.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "rtl/text/format.h"

namespace {

using rtl::Text;

// The exact decimal digits of |value| (no leading zeros; "0" for zero) and the number of
// digits before the decimal point (may be <= 0).
struct Decimal {
  std::string digits;
  int point = 0;
};

// Little-endian base-10^9 limbs: simple and exact.
constexpr uint64_t kLimb = 1000000000;

void MultiplySmall(std::vector<uint64_t>& number, uint64_t factor) {
  uint64_t carry = 0;
  for (uint64_t& limb : number) {
    const uint64_t v = limb * factor + carry;  // < 10^9 * 2^31 + carry: fits 64 bits
    limb = v % kLimb;
    carry = v / kLimb;
  }
  while (carry > 0) {
    number.push_back(carry % kLimb);
    carry /= kLimb;
  }
}

Decimal ExactDecimal(double value) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // value = f * 2^e
  // 53 significant bits as an integer: |value| = mantissa * 2^(exponent - 53).
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  if (mantissa == 0) return {"0", 1};
  int shift = exponent - 53;
  std::vector<uint64_t> number = {mantissa % kLimb, mantissa / kLimb % kLimb,
                                  mantissa / kLimb / kLimb};
  int decimals = 0;
  // mantissa * 2^shift: doubling for a positive shift; for a negative one,
  // mantissa * 5^-shift / 10^-shift. In steps of 2^31 and 5^13 (both below 2^31).
  for (; shift >= 31; shift -= 31) MultiplySmall(number, uint64_t{1} << 31);
  for (; shift > 0; --shift) MultiplySmall(number, 2);
  for (; shift <= -13; shift += 13, decimals += 13) MultiplySmall(number, 1220703125);
  for (; shift < 0; ++shift, ++decimals) MultiplySmall(number, 5);
  Decimal d;
  char limb[16];
  for (auto it = number.rbegin(); it != number.rend(); ++it) {
    std::snprintf(limb, sizeof limb, "%09llu", static_cast<unsigned long long>(*it));
    d.digits += limb;
  }
  d.point = static_cast<int>(d.digits.size()) - decimals;
  const size_t first = d.digits.find_first_not_of('0');
  d.digits.erase(0, first);
  d.point -= static_cast<int>(first);
  return d;
}

// Adds one unit in the last place of a digit string; gives true when it grew a digit.
bool Increment(std::string& digits) {
  size_t k = digits.size();
  while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
  if (k == 0) {
    digits.insert(digits.begin(), '1');
    return true;
  }
  ++digits[k - 1];
  return false;
}

// The reference conversion. `half_even` selects how an exact tie at the 19th significant
// digit is settled when taking 18 digits.
Text Reference(double value, char16_t separator, bool half_even) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  Decimal d = ExactDecimal(value);
  if (d.digits.size() > 18) {
    const std::string dropped = d.digits.substr(18);
    d.digits.resize(18);
    const bool more_than_half =
        dropped[0] > '5' ||
        (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
    const bool tie = dropped[0] == '5' && !more_than_half;
    const bool odd = (d.digits.back() - '0') % 2 == 1;
    if (more_than_half || (tie && (!half_even || odd))) {
      if (Increment(d.digits)) {
        d.digits.pop_back();
        ++d.point;
      }
    }
  }
  // Align to two decimals: integer digits, then exactly three more (two kept, one deciding).
  std::string fixed;  // digits of value * 1000, truncated
  const int wanted = d.point + 3;
  if (wanted <= 0) {
    fixed = "0";
  } else {
    fixed = d.digits.substr(0, static_cast<size_t>(std::min<int>(wanted, d.digits.size())));
    fixed.append(static_cast<size_t>(wanted) - fixed.size(), '0');
  }
  const char decider = fixed.back();
  std::string kept = fixed.size() > 1 ? fixed.substr(0, fixed.size() - 1) : "0";
  if (decider >= '5') Increment(kept);
  while (kept.size() < 3) kept.insert(kept.begin(), '0');
  Text out;
  if (value < 0 && kept.find_first_not_of('0') != std::string::npos) out.push_back(u'-');
  for (size_t k = 0; k + 2 < kept.size(); ++k) out.push_back(kept[k]);
  out.push_back(separator);
  out.push_back(kept[kept.size() - 2]);
  out.push_back(kept[kept.size() - 1]);
  return out;
}

std::string Show(const Text& text) { return rtl::TextToUtf8(text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const char16_t separator = size > 8 && data[8] % 2 ? u'.' : u',';
  char shown[64];
  std::snprintf(shown, sizeof shown, "%a (%.25g)", value, value);

  const Text got = rtl::FormatFixed2(value, separator);
  const Text want = Reference(value, separator, true);
  FUZZ_CHECK(got == want, std::string(shown) + ": got " + Show(got) + ", want " + Show(want));
  // Below 10^15 an exact tie at the 19th digit can never reach the second decimal, so
  // the tie rule of the 18-digit step does not matter there. The progress figure lives
  // in 0..100.
  if (std::fabs(value) < 1e15) {
    const Text half_up = Reference(value, separator, false);
    FUZZ_CHECK(got == half_up,
               std::string(shown) + ": got " + Show(got) + ", half-up gives " + Show(half_up));
  }
  // Through the pattern, with the process decimal separator (a comma here).
  const Text line = rtl::Format(u"%1.2f%% (%d)", {value, 7});
  FUZZ_CHECK(line == Reference(value, u',', true) + u"% (7)", Show(line));
  return 0;
}
