// What the command line asks for, read once at start-up: the switches and options decide,
// the file arguments are collected but not yet examined.
#pragma once

#include <vector>

#include "lib/qv_parameter.h"
#include "rtl/text/text.h"

namespace lautdreher {

// The file name that stands for standard input as the Indatei and for standard output as
// the Outdatei.
inline constexpr char16_t kStandardStreamName[] = u"-";

struct CommandRequest {
  enum class Kind {
    kRun,             // exactly two file arguments; the run may start once they pass
    kHelp,            // "/?", "/H", "--help" or "-h" decided
    kVersion,         // "--version" or "-V" decided
    kUnknownSwitch,   // any other switch or option decided: `unknown` holds it
    kWrongFileCount,  // no deciding switch, but not exactly two file arguments
  };
  Kind kind = Kind::kWrongFileCount;
  rtl::Text unknown;
  bool complete_search = false;  // /A
  bool plain_result = false;     // /T
  std::vector<rtl::Text> files;  // every file argument, in order
  // The result goes to the standard output the process found (Outdatei "-", or a name of
  // that file); the console then writes to standard error. Only for kRun.
  bool result_to_standard_output = false;
};

// Reads the arguments. Before an argument "--", each argument is cut by TParamClass into
// file arguments and switches ("/" and all after it, second character upper-cased); a file
// argument that starts with "-" and is not "-" itself is a GNU-style option instead, at its
// place among the switches. After "--" every non-blank argument is one file argument,
// trimmed, whatever it starts with. Switches and options count in the order they stand:
// /A and /T wherever they stand before the first other one, in either order; that first
// other one decides (help, version or an unknown switch, /A and /T before it or not), and
// it ends the reading of switches.
CommandRequest ReadCommandLine(const qv::CommandLineSource& command_line);

// Reads the process's command line, before the console module starts. When the result is
// to go to standard output, points the console at standard error first.
CommandRequest TakeCommandLine();

}  // namespace lautdreher
