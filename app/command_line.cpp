#include "app/command_line.h"

#include "app/lautdreher.h"
#include "lib/qv_files.h"
#include "lib/qv_konsole.h"
#include "lib/qv_parameter.h"
#include "rtl/file_system.h"
#include "rtl/format.h"
#include "rtl/stdout_writer.h"
#include "rtl/system.h"

namespace lautdreher {

using rtl::Format;
using rtl::Text;
using rtl::TextView;

namespace {

class KonsoleHelpConsole : public HelpConsole {
 public:
  bool ConsoleMissing() override { return qv::ConsoleMissing(); }
  int32_t WindowHeight() override { return qv::WindowHeight(); }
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
  // window. The count starts at 4 for the lines already on screen above the help.
  void HelpLine(TextView text) {
    int32_t n = 0;
    for (size_t at = text.find(u"\r\n"); at != TextView::npos; at = text.find(u"\r\n", at + 2)) {
      ++n;
    }
    counter_ += n + 1;
    if (!console_.ConsoleMissing() && counter_ >= console_.WindowHeight() - 2) {
      console_.WriteText(u"Taste dr\u00FCcken zum Fortsetzen...");
      console_.WaitForKey();
      console_.WriteLineEnd();
      counter_ = n + 1;
    }
    console_.WriteLine(text);
  }

 private:
  HelpConsole& console_;
  int32_t counter_ = 4;
};

void RefuseInput(TextView message) {
  rtl::MessageBeep();
  qv::WriteLine(message);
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
  page.HelpLine(Format(u"Syntax: %s <Indatei> <Outdatei> [%s|%s]", {program, u"/?", u"/H"}));
  page.HelpLine(u"");
  page.HelpLine(Format(u"%s     =  Einzulesende Datei mit W\u00F6rtern.", {u"Indatei"}));
  page.HelpLine(Format(u"%s    =  Zu erstellende Datei mit \u00FCbereinstimmenden W\u00F6rtern.",
                       {u"Outdatei"}));
  page.HelpLine(Format(u"%s oder %s  =  Zeigt diese Hilfe.", {u"/?", u"/H"}));
  page.HelpLine(Format(u"%s          =  Findet alle Paare (vollst\u00E4ndige Suche).", {u"/A"}));
  page.HelpLine(u"");
  page.HelpLine(Format(u"Beispiel: %s %s %s", {program, u"words.txt", u"words.out"}));
  page.HelpLine(u"");
}

CheckOutcome CheckCommandLine() {
  const qv::TParamClass params({}, qv::TCharSet{'/'}, true);

  ProgramState& state = State();
  state.CompleteSearch = false;
  // Only the first switch decides; later switches are not looked at. /A chooses the
  // complete search, and the file arguments are then checked as without a switch.
  if (params.ParameterCount() >= 1) {
    const Text first = params.Parameter(1);
    if (first == u"/?" || first == u"/H") {
      ShowHelp(false);
      return CheckOutcome::kHelp;
    }
    if (first != u"/A") {
      ShowHelp(true);
      qv::WriteLine(Format(u"Der Parameter \"%s\" existiert nicht!", {first}));
      return CheckOutcome::kRefused;
    }
    state.CompleteSearch = true;
  }
  if (params.DateienCount() != 2) {
    ShowHelp(true);
    qv::WriteLine(u"Es muss In- und Outdatei angegeben werden!");
    return CheckOutcome::kRefused;
  }

  state.InputFileName = params.Dateien(1);
  state.OutputFileName = params.Dateien(2);
  const Text& input = state.InputFileName;
  const Text& output = state.OutputFileName;

  if (!rtl::FileExists(input)) {
    RefuseInput(Format(u"Die Indatei \"%s\" existiert nicht!", {input}));
    return CheckOutcome::kRefused;
  }
  const Text output_path = rtl::ExpandFileName(output);
  const Text input_path = rtl::ExpandFileName(input);
  // Names that differ as texts may still reach the input file (a link, a hard link, a
  // second path); writing the result there would destroy the word list being read.
  if (rtl::OrdinalCompare(output_path, input_path) == 0 || rtl::SameFile(input, output)) {
    RefuseInput(u"In- und Outdatei d\u00FCrfen nicht denselben Namen haben!");
    return CheckOutcome::kRefused;
  }
  // A size of -1 (the file vanished meanwhile) is not "empty": the load step reports it.
  if (qv::FileSizeByName(input) == 0) {
    RefuseInput(Format(u"Die Indatei \"%s\" ist leer!", {input}));
    return CheckOutcome::kRefused;
  }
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
