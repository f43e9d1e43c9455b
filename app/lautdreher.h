// The main program's state and operations: the run sequence, the command-line checks, the
// two file operations and the pair search.
#pragma once

#include <cstdint>

#include "app/command_line.h"
#include "app/command_request.h"
#include "rtl/file_io.h"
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
  bool CompleteSearch = false;            // switch /A: the lookup has no early stop
  bool PlainResult = false;               // switch /T: the result holds only the plain pair lines
  rtl::StringList* PlainLines = nullptr;  // with /T, exists only while Run runs
  CommandRequest Request;                 // read once, before the console starts
  // The result goes to the standard output the process found (Outdatei "-", or a name of
  // that file); the console then writes to standard error.
  bool ResultToStandardOutput = false;
  // The file the word list was read from: the save never writes over it, also when the
  // result name has come to lead there since the checks.
  rtl::FileIdentity LoadedFile;
};
ProgramState& State();

// Exit statuses: a script tells a saved result from a failed run, a refused command line
// and an abort. An error that escapes the top-level handler also ends with kExitFailure.
constexpr int kExitSuccess = 0;    // result file saved; help screen asked for
constexpr int kExitFailure = 1;    // list not loaded, result not saved, error reported
constexpr int kExitUsage = 2;      // command line refused
constexpr int kExitAborted = 130;  // search aborted with Escape, as a shell shows Ctrl+C

// Reads the command line into Request, before the console module starts. When the result
// is to go to standard output, points the console at standard error first.
void TakeCommandLine();

// The program body between module start-up and termination; gives the exit status.
int ProgramBody();
// The top-level handler around `body`: gives what `body` gives; an error of the family,
// or any other error of the standard library, is reported with a beep, a blank line and
// "class name: message" and gives kExitFailure. An error while the report is written
// passes on to the caller.
int HandleErrors(int (*body)());

void ShowBanner();
void ShowFileNames();
// The load, search, summary and save sequence; gives the exit status of the run.
int Run();

// Decimal digits with "." before every group of three from the right (1234567 -> 1.234.567).
rtl::Text GroupedNumber(int64_t value);

// Whether the run may start, by Request; sets InputFileName and OutputFileName first, and
// CompleteSearch and PlainResult for /A and /T.
CheckOutcome CheckCommandLine();

// Each writes its console line and returns false after reporting a failure.
bool LoadInputFile();
bool SaveOutputFile();

// True when the search ran to its end; false when the user aborted it.
bool FindPairs();

}  // namespace lautdreher
