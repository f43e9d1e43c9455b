// Reading and writing by descriptor, shared by the files, the save and the standard
// streams.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "rtl/threads/signals_posix.h"

namespace rtl {

// An open descriptor, closed when the object goes (-1: none).
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  int get() const { return fd_; }
  // Closes the one held and holds `fd` instead.
  void Reset(int fd = -1);
  // Closes now and gives close's result; the destructor then does nothing.
  int Close();

 private:
  int fd_;
};

// Appends everything the descriptor gives up to its end. Raises EInOutError with the
// system's reason when reading fails, and when the bytes reach 2 GiB (the word list's
// limit). A descriptor that was handed over non-blocking is waited for, not given up.
// `between_reads`, when given, is called after each read, as for ReadWholeFile.
void ReadDescriptorToEnd(int fd, std::string& bytes,
                         const std::function<void()>& between_reads = nullptr);

// Asked by WriteDescriptor before each piece (1 MiB) of a write.
class WriteWatch {
 public:
  // True ends the write before the piece; WriteDescriptor gives EINTR then.
  virtual bool StopBeforePiece() = 0;

 protected:
  ~WriteWatch() = default;
};

// Writes every byte; gives 0 or the errno of the failure. A descriptor that was handed
// over non-blocking is waited for. With `watched`, it looks between blocks whether one of
// the signals that guard blocks has come, and gives EINTR then, so that the caller can
// clean up before the signal takes effect; with a `watch`, it asks the watch instead.
int WriteDescriptor(int fd, std::string_view bytes,
                    const signals::BlockTerminating* watched = nullptr);
int WriteDescriptor(int fd, std::string_view bytes, WriteWatch* watch);

}  // namespace rtl
