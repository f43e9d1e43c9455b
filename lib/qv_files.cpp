/*
 * Looks up an entry's size by its expanded full path.
 */
#include "lib/qv_files.h"

#include "rtl/files/file_system.h"

namespace qv {

int64_t FileSizeByName(rtl::TextView name) { return rtl::FileSize(rtl::ExpandFileName(name)); }

}  // namespace qv
