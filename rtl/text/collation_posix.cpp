// Collation through ICU at secondary strength, so that case differences compare equal.
#include <unicode/ucol.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <memory>

#include "rtl/text/collation.h"
#include "rtl/text/exceptions.h"

namespace rtl {
namespace {

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

std::unique_ptr<UCollator, CollatorCloser>& Collator() {
  static std::unique_ptr<UCollator, CollatorCloser> collator;
  return collator;
}

UCollator* Current() {
  if (!Collator()) SetCollationLocale("");
  return Collator().get();
}

}  // namespace

void SetCollationLocale(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open(locale.empty() ? "" : locale.c_str(), &status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    c = ucol_open("", &status);
    if (U_FAILURE(status)) throw Exception(u"ECollationError", u"Keine Sortierfolge verfügbar");
  }
  ucol_setStrength(c, UCOL_SECONDARY);
  Collator().reset(c);
}

void InitCollation() {
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  SetCollationLocale(CollationLocaleFromName(name ? name : ""));
}

int CollationCompare(TextView a, TextView b) {
  const UCollationResult r = ucol_strcoll(Current(), a.data(), static_cast<int32_t>(a.size()),
                                          b.data(), static_cast<int32_t>(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

namespace {

void AppendKey(UCollator* c, TextView text, std::string& key) {
  const size_t start = key.size();
  // ICU counts in 32 bits: the first guess is capped there, and a key it cannot give
  // (0, never the length of a real key: that holds at least its terminating zero) is an
  // error, not a length to cut the key to.
  constexpr size_t kMaxRoom = INT32_MAX;
  if (text.size() > kMaxRoom) throw EOutOfMemory();
  size_t room = std::min(text.size() * 4 + 16, kMaxRoom);
  for (;;) {
    key.resize(start + room);
    const int32_t n =
        ucol_getSortKey(c, text.data(), static_cast<int32_t>(text.size()),
                        reinterpret_cast<uint8_t*>(key.data() + start), static_cast<int32_t>(room));
    if (n <= 0) throw EOutOfMemory();
    if (n <= static_cast<int32_t>(room)) {
      key.resize(start + static_cast<size_t>(n) - 1);  // drop the terminating zero byte
      return;
    }
    room = static_cast<size_t>(n);
  }
}

}  // namespace

void AppendSortKey(TextView text, std::string& key) { AppendKey(Current(), text, key); }

struct SortKeyMaker::Collator {
  UCollator* c;
};

SortKeyMaker::SortKeyMaker() {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_clone(Current(), &status);
  if (U_FAILURE(status)) throw EOutOfMemory();
  collator_ = new Collator{c};
}

SortKeyMaker::~SortKeyMaker() {
  ucol_close(collator_->c);
  delete collator_;
}

void SortKeyMaker::Append(TextView text, std::string& key) { AppendKey(collator_->c, text, key); }

std::string SortKey(TextView text) {
  std::string key;
  AppendSortKey(text, key);
  return key;
}

}  // namespace rtl
