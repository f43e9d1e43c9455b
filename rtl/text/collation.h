// The collation comparison of the user's locale: letters and accents count, case does not.
#pragma once

#include <string>

#include "rtl/text/text.h"

namespace rtl {

// Derives the collation locale from the LC_COLLATE name: cut at the first '.' or '@';
// "C", "POSIX" and "" give the root collation (returned as "").
std::string CollationLocaleFromName(const std::string& lc_collate);

// Selects the collation for a locale name as returned above; start-up calls
// InitCollation, which reads LC_COLLATE.
void SetCollationLocale(const std::string& locale);
void InitCollation();

// -1, 0 or 1.
int CollationCompare(TextView a, TextView b);

// A byte string whose plain byte order (memcmp, shorter prefix first) is the collation
// order; equal keys mean the texts compare equal. Appends to `key` without clearing it.
void AppendSortKey(TextView text, std::string& key);
std::string SortKey(TextView text);

// Makes sort keys of the collation selected when it was made, for one thread at a time:
// each thread that computes keys owns one (a copy of the collation, so that no state is
// shared). Append is AppendSortKey.
class SortKeyMaker {
 public:
  SortKeyMaker();
  ~SortKeyMaker();
  SortKeyMaker(const SortKeyMaker&) = delete;
  SortKeyMaker& operator=(const SortKeyMaker&) = delete;
  void Append(TextView text, std::string& key);

 private:
  struct Collator;
  Collator* collator_;
};

}  // namespace rtl
