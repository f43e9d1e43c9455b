#include <memory>
#include <new>

#include "app/lautdreher.h"
#include "lib/qv_konsole.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/system.h"

namespace lautdreher {

using qv::WriteLine;
using rtl::Text;

ProgramState& State() {
  static ProgramState state;
  return state;
}

Text GroupedNumber(int64_t value) {
  Text text = rtl::IntToText(value);
  const int64_t separators = (static_cast<int64_t>(text.size()) - 1) / 3;
  for (int64_t i = 1; i <= separators; ++i) {
    // 1-based position (current length) + 2 - 4 * i, as the length grows with each insert.
    const int64_t position = static_cast<int64_t>(text.size()) + 2 - 4 * i;
    text.insert(static_cast<size_t>(position - 1), 1, u'.');
  }
  return text;
}

namespace {

void WriteBannerLines() { qv::WriteBanner(u"2019", u"V1.0"); }

}  // namespace

void ShowBanner() {
  State().InputFileName.clear();
  State().OutputFileName.clear();
  WriteLine(u"");
  WriteBannerLines();
  WriteLine(u"");
}

void ShowFileNames() {
  WriteLine(rtl::Format(u"Indatei: \"%s\"", {State().InputFileName}));
  WriteLine(rtl::Format(u"Outdatei: \"%s\"", {State().OutputFileName}));
  WriteLine(u"");
}

int Run() {
  ProgramState& state = State();
  ShowFileNames();
  auto word_list = std::make_unique<rtl::StringList>();
  state.WordList = word_list.get();
  auto plain_lines = state.PlainResult ? std::make_unique<rtl::StringList>() : nullptr;
  state.PlainLines = plain_lines.get();
  struct Release {
    ProgramState& state;
    ~Release() {
      state.WordList = nullptr;
      state.PlainLines = nullptr;
    }
  } release{state};

  state.AnalysedCount = 0;
  state.UserAborted = false;
  if (!LoadInputFile()) return kExitFailure;
  if (!FindPairs()) {
    if (state.UserAborted) {
      WriteLine(u"Es wurde durch den Benutzer abgebrochen!");
      return kExitAborted;
    }
    return kExitFailure;
  }
  const int32_t pair_count = word_list->Count();
  if (word_list->Count() > 0) word_list->Add(u"");
  word_list->Add(rtl::Format(u"Analysiert: %s | Gefunden: %s",
                             {GroupedNumber(state.AnalysedCount), GroupedNumber(pair_count)}));
  if (!SaveOutputFile()) return kExitFailure;
  WriteLine(u"");
  WriteLine(word_list->Get(word_list->Count() - 1));
  return kExitSuccess;
}

namespace {

void ReportError(const rtl::Exception& error) {
  rtl::MessageBeep();
  WriteLine(u"");
  WriteLine(error.ClassName() + u": " + error.Message());
}

}  // namespace

int ProgramBody() {
  // Critical-error dialogs off; the exit procedure sets the saved mode back on every way
  // out, an error escaping the handler included.
  struct RestoreErrorMode {
    uint32_t SavedErrorMode;
    ~RestoreErrorMode() { rtl::SetErrorMode(SavedErrorMode); }
  } restore_error_mode{rtl::SetErrorMode(rtl::kFailCriticalErrors)};
  return HandleErrors([] {
    // The version: the banner lines alone, without the blank lines around them.
    if (State().Request.kind == CommandRequest::Kind::kVersion) {
      WriteBannerLines();
      return kExitSuccess;
    }
    ShowBanner();
    switch (CheckCommandLine()) {
      case CheckOutcome::kRun:
        return Run();
      case CheckOutcome::kHelp:
        return kExitSuccess;
      case CheckOutcome::kRefused:
        break;
    }
    return kExitUsage;
  });
}

int HandleErrors(int (*body)()) {
  try {
    return body();
  } catch (const rtl::Exception& error) {
    ReportError(error);
  } catch (const std::bad_alloc&) {
    ReportError(rtl::EOutOfMemory());
  } catch (const std::exception& error) {
    ReportError(rtl::StandardError(error));
  }
  return kExitFailure;
}

}  // namespace lautdreher
