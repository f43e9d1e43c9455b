// The search line on the Windows console: "Suche Wörter..." with a figure rewritten in
// place, closed by "OK." or, when Escape was pressed, "Abbruch.".
#include "app/lautdreher.h"
#include "app/pair_search.h"
#include "app/search_progress.h"
#include "lib/qv_konsole.h"

namespace lautdreher {
namespace {

class ConsoleProgress : public SearchProgress {
 public:
  void Start() override {
    qv::WriteText(u"Suche Wörter...");
    column_ = qv::CursorColumn();
    row_ = qv::CursorRow();
    // The initial figure is fixed text with a comma, whatever the locale says.
    qv::WriteText(u"0,00%");
  }

  bool AbortPoll() override {
    if (!qv::EscapePressed()) return false;
    qv::SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
    qv::ClearToLineEnd();
    qv::WriteLine(u"Abbruch.");
    State().UserAborted = true;
    return true;
  }

  void Update(int64_t processed, int64_t analysed, int32_t results) override {
    qv::SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
    qv::WriteText(ProgressText(processed, analysed, results));
  }

  void Complete() override {
    qv::SetCursor(static_cast<int16_t>(column_), static_cast<int16_t>(row_));
    qv::ClearToLineEnd();
    qv::WriteLine(u"OK.");
  }

 private:
  int32_t column_ = 0;
  int32_t row_ = 0;
};

}  // namespace

bool FindPairs() {
  ConsoleProgress progress;
  return SearchPairs(*State().WordList, State().AnalysedCount, progress, RequestedLookup());
}

}  // namespace lautdreher
