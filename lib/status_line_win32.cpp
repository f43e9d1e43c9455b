// The status line on the Windows console: its screen buffer keeps its cells where they are,
// so the figure goes to the position remembered at the start, redirected or not (where the
// output is no console the cursor operations do nothing and the figures follow one another).
#include "lib/qv_konsole.h"
#include "lib/status_line.h"

namespace qv {

StatusLine::~StatusLine() = default;

void StatusLine::Begin(rtl::TextView text, rtl::TextView first_figure) {
  WriteText(text);
  CursorPosition(column_, row_);
  WriteText(first_figure);
  figure_ = rtl::Text(first_figure);
  turned_ = std::chrono::steady_clock::now();
  open_ = true;
}

void StatusLine::Working() {
  if (ConsoleMissing() || !open_ || !TimeToTurn()) return;
  SetCursor(static_cast<int16_t>(column_ + static_cast<int32_t>(figure_.size())),
            static_cast<int16_t>(row_));
  WriteText(mark_);
}

void StatusLine::Show(rtl::TextView figure) {
  SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
  WriteText(figure);
}

void StatusLine::Finish(rtl::TextView word) {
  SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
  ClearToLineEnd();
  WriteLine(word);
  open_ = false;
}

}  // namespace qv
