// The two file operations of the run: load the word list, save the result file.
#include <exception>

#include "app/lautdreher.h"
#include "lib/qv_konsole.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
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
    rtl::LoadStringList(*state.WordList, state.InputFileName);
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
  try {
    if (state.WordList->Count() > 0) rtl::SaveStringList(*state.WordList, state.OutputFileName);
  } catch (const std::exception&) {
    ReportFailure(u"Es trat ein Fehler beim Speichern der Outdatei \"%s\" auf!",
                  state.OutputFileName);
    return false;
  }
  WriteLine(u"OK.");
  return true;
}

}  // namespace lautdreher
