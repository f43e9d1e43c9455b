// The two file operations of the run: load the word list, save the result file.
#include <exception>

#include "app/lautdreher.h"
#include "lib/qv_konsole.h"
#include "rtl/diagnostics.h"
#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#include "rtl/format.h"
#include "rtl/standard_streams.h"
#include "rtl/stdout_writer.h"
#include "rtl/system.h"
#include "rtl/text_file.h"

namespace lautdreher {

using qv::WriteLine;
using qv::WriteText;

namespace {

void ReportFailure(const char16_t* pattern, const rtl::Text& file_name) {
  rtl::MessageBeep();
  WriteLine(u"Fehler!");
  WriteLine(rtl::Format(pattern, {file_name}));
}

}  // namespace

bool LoadInputFile() {
  ProgramState& state = State();
  WriteText(rtl::Format(u"Lade Indatei \"%s\"...", {state.InputFileName}));
  try {
    if (state.InputFileName == kStandardStreamName) {
      rtl::LoadStringListFromStandardInput(*state.WordList);
    } else {
      rtl::LoadStringList(*state.WordList, state.InputFileName);
    }
  } catch (const std::exception&) {  // every failure of the file work, memory included
    ReportFailure(u"Es trat ein Fehler beim Laden der Indatei \"%s\" auf!", state.InputFileName);
    return false;
  }
  WriteLine(u"OK.");
  return true;
}

bool SaveOutputFile() {
  ProgramState& state = State();
  WriteText(rtl::Format(u"Speichere Outdatei \"%s\"...", {state.OutputFileName}));
  int32_t substituted = 0;
  try {
    if (state.PlainLines) {
      // Only the pair lines, so a run without pairs gives an empty result.
      const std::string bytes = rtl::EncodePlainTextBytes(*state.PlainLines, substituted);
      if (state.ResultToStandardOutput) {
        rtl::WriteResultStream(bytes);
      } else {
        rtl::WriteWholeFile(state.OutputFileName, bytes);
      }
    } else if (state.WordList->Count() > 0) {
      if (state.ResultToStandardOutput) {
        rtl::WriteResultStream(rtl::EncodeTextBytes(*state.WordList));
      } else {
        rtl::SaveStringList(*state.WordList, state.OutputFileName);
      }
    }
  } catch (const std::exception&) {
    ReportFailure(u"Es trat ein Fehler beim Speichern der Outdatei \"%s\" auf!",
                  state.OutputFileName);
    return false;
  }
  WriteLine(u"OK.");
  if (substituted > 0) {
    rtl::StdoutFlush();  // the warning follows the save line, also on a shared stream
    rtl::WriteDiagnostic(rtl::Format(
        u"Warnung: %d Zeichen sind im Zeichensatz %s nicht darstellbar und wurden in der "
        u"Outdatei ersetzt.",
        {substituted, rtl::ToolTextEncodingName()}));
  }
  return true;
}

}  // namespace lautdreher
