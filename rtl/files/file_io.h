// Whole-file reading and writing by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/text/text.h"

namespace rtl {

// Which file a name led to when it was read (device and file number), so that a later
// write can tell that it would land on that very file.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0;
  uint64_t file = 0;
};

// Reads every byte of the file; `identity`, when given, receives the identity of the file
// that was read. Raises EFOpenError when it cannot be opened and EInOutError when reading
// fails or the file reaches 2 GiB (the word list's limit). `between_reads`, when given, is
// called after each read of a few KiB; what it raises ends the reading and passes through.
std::string ReadWholeFile(TextView file_name, FileIdentity* identity = nullptr,
                          const std::function<void()>& between_reads = nullptr);

// Writes `bytes` whole as the file's new content and closes it (checked). Where the
// platform can, an existing file is replaced whole or not at all. Raises EFCreateError
// when the file cannot be opened or created, or when it is the file `read` names (the
// word list); EInOutError when writing fails.
void WriteWholeFile(TextView file_name, std::string_view bytes,
                    const FileIdentity& read = FileIdentity());

// The file name as the operating system takes it (the process code page). Raises
// EEncodingError when the name holds a character the code page cannot encode.
std::string NativeFileName(TextView file_name);

}  // namespace rtl
