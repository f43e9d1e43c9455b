// Collation through CompareStringW with NORM_IGNORECASE; sort keys through LCMapStringW
// with the same locale and flags, so that key order and comparison order agree.
#include <windows.h>

#include <climits>

#include "rtl/text/collation.h"
#include "rtl/text/exceptions.h"

namespace rtl {
namespace {

LCID g_locale = LOCALE_USER_DEFAULT;

int CheckedLength(size_t size) {
  if (size > static_cast<size_t>(INT_MAX)) throw EInOutError(IoResult::kTooLarge, kTooLargeReason);
  return static_cast<int>(size);
}

}  // namespace

void SetCollationLocale(const std::string& locale) {
  // The empty name stands for the root collation: the invariant locale is the closest.
  if (locale.empty()) {
    g_locale = LOCALE_INVARIANT;
    return;
  }
  std::wstring name;
  for (char c : locale) name += c == '_' ? L'-' : static_cast<wchar_t>(c);
  const LCID lcid = LocaleNameToLCID(name.c_str(), 0);
  g_locale = lcid != 0 ? lcid : LOCALE_INVARIANT;
}

void InitCollation() { g_locale = LOCALE_USER_DEFAULT; }

int CollationCompare(TextView a, TextView b) {
  const int r = CompareStringW(g_locale, NORM_IGNORECASE, reinterpret_cast<LPCWSTR>(a.data()),
                               CheckedLength(a.size()), reinterpret_cast<LPCWSTR>(b.data()),
                               CheckedLength(b.size()));
  if (r == 0) throw Exception(u"ECollationError", u"Texte können nicht verglichen werden");
  return r - CSTR_EQUAL;
}

namespace {

void AppendKeyFor(LCID locale, TextView text, std::string& key) {
  // The system refuses a source of length 0; the empty text is passed zero-terminated.
  const int length = text.empty() ? -1 : CheckedLength(text.size());
  const auto* source = text.empty() ? L"" : reinterpret_cast<LPCWSTR>(text.data());
  const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
  // With LCMAP_SORTKEY the sizes count bytes, the terminating zero byte included.
  const int n = LCMapStringW(locale, flags, source, length, nullptr, 0);
  if (n <= 0) throw Exception(u"ECollationError", u"Kein Sortierschlüssel verfügbar");
  const size_t start = key.size();
  key.resize(start + static_cast<size_t>(n));
  LCMapStringW(locale, flags, source, length, reinterpret_cast<LPWSTR>(key.data() + start), n);
  key.resize(start + static_cast<size_t>(n) - 1);  // drop the terminating zero byte
}

}  // namespace

void AppendSortKey(TextView text, std::string& key) { AppendKeyFor(g_locale, text, key); }

// The system's sort-key call keeps no state between calls: the locale is all there is.
struct SortKeyMaker::Collator {
  LCID locale;
};

SortKeyMaker::SortKeyMaker() : collator_(new Collator{g_locale}) {}
SortKeyMaker::~SortKeyMaker() { delete collator_; }

void SortKeyMaker::Append(TextView text, std::string& key) {
  AppendKeyFor(collator_->locale, text, key);
}

std::string SortKey(TextView text) {
  std::string key;
  AppendSortKey(text, key);
  return key;
}

}  // namespace rtl
