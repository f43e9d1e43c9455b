// The pair search done the plain way: a scan of the list per lookup and index-of per result
// line. Slow on large lists; the tests hold the fast search to its results.
#pragma once

#include <cstdint>

#include "app/pair_search.h"
#include "rtl/text/string_list.h"

namespace lautdreher {

// Same contract as SearchPairs. With LookupMode::kComplete each word that qualifies scans
// the whole list, from its start, for the first untaken entry equal to its swapped word.
bool ReferenceSearchPairs(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress,
                          LookupMode mode = LookupMode::kEarlyStop);

}  // namespace lautdreher
