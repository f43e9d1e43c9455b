// A terminal's answer to the cursor position query, ESC [ row ; column R, found among other
// bytes. Pure and async-signal-safe: the restore after a signal looks for it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::terminal {

struct CursorReport {
  size_t start = 0;
  size_t length = 0;
  int32_t row = 0;
  int32_t column = 0;
};

// Finds the first complete answer that begins at or after `from`; false when none.
inline bool FindCursorReport(std::string_view bytes, size_t from, CursorReport& report) {
  for (size_t start = bytes.find('\x1b', from); start != std::string_view::npos;
       start = bytes.find('\x1b', start + 1)) {
    size_t k = start + 1;
    if (k >= bytes.size() || bytes[k] != '[') continue;
    int32_t numbers[2] = {0, 0};
    bool ok = true;
    for (int part = 0; part < 2 && ok; ++part) {
      const size_t digits = ++k;
      // At most 6 digits: no terminal is that large, and the value cannot overflow.
      while (k < bytes.size() && k - digits < 6 && bytes[k] >= '0' && bytes[k] <= '9') {
        numbers[part] = numbers[part] * 10 + (bytes[k] - '0');
        ++k;
      }
      ok = k > digits && k < bytes.size() && bytes[k] == (part == 0 ? ';' : 'R');
    }
    if (!ok) continue;
    report = CursorReport{start, k + 1 - start, numbers[0], numbers[1]};
    return true;
  }
  return false;
}

}  // namespace qv::terminal
