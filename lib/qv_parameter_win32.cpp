#include "lib/qv_parameter.h"
#include "rtl/process/system.h"

namespace qv {

// The arguments cut from the raw command line. Paths use "\" here, so "/" is only ever a
// switch character: no argument is kept whole as a path.
CommandLineSource ProcessCommandLine() {
  return CommandLineSource{rtl::CommandLineArguments(), {}};
}

}  // namespace qv
