// File utilities of the reusable modules.
#pragma once

#include <cstdint>

#include "rtl/text/text.h"

namespace qv {

// Size in bytes of the file or directory that the name leads to once expanded to a full
// path; -1 when no such entry is found, or for a pipe or device (size unknown).
int64_t FileSizeByName(rtl::TextView name);

}  // namespace qv
