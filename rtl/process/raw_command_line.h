// Cutting a raw command line (one text, as some platforms hand it over) into arguments.
#pragma once

#include <vector>

#include "rtl/text/text.h"

namespace rtl {

// The arguments after the program name. Before each argument, code units 1..32 and pairs
// of adjacent double quotes are skipped; an argument runs over units above 32, a double
// quote opens a stretch up to the next one (or the end) in which every unit belongs to
// it, and the quotes are dropped. There is no escape character. A NUL ends the line; the
// first argument that comes out empty ends the list.
std::vector<Text> RawCommandLineArguments(TextView command_line);

}  // namespace rtl
