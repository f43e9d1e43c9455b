// The search line as the console draws it, its figure, and the clipping of a line to the
// window.
#include "app/search_progress.h"

#include "app/lautdreher.h"
#include "lib/qv_konsole.h"
#include "lib/qv_utils.h"
#include "rtl/format.h"

namespace lautdreher {

rtl::Text ProgressText(int64_t processed, int64_t analysed, int32_t results) {
  return rtl::Format(u"%1.2f%% (%d)", {qv::ProgressPercent(100, analysed, processed), results});
}

rtl::Text ClipToWindow(rtl::TextView text, int32_t column, int32_t width) {
  const int64_t room = static_cast<int64_t>(width) - column + 1;
  if (room <= 0) return rtl::Text();
  return rtl::Text(text.substr(0, static_cast<size_t>(room)));
}

void ConsoleProgress::Start() {
  qv::WriteText(u"Suche Wörter...");
  qv::CursorPosition(column_, row_);
  // The initial figure is fixed text with a comma, whatever the locale says.
  qv::WriteText(u"0,00%");
}

bool ConsoleProgress::AbortPoll() {
  if (!qv::EscapePressed()) return false;
  qv::SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
  qv::ClearToLineEnd();
  qv::WriteLine(u"Abbruch.");
  State().UserAborted = true;
  return true;
}

void ConsoleProgress::Update(int64_t processed, int64_t analysed, int32_t results) {
  qv::SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
  qv::WriteText(ProgressText(processed, analysed, results));
}

void ConsoleProgress::Complete() {
  qv::SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
  qv::ClearToLineEnd();
  qv::WriteLine(u"OK.");
}

SearchRequest RequestedLookup() {
  return SearchRequest(State().CompleteSearch ? LookupMode::kComplete : LookupMode::kEarlyStop,
                       State().PlainLines);
}

}  // namespace lautdreher
