// Pattern formatting: "%s" (text), "%d" (integer), "%1.2f" (two decimals), "%%".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "rtl/text/text.h"

namespace rtl {

// One argument of Format; texts, integers and floating values convert implicitly.
struct FormatValue {
  FormatValue(TextView t) : arg(Text(t)) {}
  FormatValue(const Text& t) : arg(t) {}
  FormatValue(const char16_t* t) : arg(Text(t)) {}
  FormatValue(int v) : arg(static_cast<int64_t>(v)) {}
  FormatValue(int64_t v) : arg(v) {}
  FormatValue(double v) : arg(v) {}
  std::variant<Text, int64_t, double> arg;
};

// Replaces each conversion by the next argument in order; the result is not scanned
// again. "%1.2f" uses the decimal separator of the process format settings. Raises
// EConvertError on a conversion the program never uses or an argument of the wrong kind.
Text Format(TextView pattern, std::initializer_list<FormatValue> args);

// Fixed notation with exactly two decimals: the value's binary expansion is taken to 18
// significant digits, then rounded half-up at the second decimal (0.125 -> 0.13).
Text FormatFixed2(double value, char16_t decimal_separator);

}  // namespace rtl
