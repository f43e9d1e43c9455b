// The status line on a POSIX terminal: the text with a figure rewritten in place, closed by
// a word.
//
// Unlike the Windows console's screen buffer, whose cells stay where they are, a terminal's
// window may be narrower than the line and may be resized while the program runs: the
// terminal may then rewrap the line into rows of the new width (and join them again when
// it grows), cut it, or pull scrollback into view and move it down. Around Ctrl+Z and fg
// the shell writes its job lines. A position remembered as row and column does not survive
// that, and a move to it that races with a resize lands on another line. So on a terminal:
//
// - The line is written with autowrap off and cut to the window: it fills one row.
// - Between steps the cursor rests at the line's first cell. The terminal moves the cursor
//   with the text under it, so after any resize it still stands on the line's first row
//   (the end of the text could be on any row of a rewrapped line). After the shell's job
//   lines it stands below them, where the line starts afresh.
// - Each step is one write that moves only along the cursor's row (CR, then forward):
//   racing with a resize, it can only touch the line's own rows.
// - After a resize or a continue the line is drawn anew from the cursor: the rows from
//   there to the screen's end are cleared (the line and the rows a rewrap made of it) and
//   the line is written at the new width.
//
// Without cursor control (TERM unset or "dumb") each step writes the whole line again after
// a CR, and the cursor stays behind it. Redirected output gets the plain steps, byte for
// byte those of the Windows console.
#include <algorithm>
#include <limits>

#include "lib/qv_konsole.h"
#include "lib/status_line.h"
#include "lib/terminal_posix.h"
#include "rtl/text/exceptions.h"

namespace qv {
namespace {

int32_t Columns() {
  const int columns = terminal::WindowColumns();
  return columns > 0 ? columns : std::numeric_limits<int16_t>::max();
}

}  // namespace

StatusLine::~StatusLine() {
  if (plain_) return;
  if (open_) {
    // Left by an error: what follows goes behind the line, not over it. The turning mark
    // goes first, so that the line reads as in redirected output ("Suche Wörter...0,00%").
    try {
      const int32_t mark_column = FigureColumn() + static_cast<int32_t>(figure_.size());
      if (mark_.empty() || mark_column >= start_ + drawn_) {
        WriteText(terminal::ToColumn(start_ + drawn_));
      } else if (terminal::CursorControl()) {
        WriteText(terminal::ToColumn(mark_column) + terminal::LineClear());
      } else {
        // Written over with blanks; the cursor stays behind them.
        rtl::Text line = u"\r";
        line += ClipToWindow(text_ + figure_, start_, width_);
        line.append(static_cast<size_t>(start_ + drawn_ - mark_column), u' ');
        WriteText(line);
      }
    } catch (const rtl::Exception&) {
      // Reported by whoever writes next.
    }
    terminal::SetLineEnd(0);
  }
  terminal::SetAutowrap(true);
}

int32_t StatusLine::FigureColumn() const { return start_ + static_cast<int32_t>(text_.size()); }

// Columns in use from start_ on; a stop or a signal leaves the cursor behind them.
void StatusLine::NoteDrawn(int32_t columns) {
  drawn_ = std::max(drawn_, columns);
  terminal::SetLineEnd(start_ + drawn_);
}

// The whole line, from its first cell: the rows from there on are cleared with `clear`
// (nothing, the row, or the screen); the cursor is parked at the start again.
void StatusLine::DrawLine(const rtl::Text& clear) {
  const rtl::Text shown = ClipToWindow(text_ + figure_ + mark_, start_, width_);
  NoteDrawn(static_cast<int32_t>(shown.size()));
  if (!terminal::CursorControl()) {
    WriteText(u"\r" + shown);
    return;
  }
  WriteText(terminal::ToColumn(start_) + clear + shown + terminal::ToColumn(start_));
}

// After a resize or a continue: the cursor is on the line's first row (or below the
// shell's job lines); whatever became of the line from there down is cleared, and the
// line is written again at the window's width now.
void StatusLine::Redraw() {
  changes_ = terminal::ScreenChanges();
  terminal::SetAutowrap(false);  // a stop switched it on again
  width_ = Columns();
  drawn_ = 0;
  DrawLine(terminal::ScreenClear());
}

void StatusLine::Begin(rtl::TextView text, rtl::TextView first_figure) {
  text_ = rtl::Text(text);
  figure_ = rtl::Text(first_figure);
  mark_.clear();
  turned_ = std::chrono::steady_clock::now();
  plain_ = ConsoleMissing();
  if (plain_) {
    WriteText(text);
    CursorPosition(column_, row_);
    WriteText(first_figure);
    return;
  }
  // Taken before anything can change the screen, so that a stop from here on is seen.
  changes_ = terminal::ScreenChanges();
  terminal::SetAutowrap(false);
  width_ = Columns();
  // Where the line begins: asked before the text goes out (one query; without an answer
  // the line begins a row, as it does behind the lines before it).
  int32_t column = 0;
  int32_t row = 0;
  start_ = CursorPosition(column, row) ? column : 1;
  open_ = true;
  DrawLine(u"");
}

void StatusLine::Working() {
  if (plain_ || !open_ || !TimeToTurn()) return;
  if (terminal::ScreenChanges() != changes_) {
    Redraw();
  } else if (!terminal::CursorControl()) {
    DrawLine(u"");
  } else {
    const int32_t column = FigureColumn() + static_cast<int32_t>(figure_.size());
    const rtl::Text shown = ClipToWindow(mark_, column, width_);
    if (shown.empty()) return;
    NoteDrawn(column - start_ + static_cast<int32_t>(shown.size()));
    WriteText(terminal::ToColumn(column) + shown + terminal::ToColumn(start_));
  }
}

void StatusLine::Show(rtl::TextView figure) {
  if (plain_) {
    WriteText(figure);
    return;
  }
  figure_ = rtl::Text(figure);
  mark_.clear();  // the figure covers it
  if (terminal::ScreenChanges() != changes_) {
    Redraw();
  } else if (!terminal::CursorControl()) {
    DrawLine(u"");
  } else {
    // A job brought to the foreground may switch autowrap off only now.
    terminal::SetAutowrap(false);
    // Written over the previous figure without clearing: it never gets shorter.
    const rtl::Text shown = ClipToWindow(figure_, FigureColumn(), width_);
    if (shown.empty()) return;
    NoteDrawn(FigureColumn() - start_ + static_cast<int32_t>(shown.size()));
    WriteText(terminal::ToColumn(FigureColumn()) + shown + terminal::ToColumn(start_));
  }
}

void StatusLine::Finish(rtl::TextView word) {
  if (plain_) {
    ClearToLineEnd();
    WriteLine(word);
    return;
  }
  if (terminal::ScreenChanges() != changes_) Redraw();
  if (!terminal::CursorControl()) {
    // Blanks over what is left of a longer figure.
    rtl::Text line = ClipToWindow(text_ + rtl::Text(word), start_, width_);
    const auto shown = static_cast<int32_t>(line.size());
    if (shown < drawn_) line.append(static_cast<size_t>(drawn_ - shown), u' ');
    WriteLine(u"\r" + line);
  } else {
    // The figure is cleared before the word is written: a clear behind a text that
    // filled the last column would take its last character (the cursor stays on it).
    const rtl::Text shown = ClipToWindow(word, FigureColumn(), width_);
    const rtl::Text place =
        shown.empty() ? rtl::Text() : terminal::ToColumn(FigureColumn()) + terminal::LineClear();
    WriteLine(place + shown);
  }
  open_ = false;
  terminal::SetLineEnd(0);
  terminal::SetAutowrap(true);
}

}  // namespace qv
