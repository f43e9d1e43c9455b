/*
 * Expands a pattern in one pass from left to right: ordinary units are copied, and each conversion
 * takes the next argument, which must be of exactly its kind, or the call ends in EConvertError.
 * Two-decimal numbers are rounded on a string of decimal digits rather than by snprintf's own
 * rounding to two places.
 */
#include "rtl/text/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rtl/text/exceptions.h"
#include "rtl/text/format_settings.h"

namespace rtl {
namespace {

[[noreturn]] void BadFormat(TextView pattern) {
  throw Exception(u"EConvertError",
                  u"Format \"" + Text(pattern) + u"\" ungültig oder inkompatibel mit Argument");
}

}  // namespace

Text FormatFixed2(double value, char16_t decimal_separator) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  // 18 significant digits of the exact binary value; long double holds every double exactly.
  char buffer[64];
  // Yields one digit, a separator, 17 digits and the exponent. The separator at buffer[1] is
  // skipped unread, so a comma from the locale does no harm.
  std::snprintf(buffer, sizeof buffer, "%.17Le", static_cast<long double>(std::fabs(value)));
  std::string digits(1, buffer[0]);
  digits.append(buffer + 2, 17);
  const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  // 0.125 gives the digits 125..., exponent -1 and keep 2: kept is 12, the dropped 5 rounds it to
  // 13, and padding makes it 013, hence 0.13.
  const int keep = exponent + 1 + 2;  // digits up to the second decimal
  std::string kept;
  int round_digit = 0;
  if (keep <= 0) {
    kept = "0";
    // At keep 0 the first digit is the third decimal and can still round up to 0.01; any smaller
    // value becomes 0.00.
    round_digit = keep == 0 ? digits[0] - '0' : 0;
  } else if (keep < 18) {
    kept = digits.substr(0, static_cast<size_t>(keep));
    round_digit = digits[static_cast<size_t>(keep)] - '0';
  } else {
    kept = digits + std::string(static_cast<size_t>(keep - 18), '0');
  }
  if (round_digit >= 5) {  // half-up on the first dropped digit, with carry
    size_t k = kept.size();
    while (k > 0 && kept[k - 1] == '9') kept[--k] = '0';
    // All nines: 9.996 keeps 999, which turns to 000 and needs a new leading 1 for 10.00.
    if (k == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[k - 1];
    }
  }
  if (kept.size() < 3) kept.insert(0, 3 - kept.size(), '0');
  // -0.001 comes out as 0.00, without a minus.
  bool all_zero = kept.find_first_not_of('0') == std::string::npos;
  Text out;
  if (value < 0 && !all_zero) out.push_back(u'-');
  out.append(kept.begin(), kept.end() - 2);
  out.push_back(decimal_separator);
  out.append(kept.end() - 2, kept.end());
  return out;
}

Text Format(TextView pattern, std::initializer_list<FormatValue> args) {
  Text out;
  auto next = args.begin();
  for (size_t k = 0; k < pattern.size(); ++k) {
    const char16_t c = pattern[k];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    const TextView rest = pattern.substr(k + 1);
    if (!rest.empty() && rest[0] == u'%') {
      out.push_back(u'%');
      ++k;
      continue;
    }
    // Too few arguments raise; surplus ones are ignored.
    if (next == args.end()) BadFormat(pattern);
    const auto& arg = next->arg;
    ++next;
    if (!rest.empty() && rest[0] == u's' && std::holds_alternative<Text>(arg)) {
      out += std::get<Text>(arg);
      k += 1;
    } else if (!rest.empty() && rest[0] == u'd' && std::holds_alternative<int64_t>(arg)) {
      out += IntToText(std::get<int64_t>(arg));
      k += 1;
    } else if (rest.substr(0, 4) == u"1.2f" && std::holds_alternative<double>(arg)) {
      out += FormatFixed2(std::get<double>(arg), FormatSettings().DecimalSeparator);
      k += 4;
    } else {
      BadFormat(pattern);
    }
  }
  return out;
}

}  // namespace rtl
