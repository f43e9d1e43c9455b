// The search line on a POSIX terminal: "Suche Wörter..." with a figure rewritten in place,
// closed by "OK." or, when Escape was pressed, "Abbruch.".
//
// Unlike the Windows console's screen buffer, whose cells stay where they are, a terminal's
// window may be narrower than the line, may be resized while the program runs (reflowing
// its lines or pulling scrollback into view), and the shell writes job messages around
// Ctrl+Z / fg. So on
// a terminal the line is written with autowrap off and clipped to the window, never
// wrapping, and after a resize or a continue the remembered position is taken anew before
// it is used. Redirected output gets the plain steps unchanged (the cursor operations do
// nothing there, and the figures follow one another).
#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/lautdreher.h"
#include "app/pair_search.h"
#include "app/search_progress.h"
#include "lib/qv_konsole.h"
#include "lib/terminal_posix.h"

namespace lautdreher {
namespace {

constexpr char16_t kSearching[] = u"Suche Wörter...";
constexpr int32_t kSearchingColumns = 15;
constexpr char16_t kFirstFigure[] = u"0,00%";  // fixed text with a comma, whatever the locale

class TerminalProgress : public SearchProgress {
 public:
  ~TerminalProgress() override { qv::terminal::SetAutowrap(true); }

  void Start() override {
    qv::terminal::SetAutowrap(false);
    changes_ = qv::terminal::ScreenChanges();
    width_ = Columns();
    // Taken before the text goes out: in a window just as wide as the text the cursor
    // behind it is reported in the last column, not beyond it where the figure starts.
    const int32_t column = qv::CursorColumn();
    const int32_t row = qv::CursorRow();
    positioned_ = column > 0 && row > 0;
    start_ = positioned_ ? column : 1;
    row_ = row;
    figure_ = kFirstFigure;
    drawn_ = start_ - 1;
    Put(kSearching, start_);
    Put(figure_, FigureColumn());
  }

  bool AbortPoll() override {
    if (!qv::EscapePressed()) return false;
    Finish(u"Abbruch.");
    State().UserAborted = true;
    return true;
  }

  void Update(int64_t processed, int64_t analysed, int32_t results) override {
    figure_ = ProgressText(processed, analysed, results);
    if (qv::terminal::ScreenChanges() != changes_) {
      Redraw();
    } else if (!positioned_) {
      RedrawFromLineStart();
    } else if (FigureColumn() <= width_) {
      // Written over the previous figure without clearing: it never gets shorter.
      qv::SetCursor(static_cast<int16_t>(FigureColumn()), static_cast<int16_t>(row_));
      Put(figure_, FigureColumn());
    }
  }

  void Complete() override { Finish(u"OK."); }

 private:
  static int32_t Columns() {
    const int columns = qv::terminal::WindowColumns();
    return columns > 0 ? columns : std::numeric_limits<int16_t>::max();
  }

  int32_t FigureColumn() const { return start_ + kSearchingColumns; }

  // Writes what fits of `text` from `column` on; the cursor is there already.
  void Put(rtl::TextView text, int32_t column) {
    const rtl::Text shown = ClipToWindow(text, column, width_);
    if (shown.empty()) return;
    qv::WriteText(shown);
    drawn_ = std::max(drawn_, column - 1 + static_cast<int32_t>(shown.size()));
  }

  void RedrawFromLineStart() {
    start_ = 1;
    drawn_ = 0;
    qv::WriteText(u"\r");
    Put(rtl::Text(kSearching) + figure_, 1);
    qv::ClearToLineEnd();
  }

  // The window was resized or the program continued after a stop: the line may have
  // moved. The cursor moved with it (nothing else wrote since), unless the shell wrote
  // its job messages meanwhile; then the line starts afresh where the cursor is now.
  void Redraw() {
    changes_ = qv::terminal::ScreenChanges();
    qv::terminal::SetAutowrap(false);  // a stop switched it on again
    const int32_t width = Columns();
    const int32_t column = qv::CursorColumn();
    const int32_t row = qv::CursorRow();
    if (column <= 0 || row <= 0) {
      width_ = width;
      positioned_ = false;
      RedrawFromLineStart();
      return;
    }
    int32_t top = row;
    bool on_line = true;
    if (drawn_ > width && drawn_ % width != 0 && column == drawn_ % width + 1 && column != width) {
      // A terminal that reflows its lines wrapped ours at the new width; the cursor stands
      // behind its last piece. (Where the piece would end in the last column, the cursor
      // looks as it does on a terminal that cuts lines instead: taken as cut.)
      top = row - drawn_ / width;
    } else if (drawn_ > width && drawn_ % width == 0 && column == width + 1) {
      top = row - (drawn_ / width - 1);  // reflowed into full rows; reported beyond the last
    } else if (column == 1 && drawn_ > 0) {
      on_line = false;
    }
    if (!on_line) start_ = 1;
    row_ = std::max(top, 1);
    width_ = width;
    positioned_ = true;
    qv::SetCursor(static_cast<int16_t>(start_), static_cast<int16_t>(row_));
    qv::terminal::ClearToScreenEnd();
    drawn_ = start_ - 1;
    Put(kSearching, start_);
    Put(figure_, FigureColumn());
  }

  // "OK." or "Abbruch." in place of the figure, then the line end.
  void Finish(const char16_t* word) {
    if (qv::terminal::ScreenChanges() != changes_) Redraw();
    if (!positioned_) {
      qv::WriteText(u"\r" + ClipToWindow(rtl::Text(kSearching) + word, 1, width_));
      qv::ClearToLineEnd();
      qv::WriteLine(u"");
    } else if (FigureColumn() <= width_) {
      qv::SetCursor(static_cast<int16_t>(FigureColumn()), static_cast<int16_t>(row_));
      qv::ClearToLineEnd();
      qv::WriteLine(ClipToWindow(word, FigureColumn(), width_));
    } else {
      // Nothing of it fits: the line end goes out on the line's own row.
      qv::SetCursor(static_cast<int16_t>(width_), static_cast<int16_t>(row_));
      qv::WriteLine(u"");
    }
    qv::terminal::SetAutowrap(true);
  }

  unsigned changes_ = 0;
  int32_t width_ = 0;
  bool positioned_ = false;
  int32_t start_ = 1;  // column where "Suche Wörter..." begins
  int32_t row_ = 0;
  int32_t drawn_ = 0;  // columns in use on the line, from column 1
  rtl::Text figure_;
};

}  // namespace

bool FindPairs() {
  if (qv::ConsoleMissing()) {
    // Redirected output: the plain steps, byte for byte those of the Windows console.
    ConsoleProgress progress;
    return SearchPairs(*State().WordList, State().AnalysedCount, progress, RequestedLookup());
  }
  TerminalProgress progress;
  return SearchPairs(*State().WordList, State().AnalysedCount, progress, RequestedLookup());
}

}  // namespace lautdreher
