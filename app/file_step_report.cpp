/*
 * Turns a failed file step into a beep and console lines, a diagnostic with the reason, and the
 * reason's text taken from the exception.
 */
#include "app/file_step_report.h"

#include <new>

#include "lib/qv_konsole.h"
#include "rtl/files/diagnostics.h"
#include "rtl/text/exceptions.h"
#ifdef _WIN32
#include "rtl/files/file_system_win32.h"
#endif
#include "rtl/process/system.h"
#include "rtl/text/format.h"

namespace lautdreher {

using rtl::Format;
using rtl::Text;

// `pattern` gets a single argument, the file name, so it should hold one %s.
void ReportFailure(const char16_t* pattern, const Text& file_name) {
  rtl::MessageBeep();
  qv::WriteLine(u"Fehler!");
  qv::WriteLine(Format(pattern, {file_name}));
}

void ReportReason(const char16_t* file_kind, const Text& file_name, const Text& reason) {
  rtl::WriteDiagnostic(Format(u"%s \"%s\": %s", {file_kind, file_name, reason}));
}

Text ReasonOf(const std::exception& error) {
  if (const auto* family = dynamic_cast<const rtl::Exception*>(&error)) {
    // An exception without a separate reason still yields its full message.
    return family->Reason().empty() ? family->Message() : family->Reason();
  }
  // The what() text of bad_alloc varies by library, so EOutOfMemory supplies the wording.
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return rtl::EOutOfMemory().Message();
  }
  return rtl::StandardError(error).Message();
}

#ifdef _WIN32
Text DeviceBehindFileName(const Text& name) {
  const Text device = rtl::DevicePathOf(name);
  // Empty for a name that leads to no device, and also for a device that DeviceLooksLikeFile turns
  // down.
  return !device.empty() && rtl::DeviceLooksLikeFile(name, device) ? device : Text();
}
#else
Text DeviceBehindFileName(const Text& /*name*/) { return Text(); }
#endif

}  // namespace lautdreher
