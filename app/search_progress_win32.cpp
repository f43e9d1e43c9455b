// The search on Windows: the console's screen buffer keeps its cells where they are, so
// the search line is the console's own, redirected or not.
#include "app/lautdreher.h"
#include "app/pair_search.h"
#include "app/search_progress.h"

namespace lautdreher {

bool FindPairs() {
  ConsoleProgress progress;
  return SearchPairs(*State().WordList, State().AnalysedCount, progress, RequestedLookup());
}

}  // namespace lautdreher
