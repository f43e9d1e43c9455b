#include "app/command_line.h"

#include "lib/qv_files.h"
#include "lib/qv_konsole.h"
#include "rtl/files/diagnostics.h"
#include "rtl/files/file_system.h"
#ifdef _WIN32
#include "rtl/files/file_system_win32.h"
#endif
#include "rtl/files/standard_streams.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/process/system.h"
#include "rtl/text/format.h"

namespace lautdreher {

using rtl::Format;
using rtl::Text;
using rtl::TextView;

namespace {

class KonsoleHelpConsole : public HelpConsole {
 public:
  bool ConsoleMissing() override { return qv::ConsoleMissing(); }
  int32_t WindowHeight() override { return qv::WindowHeight(); }
  int32_t Rows(TextView line) override { return qv::LineRows(line); }
  void WriteText(TextView text) override { qv::WriteText(text); }
  void WriteLine(TextView text) override { qv::WriteLine(text); }
  void WaitForKey() override { qv::WaitForKey(); }
  void WriteLineEnd() override { rtl::StdoutWrite(u"\r\n"); }
  void Beep() override { rtl::MessageBeep(); }
};

// One help screen being written: the lines written since its start or since the last
// page prompt.
class HelpPage {
 public:
  explicit HelpPage(HelpConsole& console) : console_(console) {}

  // Writes one line (which may hold CR LF pairs), prompting first when it would fill the
  // window. The count starts at 4 for the lines already on screen above the help. It counts
  // screen rows, not lines: a line wider than the window takes a row for each part of it
  // that the console wraps, and a page is what fits on the screen.
  void HelpLine(TextView text) {
    int32_t rows = 0;
    size_t from = 0;
    for (size_t at = text.find(u"\r\n"); at != TextView::npos; at = text.find(u"\r\n", from)) {
      rows += console_.Rows(text.substr(from, at - from));
      from = at + 2;
    }
    rows += console_.Rows(text.substr(from));
    counter_ += rows;
    if (!console_.ConsoleMissing() && counter_ >= console_.WindowHeight() - 2) {
      console_.WriteText(u"Taste dr\u00FCcken zum Fortsetzen...");
      console_.WaitForKey();
      console_.WriteLineEnd();
      counter_ = rows;
    }
    console_.WriteLine(text);
  }

 private:
  HelpConsole& console_;
  int32_t counter_ = 4;
};

// Whether the result would land where the word list is read: the same full path, or
// the same file reached another way (a link, a hard link, a second path, one of the
// standard streams). Writing there would destroy the word list. Standard input and
// standard output ("-" "-") are two streams.
rtl::NameClash WritesWhereItReads(const Text& input, const Text& output, bool input_is_stream,
                                  bool output_is_stream) {
  using rtl::NameClash;
  if (input_is_stream && output_is_stream) return NameClash::kNone;
  if (input_is_stream) {
    return rtl::NamesStandardInput(output) ? rtl::ClashOfOneFile() : NameClash::kNone;
  }
  if (output_is_stream) {
    return rtl::NamesStandardOutput(input) ? rtl::ClashOfOneFile() : NameClash::kNone;
  }
  return rtl::ClashOfNames(input, output);
}

// A refusal: the console's line, and the same on standard error for a script whose
// standard output goes elsewhere.
void Refuse(TextView message) {
  qv::WriteLine(message);
  rtl::RepeatOnStandardError(message);
}

void RefuseInput(TextView message) {
  rtl::MessageBeep();
  Refuse(message);
}

}  // namespace

HelpConsole& RealConsole() {
  static KonsoleHelpConsole console;
  return console;
}

void ShowHelp(bool beep) { ShowHelp(beep, RealConsole()); }

void ShowHelp(bool beep, HelpConsole& console) {
  HelpPage page(console);
  if (beep) console.Beep();
  const Text program = rtl::ProgramFileName();
  page.HelpLine(
      u"Findet in einer Liste alle W\u00F6rter, welche genau zwei unterschiedliche Vokale");
  page.HelpLine(
      u"enthalten. Anschlie\u00DFend werden die Vokale vertauscht und das neue Wort wird in");
  page.HelpLine(
      u"der Liste gesucht. Alle gefundenen W\u00F6rter werden in die Outdatei gespeichert.");
  page.HelpLine(u"");
  page.HelpLine(Format(u"Syntax: %s [%s] [%s] <Indatei> <Outdatei> [%s|%s]",
                       {program, u"/A", u"/T", u"/?", u"/H"}));
  page.HelpLine(u"");
  page.HelpLine(Format(u"%s     =  Einzulesende Datei mit W\u00F6rtern.", {u"Indatei"}));
  page.HelpLine(Format(u"%s    =  Zu erstellende Datei mit \u00FCbereinstimmenden W\u00F6rtern.",
                       {u"Outdatei"}));
  page.HelpLine(Format(u"%s oder %s  =  Zeigt diese Hilfe.", {u"/?", u"/H"}));
  page.HelpLine(Format(u"%s          =  Findet alle Paare (vollst\u00E4ndige Suche).", {u"/A"}));
  page.HelpLine(Format(
      u"%s          =  Schreibt nur die Paare (Wort TAB Partner, f\u00FCr Skripte).", {u"/T"}));
  page.HelpLine(u"");
  page.HelpLine(Format(u"Beispiel: %s %s %s", {program, u"words.txt", u"words.out"}));
  page.HelpLine(u"");
}

CheckOutcome CheckCommandLine(const CommandRequest& request) {
  // Only the first switch decides, but /A and /T count together when they come first;
  // with them the file arguments are checked as without a switch.
  switch (request.kind) {
    case CommandRequest::Kind::kHelp:
      ShowHelp(false);
      return CheckOutcome::kHelp;
    case CommandRequest::Kind::kVersion:
      return CheckOutcome::kHelp;  // ProgramBody answers it before the banner
    case CommandRequest::Kind::kUnknownSwitch:
      ShowHelp(true);
      Refuse(Format(u"Der Parameter \"%s\" existiert nicht!", {request.unknown}));
      return CheckOutcome::kRefused;
    case CommandRequest::Kind::kWrongFileCount:
      ShowHelp(true);
      Refuse(u"Es muss In- und Outdatei angegeben werden!");
      return CheckOutcome::kRefused;
    case CommandRequest::Kind::kRun:
      break;
  }

  const Text& input = request.files[0];
  const Text& output = request.files[1];
  const bool input_is_stream = input == kStandardStreamName;
  const bool output_is_stream = request.result_to_standard_output;

  // Standard input has no name to test and no size before it is read to its end.
  if (!input_is_stream && !rtl::FileExists(input)) {
    RefuseInput(Format(rtl::EntryKindOf(input) == rtl::EntryKind::Directory
                           ? u"Die Indatei \"%s\" ist ein Ordner!"
                           : u"Die Indatei \"%s\" existiert nicht!",
                       {input}));
    return CheckOutcome::kRefused;
  }
  switch (WritesWhereItReads(input, output, input_is_stream, output_is_stream)) {
    case rtl::NameClash::kSameName:
      RefuseInput(u"In- und Outdatei d\u00FCrfen nicht denselben Namen haben!");
      return CheckOutcome::kRefused;
    case rtl::NameClash::kSameFile:
      RefuseInput(u"In- und Outdatei d\u00FCrfen nicht dieselbe Datei sein!");
      return CheckOutcome::kRefused;
    case rtl::NameClash::kNone:
      break;
  }
  // A size of -1 (the file vanished meanwhile) is not "empty": the load step reports it.
  if (!input_is_stream && qv::FileSizeByName(input) == 0) {
    RefuseInput(Format(u"Die Indatei \"%s\" ist leer!", {input}));
    return CheckOutcome::kRefused;
  }
  if (output_is_stream) return CheckOutcome::kRun;
#ifdef _WIN32
  // NUL, CON and \\.\ names lead to a device, which lies in no folder: it is written
  // directly, as /dev/null is on POSIX.
  if (!rtl::DevicePathOf(output).empty()) return CheckOutcome::kRun;
#endif
  // A result that cannot be saved where it is named is refused before the list is
  // loaded and searched: a folder, or a name in a folder that does not exist.
  if (rtl::EntryKindOf(output) == rtl::EntryKind::Directory) {
    RefuseInput(Format(u"Die Outdatei \"%s\" ist ein Ordner!", {output}));
    return CheckOutcome::kRefused;
  }
  if (rtl::EntryKindOf(rtl::FolderOfName(output)) != rtl::EntryKind::Directory) {
    RefuseInput(Format(u"Der Ordner der Outdatei \"%s\" existiert nicht!", {output}));
    return CheckOutcome::kRefused;
  }
  return CheckOutcome::kRun;
}

}  // namespace lautdreher
