// Command-line check. TEMPORARY: takes exactly two arguments as input and output file
// until the parameter class and the full checks replace it.
#include "app/lautdreher.h"
#include "lib/qv_konsole.h"
#include "rtl/system.h"

namespace lautdreher {

bool CheckCommandLine() {
  const auto& arguments = rtl::CommandLineArguments();
  if (arguments.size() != 2) {
    rtl::MessageBeep();
    qv::WriteLine(u"Es muss In- und Outdatei angegeben werden!");
    return false;
  }
  State().InputFileName = arguments[0];
  State().OutputFileName = arguments[1];
  return true;
}

}  // namespace lautdreher
