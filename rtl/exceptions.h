// The error family: every error the program raises derives from rtl::Exception.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "rtl/text.h"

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
// Windows, onto which the POSIX layer maps errno (os_error.h).
constexpr int kIoFileNotFound = 2;
constexpr int kIoPathNotFound = 3;
constexpr int kIoTooManyOpenFiles = 4;
constexpr int kIoAccessDenied = 5;
constexpr int kIoInvalidHandle = 6;
constexpr int kIoTooLarge = 8;  // the word list's 2 GiB limit (the system's "not enough memory")
constexpr int kIoWriteFault = 29;
constexpr int kIoReadPastEnd = 100;
constexpr int kIoDiskWrite = 101;
constexpr int kIoNotOpenForOutput = 105;
constexpr int kIoInvalidNumber = 106;
constexpr int kIoBrokenPipe = 109;
constexpr int kIoDiskFull = 112;

// The reason for kIoTooLarge: the program's own words, since the system's text for its
// code speaks of memory.
inline constexpr char16_t kTooLargeReason[] =
    u"Die Datei ist 2 GiB gro\u00DF oder gr\u00F6\u00DFer";

// Standard output or a file could not be read or written. Code is the I/O result
// (system error codes as the platform layer maps them).
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code, Text reason = Text());
  int Code() const { return code_; }

 private:
  int code_;
};

// The German message of an I/O result code.
Text IoErrorMessage(int code);

// Memory ran out; raised where std::bad_alloc is translated into the family.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();
};

// A file could not be opened for reading or created for writing.
class EFOpenError : public Exception {
 public:
  EFOpenError(TextView file_name, int code, Text reason = Text());
};
class EFCreateError : public Exception {
 public:
  EFCreateError(TextView file_name, int code, Text reason = Text());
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
