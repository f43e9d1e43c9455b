/*
 * Holds the one settings record, constructed on the first call.
 */
#include "rtl/text/format_settings.h"

namespace rtl {

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

}  // namespace rtl
