#include "lib/qv_parameter.h"
#include "rtl/process/system.h"

namespace qv {

// "/" also separates path segments here: the file system decides whether an argument that
// contains one is a path.
CommandLineSource ProcessCommandLine() {
  return CommandLineSource{rtl::CommandLineArguments(),
                           [](rtl::TextView name) { return rtl::EntryKindOf(name); }};
}

}  // namespace qv
