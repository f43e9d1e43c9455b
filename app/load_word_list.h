// The load step of the run: the word list read from its file or from standard input.
#pragma once

#include <optional>

#include "rtl/file_io.h"
#include "rtl/string_list.h"
#include "rtl/text.h"
#include "rtl/text_file.h"

namespace lautdreher {

// A word list as it was loaded.
struct LoadedList {
  rtl::StringList words;   // the lines, with the encoding they were read in
  rtl::LoadNotes notes;    // what decoding noticed; the warnings have been written
  rtl::FileIdentity file;  // the file read (unknown for standard input): the save never
                           // writes over it
};

// Loads the list named `input_file_name` ("-": standard input), with its console line and
// its warnings on standard error. Empty after it has reported a failure.
std::optional<LoadedList> LoadInputFile(const rtl::Text& input_file_name);

}  // namespace lautdreher
