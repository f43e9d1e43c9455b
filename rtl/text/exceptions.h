// The error family: every error the program raises derives from rtl::Exception.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "rtl/text/text.h"

namespace rtl {

// Root of the family: a class name (as the top-level handler prints it) and a message.
class Exception : public std::exception {
 public:
  Exception(Text class_name, Text message);
  const Text& ClassName() const { return class_name_; }
  const Text& Message() const { return message_; }
  // The system's own words for the failure behind the error (the reason text of the
  // operating system, in the locale's language), or empty when there is none.
  const Text& Reason() const { return reason_; }
  const char* what() const noexcept override { return what_.c_str(); }

 protected:
  void SetReason(Text reason) { reason_ = std::move(reason); }

 private:
  Text class_name_;
  Text message_;
  Text reason_;
  std::string what_;
};

// I/O result codes that the program raises or names itself: the system's error codes on
// Windows, onto which the POSIX layer maps errno (os_error.h). On Windows every system
// error code is a result of its own, named here or not; on POSIX an errno that none of
// them means is kSystemError, with its number beside it (IoFailure), so that it never
// reads as a code that means something else.
enum class IoResult : int32_t {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kTooLarge = 8,  // the word list's 2 GiB limit (the system's "not enough memory")
  kWriteFault = 29,
  kReadPastEnd = 100,
  kDiskWrite = 101,
  kNotOpenForOutput = 105,
  kInvalidNumber = 106,
  kBrokenPipe = 109,
  kDiskFull = 112,
  kSystemError = -1,  // POSIX: the errno in IoFailure::os_error has no code of its own
};

// How an I/O operation failed: its result code and, with kSystemError, the system's
// error number. kNone: it did not fail.
struct IoFailure {
  constexpr IoFailure() = default;
  constexpr IoFailure(IoResult result) : code(result) {}  // NOLINT: a code alone is a failure
  constexpr IoFailure(IoResult result, int number) : code(result), os_error(number) {}
  constexpr bool Failed() const { return code != IoResult::kNone; }

  IoResult code = IoResult::kNone;
  int os_error = 0;
};

// The reason for IoResult::kTooLarge: the program's own words, since the system's text for its
// code speaks of memory.
inline constexpr char16_t kTooLargeReason[] =
    u"Die Datei ist 2 GiB gro\u00DF oder gr\u00F6\u00DFer";

// Standard output or a file could not be read or written. Code is the I/O result
// (system error codes as the platform layer maps them).
class EInOutError : public Exception {
 public:
  explicit EInOutError(IoFailure failure, Text reason = Text());
  IoResult Code() const { return failure_.code; }
  const IoFailure& Failure() const { return failure_; }

 private:
  IoFailure failure_;
};

// The German message of an I/O result code: the designed text, else "E/A-Fehler %d" with
// the code. For kSystemError, "E/A-Fehler %d" with the system's number, followed by the
// system's reason in parentheses.
Text IoErrorMessage(IoResult code);
Text IoErrorMessage(const IoFailure& failure);

// Memory ran out; raised where std::bad_alloc is translated into the family.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();
};

// A file could not be opened for reading or created for writing.
class EFOpenError : public Exception {
 public:
  EFOpenError(TextView file_name, IoFailure failure, Text reason = Text());
};
class EFCreateError : public Exception {
 public:
  EFCreateError(TextView file_name, IoFailure failure, Text reason = Text());
};

// Bytes that are not valid in the encoding they claim. The message is also the reason.
class EEncodingError : public Exception {
 public:
  explicit EEncodingError(Text message);
};

// Any other error of the standard library, as a member of the family: the class name is
// its type's name as the source spells it (std::out_of_range), the message its what().
Exception StandardError(const std::exception& error);

}  // namespace rtl
