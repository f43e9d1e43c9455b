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

// The lookup of the run: the complete search when the command line gave /A, else the
// default search with its early stop.
LookupMode RequestedLookup();

}  // namespace lautdreher
