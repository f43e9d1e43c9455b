// File utilities of the reusable modules.
#pragma once

#include <cstdint>

#include "rtl/text.h"

namespace qv {

// Size in bytes of the file (any kind of entry) that the name leads to once expanded to a
// full path; -1 when no such entry is found.
int64_t FileSizeByName(rtl::TextView name);

}  // namespace qv
