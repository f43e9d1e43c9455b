// What the search line shows: its text, its figure and its closing words.
#pragma once

#include <cstdint>

#include "app/pair_search.h"
#include "lib/status_line.h"
#include "rtl/text.h"

namespace lautdreher {

// "%1.2f%% (%d)": the share of consumed candidates in percent, two decimals with the
// format settings' separator, and the number of result lines so far.
rtl::Text ProgressText(int64_t processed, int64_t analysed, int32_t results);

using qv::ClipToWindow;

// The search line: "Suche Wörter..." and "0,00%" (a mark turning behind it while the
// candidates are sorted), then each figure in place of the previous one, closed by "OK."
// or, when Escape was pressed, "Abbruch.". The console's status line draws it.
class ConsoleProgress : public SearchProgress {
 public:
  void Start() override;
  void Preparing() override;
  bool AbortPoll() override;
  void Update(int64_t processed, int64_t analysed, int32_t results) override;
  void Complete() override;

 private:
  qv::StatusLine line_;
};

}  // namespace lautdreher
