// The figure of the search line.
#pragma once

#include <cstdint>

#include "rtl/text.h"

namespace lautdreher {

// "%1.2f%% (%d)": the share of consumed candidates in percent, two decimals with the
// format settings' separator, and the number of result lines so far.
rtl::Text ProgressText(int64_t processed, int64_t analysed, int32_t results);

}  // namespace lautdreher
