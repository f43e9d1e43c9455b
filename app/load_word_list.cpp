#include "app/load_word_list.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/command_request.h"
#include "app/file_step_report.h"
#include "lib/qv_konsole.h"
#include "rtl/files/diagnostics.h"
#include "rtl/files/text_file.h"
#include "rtl/text/codepage.h"
#include "rtl/text/format.h"

namespace lautdreher {

using rtl::Format;
using rtl::Text;
using rtl::TextView;

namespace {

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
#else
constexpr TextView kUndecodableWarning =
    u"Warnung: In %s der Indatei \"%s\" stehen Bytefolgen, die in der Kodierung der Locale "
    u"(%s) ung\u00FCltig sind; sie wurden durch Ersatzzeichen ersetzt. Abhilfe: eine Locale "
    u"mit der Kodierung der Liste setzen (etwa LC_ALL=de_DE.ISO-8859-1) oder die Liste als "
    u"UTF-8 mit Byte-Order-Mark speichern.";
constexpr TextView kUtf8Warning =
    u"Warnung: Die Indatei \"%s\" sieht nach UTF-8 aus, die Locale verwendet aber %s; "
    u"Umlaute werden falsch gelesen. Abhilfe: eine UTF-8-Locale setzen (etwa "
    u"LC_ALL=de_DE.UTF-8) oder die Liste mit UTF-8-Byte-Order-Mark speichern.";
#endif

TextView KindName(rtl::FileKind kind) {
  switch (kind) {
    case rtl::FileKind::kGzip:
      return u"gzip";
    case rtl::FileKind::kBzip2:
      return u"bzip2";
    case rtl::FileKind::kXz:
      return u"xz";
    case rtl::FileKind::kZstd:
      return u"zstd";
    case rtl::FileKind::kZip:
      return u"zip";
    default:
      return u"";
  }
}

#ifndef _WIN32
// The unpacking command of a packed list's example, by the file's kind.
TextView UnpackCommand(rtl::FileKind kind) {
  switch (kind) {
    case rtl::FileKind::kGzip:
      return u"zcat";
    case rtl::FileKind::kBzip2:
      return u"bzcat";
    case rtl::FileKind::kXz:
      return u"xzcat";
    case rtl::FileKind::kZstd:
      return u"zstdcat";
    case rtl::FileKind::kZip:
      return u"unzip -p";
    default:
      return u"";
  }
}

// The name as one word of a shell command line: as it is when it holds nothing the shell
// would take apart, else in single quotes.
Text ShellWord(const Text& name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c >= u'0' && c <= u'9') || TextView(u"._-+,/:@%").find(c) != TextView::npos;
  });
  if (plain) return name;
  Text quoted = u"'";
  for (const char16_t c : name) quoted += c == u'\'' ? Text(u"'\\''") : Text(1, c);
  return quoted + u"'";
}

#endif

// A packed file or a program given as the list: what it is, and for a packed list how it
// is read instead. Read as text all the same, as any other list.
Text KindWarning(rtl::FileKind kind, const Text& file_name) {
  if (kind == rtl::FileKind::kElf || kind == rtl::FileKind::kPe) {
    return Format(u"Die Indatei \"%s\" ist ein Programm, keine Wortliste.", {file_name});
  }
#ifdef _WIN32
  return Format(u"Die Indatei \"%s\" ist komprimiert (%s): erst entpacken.",
                {file_name, Text(KindName(kind))});
#else
  return Format(
      u"Die Indatei \"%s\" ist komprimiert (%s): erst entpacken, z. B. %s %s | "
      u"lautdreher - aus.txt",
      {file_name, Text(KindName(kind)), Text(UnpackCommand(kind)), ShellWord(file_name)});
#endif
}

Text Lines(int64_t count) { return rtl::IntToText(count) + (count == 1 ? u" Zeile" : u" Zeilen"); }

// Warnings about a list that was read, but perhaps not as its writer meant it.
void WarnAboutList(const rtl::LoadNotes& notes, const Text& file_name, int32_t word_count) {
  // A packed file or a program is no list in another encoding: the advice about encodings
  // would mislead.
  if (notes.kind != rtl::FileKind::kText) {
    rtl::WriteDiagnostic(KindWarning(notes.kind, file_name));
    return;
  }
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
    rtl::WriteDiagnostic(Format(
        word_count == 0 ? u"Warnung: Windows liest die Indatei \"%s\" vom Ger\u00E4t %s, nicht aus "
                          u"einer Datei; die Liste ist leer."
                        : u"Warnung: Windows liest die Indatei \"%s\" vom Ger\u00E4t %s, nicht aus "
                          u"einer Datei.",
        {file_name, device}));
  }
}

}  // namespace

// The list is kept one byte per character while its characters allow: half the memory
// of UTF-16 through the load and the search's preparation.
constexpr bool kCompact = true;

std::optional<LoadedList> LoadInputFile(const Text& input_file_name, AbortKey& abort_key) {
  qv::WriteText(Format(u"Lade Indatei \"%s\"...", {input_file_name}));
  LoadedList loaded;
  struct Stopped {};
  const auto look_for_escape = [&abort_key] {
    if (abort_key.Pressed()) throw Stopped();
  };
  try {
    if (input_file_name == kStandardStreamName) {
      // A list typed on the terminal is read in lines with echo and ends with Ctrl+D.
      const qv::LineInput line_input;
      loaded.notes = rtl::LoadStringListFromStandardInput(loaded.words, kCompact);
    } else {
      loaded.notes = rtl::LoadStringList(loaded.words, input_file_name, &loaded.file,
                                         look_for_escape, kCompact);
    }
  } catch (const Stopped&) {
    // The line closes as it would have; the search line reports the abort.
    qv::WriteLine(u"OK.");
    loaded.words = rtl::StringList();
    loaded.stopped = true;
    return loaded;
  } catch (const std::exception& error) {  // every failure of the file work, memory included
    ReportFailure(u"Es trat ein Fehler beim Laden der Indatei \"%s\" auf!", input_file_name);
    ReportReason(u"Indatei", input_file_name, ReasonOf(error));
    return std::nullopt;
  }
  qv::WriteLine(u"OK.");
  WarnAboutList(loaded.notes, input_file_name, loaded.words.Count());
  return loaded;
}

}  // namespace lautdreher
