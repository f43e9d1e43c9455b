// Entry: module start-up in dependency order, the program body, termination.
#include <cstdio>
#include <exception>

#include "app/command_request.h"
#include "app/lautdreher.h"
#include "lib/qv_konsole.h"
#include "lib/qv_utils.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/process/system.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/format_settings.h"

namespace {

// An error that escapes the top-level handler, usually because standard output itself
// failed: reported on standard error, since standard output cannot show it.
int DefaultReport(const char* class_name, const char* message) {
  std::fprintf(stderr, "Laufzeitfehler: %s: %s\n", class_name, message);
  return 1;
}

int ProcessMain(int argc, char** argv) {
  int status = 0;
  bool reported = false;  // an escaped error has had its report
  try {
    // Start-up order: locale and format settings, the date-name adjustments that rewrite
    // them, where standard output goes as found, the command line (which may point
    // standard output elsewhere), the console module, then the program body.
    rtl::SystemStart(argc, argv);
    rtl::InitFormatSettings();
    qv::AdjustDayNames();
    qv::AdjustMonthNames();
    qv::KonsoleNoteStandardOutput();
    const lautdreher::CommandRequest request = lautdreher::TakeCommandLine();
    qv::KonsoleStartup();
    status = lautdreher::ProgramBody(request);
  } catch (const rtl::StandardOutputGone&) {
    // The reader of standard output went away: the run stops without a report.
  } catch (const rtl::Exception& error) {
    status = DefaultReport(rtl::TextToUtf8(error.ClassName()).c_str(),
                           rtl::TextToUtf8(error.Message()).c_str());
    reported = true;
  } catch (const std::exception& error) {
    status = DefaultReport("Exception", error.what());
    reported = true;
  }
  qv::KonsoleShutdown();
  // Output that could not be written out at the end is a failure, whatever the run
  // decided: it may have stopped early, with its own report still in the buffer.
  const rtl::IoFailure final_write = rtl::StdoutFinish();
  // Whenever the reader went, the save that was under way has been undone, one that had
  // finished stays; the end is that of any filter whose reader has gone.
  if (rtl::StandardOutputReaderGone()) return rtl::EndForGoneReader();
  if (final_write.Failed() && !reported) {
    const rtl::EInOutError error(final_write);
    status = DefaultReport("EInOutError", rtl::TextToUtf8(error.Message()).c_str());
  }
  return status;
}

}  // namespace

#ifdef _WIN32
// The Windows entry (linked with -municode): the arguments come from the raw command line,
// which SystemStart cuts itself.
int wmain(int /*argc*/, wchar_t** /*argv*/) { return ProcessMain(0, nullptr); }
#else
int main(int argc, char** argv) { return ProcessMain(argc, argv); }
#endif
