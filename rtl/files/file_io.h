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
//
// A file that has to be written in place (one with a second hard link, say) holds the old
// or the whole new result. A terminating signal that comes before its old content is
// first written over ends the save with the file as it was; one that comes later waits
// until the whole result is written, and `notice`, when given, tells the user meanwhile
// (see InPlaceSignalNotice). On Windows an in-place write finishes before Ctrl+C acts.
class InPlaceSignalNotice;
void WriteWholeFile(TextView file_name, std::string_view bytes,
                    const FileIdentity& read = FileIdentity(),
                    InPlaceSignalNotice* notice = nullptr);

// Told by an in-place write that a terminating signal came after the old content was
// first written over: the write goes on to the end, so that the file holds the whole new
// result, and the signal ends the process once Finished has returned. Both run with the
// signal held back and must not raise; Finishing comes once, before Finished.
class InPlaceSignalNotice {
 public:
  // The write goes on (at a piece boundary, or at its end).
  virtual void Finishing() noexcept = 0;
  // The whole result is written and the file closed.
  virtual void Finished() noexcept = 0;

 protected:
  ~InPlaceSignalNotice() = default;
};

// The file name as the operating system takes it (the process code page). Raises
// EEncodingError when the name holds a character the code page cannot encode.
std::string NativeFileName(TextView file_name);

}  // namespace rtl
