#include "app/lautdreher.h"

#include "app/command_line.h"
#include "app/run.h"
#include "app/top_level_handler.h"
#include "lib/qv_konsole.h"
#include "rtl/process/system.h"

namespace lautdreher {
namespace {

void WriteBannerLines() { qv::WriteBanner(u"2019", u"V1.0"); }

void ShowBanner() {
  qv::WriteLine(u"");
  WriteBannerLines();
  qv::WriteLine(u"");
}

}  // namespace

int ProgramBody(const CommandRequest& request) {
  // Critical-error dialogs off; the exit procedure sets the saved mode back on every way
  // out, an error escaping the handler included.
  struct RestoreErrorMode {
    uint32_t SavedErrorMode;
    ~RestoreErrorMode() { rtl::SetErrorMode(SavedErrorMode); }
  } restore_error_mode{rtl::SetErrorMode(rtl::kFailCriticalErrors)};
  return HandleErrors([&request] {
    // The version: the banner lines alone, without the blank lines around them.
    if (request.kind == CommandRequest::Kind::kVersion) {
      WriteBannerLines();
      return kExitSuccess;
    }
    ShowBanner();
    switch (CheckCommandLine(request)) {
      case CheckOutcome::kRun:
        return Run(request);
      case CheckOutcome::kHelp:
        return kExitSuccess;
      case CheckOutcome::kRefused:
        break;
    }
    return kExitUsage;
  });
}

}  // namespace lautdreher
