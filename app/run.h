// The run: load, search, summary and save.
#pragma once

#include <cstdint>

#include "app/command_request.h"
#include "rtl/text/text.h"

namespace lautdreher {

// The file names, then the load, the search, the summary line and the save, for a request
// whose checks passed (kind kRun). Gives the exit status of the run.
int Run(const CommandRequest& request);

// Decimal digits with "." before every group of three from the right (1234567 -> 1.234.567).
rtl::Text GroupedNumber(int64_t value);

}  // namespace lautdreher
