// The load step of the run: the word list read from its file or from standard input.
#pragma once

#include <optional>

#include "app/abort_key.h"
#include "rtl/files/file_io.h"
#include "rtl/files/text_file.h"
#include "rtl/text/string_list.h"
#include "rtl/text/text.h"

namespace lautdreher {

// A word list as it was loaded.
struct LoadedList {
  rtl::StringList words;   // the lines, with the encoding they were read in
  rtl::LoadNotes notes;    // what decoding noticed; the warnings have been written
  rtl::FileIdentity file;  // the file read (unknown for standard input): the save never
                           // writes over it
  bool stopped = false;    // Escape ended the load: the list is incomplete, without notes
};

// Loads the list named `input_file_name` ("-": standard input), with its console line and
// its warnings on standard error. Empty after it has reported a failure. While a file is
// read, decoded and split, `abort_key` is looked at between pieces of the work; once it
// has been pressed the load ends, its line closes with "OK." as usual and the result says
// it stopped. Standard input is read whole: a list typed there takes the keys.
std::optional<LoadedList> LoadInputFile(const rtl::Text& input_file_name, AbortKey& abort_key);

}  // namespace lautdreher
