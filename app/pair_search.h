// The pair search: candidate words, vowel analysis and swap, forward lookup, result lines.
#pragma once

#include <cstdint>

#include "rtl/text/string_list.h"
#include "rtl/text/text.h"

namespace lautdreher {

// The one word of a trimmed line of at least 3 code units, or false. Words are separated
// by TAB, space, hyphen-minus and underscore. `word` becomes a part of `line`.
bool ExtractCandidate(rtl::TextView line, rtl::TextView& word);
bool ExtractCandidate(rtl::Latin1View line, rtl::Latin1View& word);

// 0-based positions of the two vowels of an accepted word.
struct VowelPositions {
  int32_t first = -1;
  int32_t second = -1;
};

// True when the lower case of the word holds exactly two vowel characters, equal or not.
bool HasTwoVowels(rtl::TextView word);

// Accepts a word whose lower case holds exactly two different vowels of "aeiouäöü", none
// directly followed by its excluded partner (au, äu, eu, ei, ie).
bool AnalyseVowels(rtl::TextView word, VowelPositions& positions);

// The word with its two vowels exchanged, each taking the case of the place it moves to.
void SwapVowels(rtl::TextView word, VowelPositions positions, rtl::Text& swapped);
rtl::Text SwapVowels(rtl::TextView word, VowelPositions positions);

// "%s \t %s": word, blank, TAB, blank, swapped word.
rtl::Text ResultLine(rtl::TextView word, rtl::TextView swapped);

// The console steps that the search runs at its fixed points.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;
  virtual void Start() = 0;
  // Called now and then while the candidates are taken from the list, sorted and indexed,
  // between Start and the first poll (at least once, also without candidates): a console
  // may show that the search is preparing. True when the search is to stop, as for
  // AbortPoll; the threads' work then ends within a few hundredths of a second.
  virtual bool Preparing() { return false; }
  // True when the search is to stop (the abort output has then run).
  virtual bool AbortPoll() = 0;
  virtual void Update(int64_t processed, int64_t analysed, int32_t results) = 0;
  virtual void Complete() = 0;
};

// Which entry the forward lookup of a swapped word takes.
enum class LookupMode {
  // The default lookup: the first untaken later entry that does not compare less than
  // the swapped word by the ordinal comparison, a partner only when it is equal to it.
  // Every word the loop passes is taken.
  kEarlyStop,
  // The complete search (switch /A): the first untaken entry anywhere in the list, above
  // the word as well as below, equal to the swapped word by the ordinal comparison. A
  // word that does not qualify is passed but not taken, so that it stays a partner for a
  // later word (blues takes bleus above it); the figure counts each candidate once.
  kComplete,
};

// What a search is asked for. Converts implicitly from a bare lookup mode, which asks for
// nothing else.
struct SearchRequest {
  SearchRequest(LookupMode mode = LookupMode::kEarlyStop, rtl::StringList* plain = nullptr)
      : lookup(mode), plain_lines(plain) {}
  LookupMode lookup;
  // When given, receives one line for each result line, in the same order: the word, a
  // TAB and the partner entry's own text as the list holds it (not the swapped word).
  rtl::StringList* plain_lines;
};

// Replaces the lines of `word_list` by the result lines and sets `analysed` to the number
// of candidates. False when the progress's abort poll (or its Preparing) stopped it.
// Failures pass through. The complete search's last figure is that of all candidates.
// Each lookup and each duplicate test takes logarithmic or constant time; the results,
// the counts and the progress calls are those of the plain forward scan of the lookup.
bool SearchPairs(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress,
                 const SearchRequest& request = {});

// The run's switches for the search.
struct SearchOptions {
  bool complete_search = false;  // /A: the lookup without the early stop
  bool plain_result = false;     // /T: the plain pair lines are collected as well
};

// What the run's search found. After an abort the lines are incomplete and go nowhere.
struct SearchOutcome {
  rtl::StringList result_lines;  // "word \t partner", in the word list's encoding
  rtl::StringList plain_lines;   // with /T: word TAB partner entry
  int32_t analysed = 0;          // candidates counted
  bool aborted = false;          // the progress's abort poll stopped the search
};

// The search of the run: takes the word list (its storage becomes the result lines'), the
// switches and the console steps; the complete search with /A, else the default search
// with its early stop.
SearchOutcome FindPairs(rtl::StringList word_list, const SearchOptions& options,
                        SearchProgress& progress);

}  // namespace lautdreher
