// What the search line shows: its text, its figure and its closing words.
#pragma once

#include <cstdint>

#include "app/abort_key.h"
#include "app/pair_search.h"
#include "lib/status_line.h"
#include "rtl/text/text.h"

namespace lautdreher {

// "%1.2f%% (%d)": the share of consumed candidates in percent, two decimals with the
// format settings' separator, and the number of result lines so far.
rtl::Text ProgressText(int64_t processed, int64_t analysed, int32_t results);

using qv::ClipToWindow;

// The search line: "Suche Wörter..." and "0,00%" (a mark turning behind it while the
// candidates are sorted), then each figure in place of the previous one, closed by "OK."
// or, when Escape was pressed, "Abbruch.". The console's status line draws it; Escape is
// the run's abort key, looked for while the search prepares and at each poll.
class ConsoleProgress : public SearchProgress {
 public:
  explicit ConsoleProgress(AbortKey& abort_key) : abort_key_(abort_key) {}
  void Start() override;
  bool Preparing() override;
  bool AbortPoll() override;
  void Update(int64_t processed, int64_t analysed, int32_t results) override;
  void Complete() override;

 private:
  AbortKey& abort_key_;
  qv::StatusLine line_;
};

}  // namespace lautdreher
