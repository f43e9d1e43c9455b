// The search line on a POSIX terminal: "Suche Wörter..." with a figure rewritten in place,
// closed by "OK." or, when Escape was pressed, "Abbruch.".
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
// a CR, and the cursor stays behind it. Redirected output gets the plain steps unchanged.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/lautdreher.h"
#include "app/pair_search.h"
#include "app/search_progress.h"
#include "lib/qv_konsole.h"
#include "lib/terminal_posix.h"
#include "rtl/exceptions.h"

namespace lautdreher {
namespace {

namespace terminal = qv::terminal;

constexpr char16_t kSearching[] = u"Suche Wörter...";
constexpr int32_t kSearchingColumns = 15;
constexpr char16_t kFirstFigure[] = u"0,00%";  // fixed text with a comma, whatever the locale

class TerminalProgress : public SearchProgress {
 public:
  ~TerminalProgress() override {
    if (open_) {
      // Left by an error: what follows goes behind the line, not over it.
      try {
        qv::WriteText(terminal::ToColumn(start_ + drawn_));
      } catch (const rtl::Exception&) {
        // Reported by whoever writes next.
      }
      terminal::SetLineEnd(0);
    }
    terminal::SetAutowrap(true);
  }

  void Start() override {
    // Taken before anything can change the screen, so that a stop from here on is seen.
    changes_ = terminal::ScreenChanges();
    terminal::SetAutowrap(false);
    width_ = Columns();
    // Where the line begins: asked before the text goes out (one query; without an answer
    // the line begins a row, as it does behind the lines before it).
    int32_t column = 0;
    int32_t row = 0;
    start_ = qv::CursorPosition(column, row) ? column : 1;
    figure_ = kFirstFigure;
    open_ = true;
    DrawLine(u"");
  }

  bool AbortPoll() override {
    if (!qv::EscapePressed()) return false;
    Finish(u"Abbruch.");
    State().UserAborted = true;
    return true;
  }

  void Update(int64_t processed, int64_t analysed, int32_t results) override {
    figure_ = ProgressText(processed, analysed, results);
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
      qv::WriteText(terminal::ToColumn(FigureColumn()) + shown + terminal::ToColumn(start_));
    }
  }

  void Complete() override { Finish(u"OK."); }

 private:
  static int32_t Columns() {
    const int columns = terminal::WindowColumns();
    return columns > 0 ? columns : std::numeric_limits<int16_t>::max();
  }

  int32_t FigureColumn() const { return start_ + kSearchingColumns; }

  // Columns in use from start_ on; a stop or a signal leaves the cursor behind them.
  void NoteDrawn(int32_t columns) {
    drawn_ = std::max(drawn_, columns);
    terminal::SetLineEnd(start_ + drawn_);
  }

  // The whole line, from its first cell: the rows from there on are cleared with `clear`
  // (nothing, the row, or the screen); the cursor is parked at the start again.
  void DrawLine(const rtl::Text& clear) {
    const rtl::Text shown = ClipToWindow(rtl::Text(kSearching) + figure_, start_, width_);
    NoteDrawn(static_cast<int32_t>(shown.size()));
    if (!terminal::CursorControl()) {
      qv::WriteText(u"\r" + shown);
      return;
    }
    qv::WriteText(terminal::ToColumn(start_) + clear + shown + terminal::ToColumn(start_));
  }

  // After a resize or a continue: the cursor is on the line's first row (or below the
  // shell's job lines); whatever became of the line from there down is cleared, and the
  // line is written again at the window's width now.
  void Redraw() {
    changes_ = terminal::ScreenChanges();
    terminal::SetAutowrap(false);  // a stop switched it on again
    width_ = Columns();
    drawn_ = 0;
    DrawLine(terminal::ScreenClear());
  }

  // "OK." or "Abbruch." in place of the figure, then the line end.
  void Finish(const char16_t* word) {
    if (terminal::ScreenChanges() != changes_) Redraw();
    if (!terminal::CursorControl()) {
      // Blanks over what is left of a longer figure.
      rtl::Text line = ClipToWindow(rtl::Text(kSearching) + word, start_, width_);
      const auto shown = static_cast<int32_t>(line.size());
      if (shown < drawn_) line.append(static_cast<size_t>(drawn_ - shown), u' ');
      qv::WriteLine(u"\r" + line);
    } else {
      // The figure is cleared before the word is written: a clear behind a text that
      // filled the last column would take its last character (the cursor stays on it).
      const rtl::Text shown = ClipToWindow(word, FigureColumn(), width_);
      const rtl::Text place =
          shown.empty() ? rtl::Text() : terminal::ToColumn(FigureColumn()) + terminal::LineClear();
      qv::WriteLine(place + shown);
    }
    open_ = false;
    terminal::SetLineEnd(0);
    terminal::SetAutowrap(true);
  }

  unsigned changes_ = 0;
  int32_t width_ = 0;
  int32_t start_ = 1;  // column where "Suche Wörter..." begins
  int32_t drawn_ = 0;  // columns in use from start_ on, at most
  bool open_ = false;  // started and not finished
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
