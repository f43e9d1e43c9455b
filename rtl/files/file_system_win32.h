// Windows-only queries by name: names that the system maps to a device, and the long form
// of a path.
#pragma once

#include "rtl/text/text.h"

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

// A full path of MAX_PATH (260) characters or more in the form that passes that limit
// where the system is not set up for long paths: "\\?\C:\..." or
// "\\?\UNC\server\share\...". Shorter paths, and paths in that form or in the device
// namespace already, stay as they are, since the prefixed form turns off the system's
// clean-up of a name.
Text LongPathFormOf(TextView full_path);

// The name to give the system for a file or folder: as given, or where its full path
// reaches MAX_PATH, that path in its long form.
Text OpenableNameOf(TextView name);

}  // namespace rtl
