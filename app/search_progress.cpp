// The search line: what it shows; the console's status line draws it.
#include "app/search_progress.h"

#include "lib/qv_utils.h"
#include "rtl/text/format.h"

namespace lautdreher {

rtl::Text ProgressText(int64_t processed, int64_t analysed, int32_t results) {
  return rtl::Format(u"%1.2f%% (%d)", {qv::ProgressPercent(100, analysed, processed), results});
}

// The initial figure is fixed text with a comma, whatever the locale says.
void ConsoleProgress::Start() { line_.Begin(u"Suche Wörter...", u"0,00%"); }

bool ConsoleProgress::Preparing() {
  line_.Working();
  return AbortPoll();
}

bool ConsoleProgress::AbortPoll() {
  if (!abort_key_.Pressed()) return false;
  line_.Finish(u"Abbruch.");
  return true;
}

void ConsoleProgress::Update(int64_t processed, int64_t analysed, int32_t results) {
  line_.Show(ProgressText(processed, analysed, results));
}

void ConsoleProgress::Complete() { line_.Finish(u"OK."); }

}  // namespace lautdreher
