/*
 * Builds the program's exceptions with German messages for the user. An I/O failure code is turned
 * into a sentence by IoErrorMessage, which the file exceptions then embed in their own text.
 * StandardError brings foreign std::exception objects into the same form, with a readable type
 * name as the class name.
 */
#include "rtl/text/exceptions.h"

#include <typeinfo>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "rtl/text/format.h"
#include "rtl/text/os_error.h"
#include "rtl/text/utf8.h"

namespace rtl {

// what_ is built from the members because the parameters have already been moved from; class_name_
// and message_ must therefore stay declared before what_.
Exception::Exception(Text class_name, Text message)
    : class_name_(std::move(class_name)),
      message_(std::move(message)),
      what_(TextToUtf8(class_name_) + ": " + TextToUtf8(message_)) {}

Text IoErrorMessage(IoResult code) {
  switch (code) {
    case IoResult::kFileNotFound:
      return u"Datei nicht gefunden";
    case IoResult::kPathNotFound:
      return u"Ungültiger Dateiname";
    case IoResult::kTooManyOpenFiles:
      return u"Zu viele geöffnete Dateien";
    case IoResult::kAccessDenied:
      return u"Dateizugriff verweigert";
    case IoResult::kReadPastEnd:
      return u"Versuch hinter dem Dateiende zu lesen";
    case IoResult::kDiskWrite:
      return u"Zu wenig Speicherplatz";
    case IoResult::kInvalidNumber:
      return u"Ungültige numerische Eingabe";
    default:
      return Format(u"E/A-Fehler %d", {static_cast<int32_t>(code)});
  }
}

// Only kSystemError shows the system's error number and text; for the other codes os_error does
// not appear in the message.
Text IoErrorMessage(const IoFailure& failure) {
  if (failure.code != IoResult::kSystemError) return IoErrorMessage(failure.code);
  return Format(u"E/A-Fehler %d (%s)", {failure.os_error, SystemErrorText(failure.os_error)});
}

EInOutError::EInOutError(IoFailure failure, Text reason)
    : Exception(u"EInOutError", IoErrorMessage(failure)), failure_(failure) {
  SetReason(std::move(reason));
}

EOutOfMemory::EOutOfMemory() : Exception(u"EOutOfMemory", u"Zu wenig Arbeitsspeicher") {}

EFOpenError::EFOpenError(TextView file_name, IoFailure failure, Text reason)
    : Exception(u"EFOpenError", Format(u"Datei \"%s\" kann nicht geöffnet werden. %s",
                                       {Text(file_name), IoErrorMessage(failure)})) {
  SetReason(std::move(reason));
}

EFCreateError::EFCreateError(TextView file_name, IoFailure failure, Text reason)
    : Exception(u"EFCreateError", Format(u"Datei \"%s\" kann nicht erstellt werden. %s",
                                         {Text(file_name), IoErrorMessage(failure)})) {
  SetReason(std::move(reason));
}

// The base class gets a copy, so moving the message into the reason afterwards leaves the
// exception's own text intact.
EEncodingError::EEncodingError(Text message) : Exception(u"EEncodingError", message) {
  SetReason(std::move(message));
}

namespace {

// typeid on a reference to a polymorphic type yields the type actually thrown, not std::exception.
std::string TypeName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  std::string name = mangled;
#if defined(__GNUC__) || defined(__clang__)
  int status = 0;
  // The result is allocated with malloc, so it is copied into name before being freed. If
  // demangling fails, the mangled name stays.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (status == 0 && demangled != nullptr) name = demangled;
  std::free(demangled);
#endif
  // The library's versioned inline namespaces (std::__cxx11::, std::__1::) are no part of
  // the name a reader knows.
  for (size_t at = name.find("::__"); at != std::string::npos; at = name.find("::__", at)) {
    // In "std::__1::regex_error" at is 3 and end is 8, so five characters go and
    // "std::regex_error" remains. The search resumes at the same place, which also catches a
    // second such namespace directly behind. Without a closing "::" the rest is the type's own
    // name and is kept.
    const size_t end = name.find("::", at + 4);
    if (end == std::string::npos) break;
    name.erase(at, end - at);
  }
  return name;
}

}  // namespace

// what() may be in any encoding; lenient decoding puts U+FFFD for bad bytes instead of failing
// while an error is being reported.
Exception StandardError(const std::exception& error) {
  return Exception(DecodeUtf8Lenient(TypeName(error)), DecodeUtf8Lenient(error.what()));
}

}  // namespace rtl
