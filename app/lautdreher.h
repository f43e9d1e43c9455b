// The main program's state and operations: the run sequence, the command-line checks, the
// two file operations and the pair search.
#pragma once

#include <cstdint>

#include "rtl/string_list.h"
#include "rtl/text.h"

namespace lautdreher {

// Main program state, one instance for the whole process.
struct ProgramState {
  rtl::Text InputFileName;
  rtl::Text OutputFileName;
  rtl::StringList* WordList = nullptr;  // exists only while Run runs
  int32_t AnalysedCount = 0;
  bool UserAborted = false;
  bool CompleteSearch = false;  // switch /A: the lookup has no early stop
};
ProgramState& State();

// The program body between module start-up and termination; gives the exit status.
int ProgramBody();
// The top-level handler around `body`: an error of the family, or any other error of the
// standard library, is reported with a beep, a blank line and "class name: message";
// gives 0. An error while the report is written passes on to the caller.
int HandleErrors(void (*body)());

void ShowBanner();
void ShowFileNames();
void Run();

// Decimal digits with "." before every group of three from the right (1234567 -> 1.234.567).
rtl::Text GroupedNumber(int64_t value);

// True when the run may start; sets InputFileName and OutputFileName first, and
// CompleteSearch when the first switch is /A.
bool CheckCommandLine();

// Each writes its console line and returns false after reporting a failure.
bool LoadInputFile();
bool SaveOutputFile();

// True when the search ran to its end; false when the user aborted it.
bool FindPairs();

}  // namespace lautdreher
