// The status line on the Windows console: its screen buffer keeps its cells where they are,
// so the figure goes to the position remembered at the start, redirected or not (where the
// output is no console the cursor operations do nothing and the figures follow one another).
//
// While the figures show, the console does not wrap at the line's end: in a window too
// narrow for the line, the figures overwrite its last column instead of filling rows below
// it (and scrolling the window, which moves the remembered row away from the line). The
// closing word is written whole: on the next row when the rest of the line cannot hold it.
#include "lib/qv_konsole.h"
#include "lib/status_line.h"
#include "lib/terminal.h"
#include "lib/terminal_win32.h"
#include "rtl/text/exceptions.h"

namespace qv {

// A line left open by an error (or whose start failed) gets the console's wrapping back.
// The turning mark goes first, so that the line reads as in redirected output and what
// follows (the error) stands behind the figure.
StatusLine::~StatusLine() {
  if (open_ && !mark_.empty() && !ConsoleMissing()) {
    try {
      SetCursor(static_cast<int16_t>(column_ + static_cast<int32_t>(figure_.size())),
                static_cast<int16_t>(row_));
      ClearToLineEnd();
    } catch (const rtl::Exception&) {
      // Reported by whoever writes next.
    }
  }
  terminal::SetWrapAtLineEnd(true);
}

void StatusLine::Begin(rtl::TextView text, rtl::TextView first_figure) {
  terminal::SetWrapAtLineEnd(false);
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
  mark_.clear();  // the figure covers it
  SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
  WriteText(figure);
}

void StatusLine::Finish(rtl::TextView word) {
  SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
  ClearToLineEnd();
  // A word that does not fit into the rest of the row (a window narrower than the line)
  // would write its letters one over the other into the last column, leaving its last one
  // ("Suche Wörter...." in 16 columns): it goes whole to the next row instead, with the
  // wrapping back.
  const int32_t columns = terminal::LineColumns();
  const bool fits =
      columns <= 0 || column_ <= 0 || column_ + static_cast<int64_t>(word.size()) - 1 <= columns;
  if (!fits) {
    terminal::SetWrapAtLineEnd(true);
    WriteLine(u"");
  }
  WriteLine(word);
  open_ = false;
  terminal::SetWrapAtLineEnd(true);
}

}  // namespace qv
