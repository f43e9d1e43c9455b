// The save step of the run: the result lines written to the result file or to the
// standard output the process found.
#pragma once

#include "rtl/files/file_io.h"
#include "rtl/text/string_list.h"
#include "rtl/text/text.h"

namespace lautdreher {

// How the result's lines are written.
enum class ResultEncoding {
  kListEncoding,  // the designed result: CR LF, in the list's encoding behind its mark
  kToolText,      // the plain result (/T): LF, in the tools' encoding, no mark
};

// Where the result goes.
enum class ResultDestination {
  kFile,            // the file named by the Outdatei
  kStandardOutput,  // the standard output the process found; the console is on standard error
};

// Writes `lines` with the console line "Speichere Outdatei ...", never over `loaded_file`
// (the word list, also when the name has come to lead there since the checks). The
// designed result is written only when it holds a line; the plain result always. False
// after it has reported a failure.
bool SaveOutputFile(const rtl::Text& output_file_name, const rtl::StringList& lines,
                    ResultEncoding encoding, const rtl::FileIdentity& loaded_file,
                    ResultDestination destination);

}  // namespace lautdreher
