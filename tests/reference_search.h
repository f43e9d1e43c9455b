// The pair search done the plain way: a forward scan per lookup and index-of per result
// line. Slow on large lists; the tests hold the fast search to its results.
#pragma once

#include <cstdint>

#include "app/pair_search.h"
#include "rtl/string_list.h"

namespace lautdreher {

// Same contract as SearchPairs. With LookupMode::kComplete the scan has no early stop: it
// runs on to the first unmarked entry equal to the swapped word, or to the end.
bool ReferenceSearchPairs(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress,
                          LookupMode mode = LookupMode::kEarlyStop);

}  // namespace lautdreher
