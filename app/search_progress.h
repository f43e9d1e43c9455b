// The figure of the search line, and what of a line fits into the window.
#pragma once

#include <cstdint>

#include "app/pair_search.h"
#include "rtl/text.h"

namespace lautdreher {

// "%1.2f%% (%d)": the share of consumed candidates in percent, two decimals with the
// format settings' separator, and the number of result lines so far.
rtl::Text ProgressText(int64_t processed, int64_t analysed, int32_t results);

// The part of `text` that fits into a window `width` columns wide when it is written from
// `column` on (1-based; one column per code unit): nothing when `column` lies beyond it.
rtl::Text ClipToWindow(rtl::TextView text, int32_t column, int32_t width);

// The search line as the console draws it: "Suche Wörter..." and "0,00%", then each figure
// written at the remembered position, closed by "OK." or, when Escape was pressed,
// "Abbruch.". Where output is no console the cursor operations do nothing and the figures
// follow one another.
class ConsoleProgress : public SearchProgress {
 public:
  void Start() override;
  bool AbortPoll() override;
  void Update(int64_t processed, int64_t analysed, int32_t results) override;
  void Complete() override;

 private:
  int32_t column_ = 0;
  int32_t row_ = 0;
};

// The search of the run: the complete search when the command line gave /A, else the
// default search with its early stop; with /T the plain lines go to the run's list.
SearchRequest RequestedLookup();

}  // namespace lautdreher
