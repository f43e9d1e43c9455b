/*
 * Turns exceptions from the program body into a console message and a failure status, converting
 * standard-library errors to the rtl family for one shared report.
 */
#include "app/top_level_handler.h"

#include <exception>
#include <new>

#include "app/lautdreher.h"
#include "lib/qv_konsole.h"
#include "rtl/process/system.h"
#include "rtl/text/exceptions.h"

namespace lautdreher {
namespace {

void ReportError(const rtl::Exception& error) {
  rtl::MessageBeep();
  qv::WriteLine(u"");
  qv::WriteLine(error.ClassName() + u": " + error.Message());
}

}  // namespace

int HandleErrors(const std::function<int()>& body) {
  try {
    return body();
  } catch (const rtl::Exception& error) {
    ReportError(error);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler is reached only while it
    // precedes the general one.
    ReportError(rtl::EOutOfMemory());
  } catch (const std::exception& error) {
    ReportError(rtl::StandardError(error));
  }
  return kExitFailure;
}

}  // namespace lautdreher
