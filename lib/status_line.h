// The status line of a step that takes a while: a text, then a figure rewritten in place,
// closed by a word ("OK.", "Abbruch."). The caller says what to show; how it is drawn is the
// console's. On a console the figure is rewritten in place, and Working shows that the step
// goes on before the first figure; with redirected output the figures follow one another,
// and Working writes nothing.
#pragma once

#include <chrono>
#include <cstdint>

#include "rtl/text/text.h"

namespace qv {

// The part of `text` that fits into a window `width` columns wide when it is written from
// `column` on (1-based; one column per code unit): nothing when `column` lies beyond it.
rtl::Text ClipToWindow(rtl::TextView text, int32_t column, int32_t width);

class StatusLine {
 public:
  StatusLine() = default;
  // A line left open by an error: what follows goes behind it, not over it.
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Writes `text` and the first figure behind it.
  void Begin(rtl::TextView text, rtl::TextView first_figure);
  // Call as often as convenient while the step works before its first figure: a mark
  // behind the first figure turns at most a few times a second. The first Show writes over
  // it.
  void Working();
  // The figure in place of the previous one; it is never shorter than the first figure and
  // a mark behind it.
  void Show(rtl::TextView figure);
  // The word in place of the figure, then the line end.
  void Finish(rtl::TextView word);
  // True when Escape was pressed (keys up to it are consumed).
  static bool AbortRequested();

 private:
  // How often the mark may turn, and the marks in turn.
  static constexpr std::chrono::milliseconds kTurnEvery{250};
  static constexpr char16_t kMarks[] = u"|/-\\";

  // The mark to show now, or nothing when it is not yet time.
  bool TimeToTurn();
  rtl::Text Mark() const { return rtl::Text(u" ") + kMarks[turns_ % 4]; }

  rtl::Text text_;
  rtl::Text figure_;
  rtl::Text mark_;  // behind the first figure while Working turns it
  unsigned turns_ = 0;
  std::chrono::steady_clock::time_point turned_;
  bool open_ = false;  // begun and not finished
  // Where the line is: the column (and on the Windows console the row) of its figure.
  int32_t column_ = 0;
  int32_t row_ = 0;
  // On a terminal: the window's width, the screen changes seen, columns in use.
  int32_t start_ = 1;
  int32_t width_ = 0;
  int32_t drawn_ = 0;
  unsigned changes_ = 0;
  bool plain_ = false;  // redirected output: the steps one after the other

  // The terminal's drawing (lib/status_line_posix.cpp).
  void DrawLine(const rtl::Text& clear);
  void Redraw();
  void NoteDrawn(int32_t columns);
  int32_t FigureColumn() const;
};

}  // namespace qv
