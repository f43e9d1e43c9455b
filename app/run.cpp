#include "app/run.h"

#include <optional>
#include <utility>

#include "app/lautdreher.h"
#include "app/load_word_list.h"
#include "app/pair_search.h"
#include "app/save_result.h"
#include "app/search_progress.h"
#include "lib/qv_konsole.h"
#include "rtl/text/format.h"

namespace lautdreher {

using qv::WriteLine;
using rtl::Text;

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

void ShowFileNames(const Text& input_file_name, const Text& output_file_name) {
  WriteLine(rtl::Format(u"Indatei: \"%s\"", {input_file_name}));
  WriteLine(rtl::Format(u"Outdatei: \"%s\"", {output_file_name}));
  WriteLine(u"");
}

// The search with its console line, which is closed when the search returns.
SearchOutcome SearchWithProgressLine(rtl::StringList word_list, const SearchOptions& options,
                                     AbortKey& abort_key) {
  ConsoleProgress progress(abort_key);
  return FindPairs(std::move(word_list), options, progress);
}

}  // namespace

int Run(const CommandRequest& request) {
  const Text& InputFileName = request.files[0];
  const Text& OutputFileName = request.files[1];
  ShowFileNames(InputFileName, OutputFileName);

  // Escape is looked for from the load on; once pressed it stays pressed.
  AbortKey abort_key;
  std::optional<LoadedList> loaded = LoadInputFile(InputFileName, abort_key);
  if (!loaded) return kExitFailure;
  // After an Escape in the load the search gets no list: its line opens and closes with
  // "Abbruch." at its first look at the key, as after an Escape at its start.
  SearchOutcome found = SearchWithProgressLine(
      std::move(loaded->words), SearchOptions{request.complete_search, request.plain_result},
      abort_key);
  if (found.aborted) {
    WriteLine(u"Es wurde durch den Benutzer abgebrochen!");
    return kExitAborted;
  }

  // The result lines, a blank line when there are any, and the summary line.
  rtl::StringList& WordList = found.result_lines;
  const int32_t AnalysedCount = found.analysed;
  const int32_t pair_count = WordList.Count();
  if (pair_count > 0) WordList.Add(u"");
  WordList.Add(rtl::Format(u"Analysiert: %s | Gefunden: %s",
                           {GroupedNumber(AnalysedCount), GroupedNumber(pair_count)}));

  const ResultDestination destination = request.result_to_standard_output
                                            ? ResultDestination::kStandardOutput
                                            : ResultDestination::kFile;
  const bool saved = request.plain_result
                         ? SaveOutputFile(OutputFileName, found.plain_lines,
                                          ResultEncoding::kToolText, loaded->file, destination)
                         : SaveOutputFile(OutputFileName, WordList, ResultEncoding::kListEncoding,
                                          loaded->file, destination);
  if (!saved) return kExitFailure;
  WriteLine(u"");
  WriteLine(WordList.Get(WordList.Count() - 1));
  return kExitSuccess;
}

}  // namespace lautdreher
