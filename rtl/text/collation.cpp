#include "rtl/text/collation.h"

namespace rtl {

std::string CollationLocaleFromName(const std::string& lc_collate) {
  const std::string cut = lc_collate.substr(0, lc_collate.find_first_of(".@"));
  // ICU's own mapping of C/POSIX is en_US_POSIX, whose tailoring is case-sensitive.
  if (cut == "C" || cut == "POSIX") return "";
  return cut;
}

}  // namespace rtl
