// Windows-only queries by name: names that the system maps to a device.
#pragma once

#include "rtl/text.h"

namespace rtl {

// The device a name leads to: the system's full path for it when that lies in the device
// namespace (\\.\NUL for NUL, NUL: or \\.\NUL; \\.\COM1; \\.\pipe\x; and \\.\nul for
// nul.txt where the system maps reserved names with an extension to the device); the
// empty text for the name of a file or folder.
Text DevicePathOf(TextView name);

// True when the name leads to the device `device_path` although it reads as a file name:
// its last part is not the device's own name (nul.txt, daten\con.txt), so that the user
// may not know.
bool DeviceLooksLikeFile(TextView name, TextView device_path);

}  // namespace rtl
