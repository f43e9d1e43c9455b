// The two file operations of the run: load the word list, save the result file.
#include <exception>
#include <new>

#include "app/lautdreher.h"
#include "lib/qv_konsole.h"
#include "rtl/codepage.h"
#include "rtl/diagnostics.h"
#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#ifdef _WIN32
#include "rtl/file_system_win32.h"
#endif
#include "rtl/format.h"
#include "rtl/standard_streams.h"
#include "rtl/system.h"
#include "rtl/text_file.h"

namespace lautdreher {

using qv::WriteLine;
using qv::WriteText;
using rtl::Format;
using rtl::Text;
using rtl::TextView;

namespace {

void ReportFailure(const char16_t* pattern, const Text& file_name) {
  rtl::MessageBeep();
  WriteLine(u"Fehler!");
  WriteLine(Format(pattern, {file_name}));
}

// Why the file work failed, on standard error after the console's own message: the
// system's reason where there is one.
void ReportReason(const char16_t* file_kind, const Text& file_name, const Text& reason) {
  rtl::WriteDiagnostic(Format(u"%s \"%s\": %s", {file_kind, file_name, reason}));
}

Text ReasonOf(const std::exception& error) {
  if (const auto* family = dynamic_cast<const rtl::Exception*>(&error)) {
    return family->Reason().empty() ? family->Message() : family->Reason();
  }
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return rtl::EOutOfMemory().Message();
  }
  return rtl::StandardError(error).Message();
}

// The name of the locale's character set, as the warnings give it.
Text LocaleEncodingName() {
  return rtl::AnsiIsUtf8() ? Text(u"UTF-8") : rtl::Utf8ToText(rtl::AnsiCodeset());
}

// The warnings about the list's encoding, with their remedy: a list without a mark is
// read in the locale's character set on POSIX, but in the system's ANSI code page on
// Windows, which no setting of the session changes; there the remedy is a mark.
#ifdef _WIN32
constexpr TextView kUndecodableWarning =
    u"Warnung: In %s der Indatei \"%s\" stehen Bytefolgen, die in der ANSI-Codepage (%s) "
    u"ung\u00FCltig sind; sie wurden durch Ersatzzeichen ersetzt. Abhilfe: die Liste mit "
    u"Byte-Order-Mark speichern, als UTF-8 mit BOM oder als UTF-16.";
constexpr TextView kUtf8Warning =
    u"Warnung: Die Indatei \"%s\" sieht nach UTF-8 aus, Windows liest sie aber in der "
    u"ANSI-Codepage %s; Umlaute werden falsch gelesen. Abhilfe: die Liste mit Byte-Order-Mark "
    u"speichern, als UTF-8 mit BOM oder als UTF-16.";

// Windows maps reserved names (NUL, CON, COM1, ...) to devices, on some of its versions
// also with an extension (nul.txt). Gives the device when the name reads as a file name
// but leads to one, so that the warnings can say that no file was read or written; else
// the empty text.
Text DeviceBehindFileName(const Text& name) {
  const Text device = rtl::DevicePathOf(name);
  return !device.empty() && rtl::DeviceLooksLikeFile(name, device) ? device : Text();
}
#else
constexpr TextView kUndecodableWarning =
    u"Warnung: In %s der Indatei \"%s\" stehen Bytefolgen, die in der Kodierung der Locale "
    u"(%s) ung\u00FCltig sind; sie wurden durch Ersatzzeichen ersetzt. Abhilfe: eine Locale "
    u"mit der Kodierung der Liste setzen (etwa LC_ALL=de_DE.ISO-8859-1) oder die Liste mit "
    u"Byte-Order-Mark speichern.";
constexpr TextView kUtf8Warning =
    u"Warnung: Die Indatei \"%s\" sieht nach UTF-8 aus, die Locale verwendet aber %s; "
    u"Umlaute werden falsch gelesen. Abhilfe: eine UTF-8-Locale setzen (etwa "
    u"LC_ALL=de_DE.UTF-8) oder die Liste mit UTF-8-Byte-Order-Mark speichern.";

// POSIX has no such names.
Text DeviceBehindFileName(const Text& /*name*/) { return Text(); }
#endif

Text Lines(int64_t count) { return rtl::IntToText(count) + (count == 1 ? u" Zeile" : u" Zeilen"); }

// Warnings about a list that was read, but perhaps not as its writer meant it.
void WarnAboutList(const rtl::LoadNotes& notes, const Text& file_name) {
  if (notes.undecodable_lines > 0 && !notes.looks_utf16) {
    rtl::WriteDiagnostic(Format(kUndecodableWarning,
                                {Lines(notes.undecodable_lines), file_name, LocaleEncodingName()}));
  }
  if (notes.nul_line > 0) {
    Text warning = Format(
        u"Warnung: Die Indatei \"%s\" endet in Zeile %s an einem NUL-Zeichen; der Rest der "
        u"Datei wird nicht gelesen.",
        {file_name, rtl::IntToText(notes.nul_line)});
    if (notes.looks_utf16) {
      warning +=
          u" Sie sieht nach UTF-16 ohne Byte-Order-Mark aus: mit Byte-Order-Mark (FF FE oder "
          u"FE FF) speichern.";
    }
    rtl::WriteDiagnostic(warning);
  }
  if (notes.looks_utf8) {
    rtl::WriteDiagnostic(Format(kUtf8Warning, {file_name, LocaleEncodingName()}));
  }
  const Text device = DeviceBehindFileName(file_name);
  if (!device.empty()) {
    rtl::WriteDiagnostic(
        Format(State().WordList->Count() == 0
                   ? u"Warnung: Windows liest die Indatei \"%s\" vom Ger\u00E4t %s, nicht aus "
                     u"einer Datei; die Liste ist leer."
                   : u"Warnung: Windows liest die Indatei \"%s\" vom Ger\u00E4t %s, nicht aus "
                     u"einer Datei.",
               {file_name, device}));
  }
}

}  // namespace

bool LoadInputFile() {
  ProgramState& state = State();
  WriteText(Format(u"Lade Indatei \"%s\"...", {state.InputFileName}));
  rtl::LoadNotes notes;
  try {
    if (state.InputFileName == kStandardStreamName) {
      notes = rtl::LoadStringListFromStandardInput(*state.WordList);
    } else {
      notes = rtl::LoadStringList(*state.WordList, state.InputFileName, &state.LoadedFile);
    }
  } catch (const std::exception& error) {  // every failure of the file work, memory included
    ReportFailure(u"Es trat ein Fehler beim Laden der Indatei \"%s\" auf!", state.InputFileName);
    ReportReason(u"Indatei", state.InputFileName, ReasonOf(error));
    return false;
  }
  WriteLine(u"OK.");
  WarnAboutList(notes, state.InputFileName);
  return true;
}

bool SaveOutputFile() {
  ProgramState& state = State();
  WriteText(Format(u"Speichere Outdatei \"%s\"...", {state.OutputFileName}));
  int32_t substituted = 0;
  try {
    // The plain result holds only the pair lines, so a run without pairs gives an empty
    // one; the designed result is written only when the list holds a line.
    if (state.PlainLines || state.WordList->Count() > 0) {
      const std::string bytes = state.PlainLines
                                    ? rtl::EncodePlainTextBytes(*state.PlainLines, substituted)
                                    : rtl::EncodeTextBytes(*state.WordList);
      if (state.ResultToStandardOutput) {
        rtl::WriteResultStream(bytes);
      } else {
        rtl::WriteWholeFile(state.OutputFileName, bytes, state.LoadedFile);
      }
    }
  } catch (const std::exception& error) {
    ReportFailure(u"Es trat ein Fehler beim Speichern der Outdatei \"%s\" auf!",
                  state.OutputFileName);
    ReportReason(u"Outdatei", state.OutputFileName, ReasonOf(error));
    return false;
  }
  WriteLine(u"OK.");
  if (const Text device = DeviceBehindFileName(state.OutputFileName);
      !state.ResultToStandardOutput && !device.empty()) {
    rtl::WriteDiagnostic(Format(
        u"Warnung: Windows schreibt die Outdatei \"%s\" auf das Ger\u00E4t %s, nicht in eine "
        u"Datei.",
        {state.OutputFileName, device}));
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
