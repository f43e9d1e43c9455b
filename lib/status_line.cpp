// What both consoles share of the status line.
#include "lib/status_line.h"

#include "lib/qv_konsole.h"

namespace qv {

rtl::Text ClipToWindow(rtl::TextView text, int32_t column, int32_t width) {
  // Both end columns count: from column 78 in a window of 80, 80 - 78 + 1 = 3 code units fit.
  const int64_t room = static_cast<int64_t>(width) - column + 1;
  if (room <= 0) return rtl::Text();
  return rtl::Text(text.substr(0, static_cast<size_t>(room)));
}

bool StatusLine::TimeToTurn() {
  const auto now = std::chrono::steady_clock::now();
  if (now - turned_ < kTurnEvery) return false;
  turned_ = now;
  // Counted before Mark() reads it, so a new object's first mark is kMarks[1], the slash.
  ++turns_;
  mark_ = Mark();
  return true;
}

bool StatusLine::AbortRequested() { return EscapePressed(); }

}  // namespace qv
