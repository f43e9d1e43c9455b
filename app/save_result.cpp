#include "app/save_result.h"

#include <exception>
#include <string>

#include "app/file_step_report.h"
#include "lib/qv_konsole.h"
#include "rtl/files/diagnostics.h"
#include "rtl/files/standard_streams.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/files/text_file.h"
#include "rtl/text/codepage.h"
#include "rtl/text/format.h"

namespace lautdreher {

using qv::WriteLine;
using rtl::Format;
using rtl::Text;

namespace {

// What the user sees when a terminating signal comes while a result file is written in
// place, after its old content was first written over: the save line of a terminal says
// that the file is being finished and ends with "OK.", standard error says that the result
// is complete, and then the signal ends the run (no summary line). A redirected console
// gets no new text. Nothing here may raise: the signal acts whatever could be written.
class FinishingNotice final : public rtl::InPlaceSignalNotice {
 public:
  explicit FinishingNotice(const Text& output_file_name) : output_file_name_(output_file_name) {}

  void Finishing() noexcept override {
    if (!ConsoleOnTerminal()) return;
    try {
      qv::WriteText(u"wird zu Ende geschrieben...");
    } catch (...) {
    }
  }

  void Finished() noexcept override {
    if (ConsoleOnTerminal()) {
      try {
        WriteLine(u"OK.");
      } catch (...) {
      }
    }
    try {
      rtl::WriteDiagnosticBelowConsole(
          Format(u"Die Outdatei \"%s\" ist vollst\u00E4ndig gespeichert; der Lauf wurde danach "
                 u"abgebrochen.",
                 {output_file_name_}));
    } catch (...) {
    }
  }

 private:
  static bool ConsoleOnTerminal() {
    try {
      return rtl::StdoutIsTerminal();
    } catch (...) {
      return false;
    }
  }

  const Text& output_file_name_;
};

}  // namespace

bool SaveOutputFile(const Text& output_file_name, const rtl::StringList& lines,
                    ResultEncoding encoding, const rtl::FileIdentity& loaded_file,
                    ResultDestination destination) {
  const bool plain = encoding == ResultEncoding::kToolText;
  const bool to_standard_output = destination == ResultDestination::kStandardOutput;
  qv::WriteText(Format(u"Speichere Outdatei \"%s\"...", {output_file_name}));
  const bool writes_result = plain || lines.Count() > 0;
  // Where the result is read together with the console (on the terminal that shows it, or
  // in one file or pipe with it: 2>&1), it starts on a line of its own.
  if (to_standard_output && lines.Count() > 0 &&
      ((rtl::ResultStreamIsTerminal() && rtl::StdoutIsTerminal()) ||
       rtl::ResultStreamSharesStandardError())) {
    WriteLine(u"");
  }
  // What the console has buffered goes before the result's first byte: in one file or pipe
  // the two would be spliced otherwise. The rest of the console follows the result.
  if (to_standard_output && writes_result) rtl::StdoutFlush();
  int32_t substituted = 0;
  try {
    // The plain result holds only the pair lines, so a run without pairs gives an empty
    // one; the designed result is written only when the list holds a line.
    if (writes_result) {
      const std::string bytes =
          plain ? rtl::EncodePlainTextBytes(lines, substituted) : rtl::EncodeTextBytes(lines);
      if (to_standard_output) {
        rtl::WriteResultStream(bytes, plain ? rtl::ToolTextEncoding() : lines.Encoding());
      } else if (!rtl::WriteResultToConsoleDevice(
                     output_file_name, bytes, plain ? rtl::ToolTextEncoding() : lines.Encoding())) {
        FinishingNotice notice(output_file_name);
        rtl::WriteWholeFile(output_file_name, bytes, loaded_file, &notice);
      }
    }
  } catch (const std::exception& error) {
    ReportFailure(u"Es trat ein Fehler beim Speichern der Outdatei \"%s\" auf!", output_file_name);
    ReportReason(u"Outdatei", output_file_name, ReasonOf(error));
    return false;
  }
  WriteLine(u"OK.");
  if (const Text device = DeviceBehindFileName(output_file_name);
      !to_standard_output && !device.empty()) {
    rtl::WriteDiagnostic(Format(
        u"Warnung: Windows schreibt die Outdatei \"%s\" auf das Ger\u00E4t %s, nicht in eine "
        u"Datei.",
        {output_file_name, device}));
  }
  if (substituted > 0) {
    rtl::WriteDiagnostic(rtl::Format(
        u"Warnung: %d Zeichen sind im Zeichensatz %s nicht darstellbar und wurden in der "
        u"Outdatei ersetzt.",
        {substituted, rtl::ToolTextEncodingName()}));
  }
  return true;
}

}  // namespace lautdreher
