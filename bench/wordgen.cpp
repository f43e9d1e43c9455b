// Writes a reproducible German-like word list: syllables with umlauts and diphthongs,
// nouns in capitals, some words in upper case, case variants, duplicates, real vowel-swap
// pairs, and a few lines that are not single words. UTF-8 with byte-order mark.
//
//   wordgen COUNT [SEED] > list.txt
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: the same numbers on every platform and compiler.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  template <size_t N>
  const char* Of(const char* const (&items)[N]) {
    return items[Below(static_cast<uint32_t>(N))];
  }

 private:
  uint64_t state_;
};

const char* const kOnsets[] = {"",   "b",  "d",   "f",  "g",  "h",  "k",  "l",  "m",  "n",  "p",
                               "r",  "s",  "t",   "w",  "z",  "br", "dr", "fl", "fr", "gr", "kl",
                               "kr", "pf", "sch", "st", "tr", "zw", "sp", "ch", "b",  "d",  "g",
                               "h",  "k",  "l",   "m",  "n",  "r",  "s",  "t",  "w"};
// Weighted by repetition; umlauts and ß are about as frequent as in the ngerman list
// (a fifth of its words hold one), which matters: they end the plain lookup early.
const char* const kNuclei[] = {"a",  "e", "i", "o",        "u",        "a",        "e",  "i",  "o",
                               "e",  "e", "a", "\xC3\xA4", "\xC3\xB6", "\xC3\xBC", "au", "ei", "ie",
                               "eu", "a", "o", "u",        "i",        "e",        "a",  "e",  "i",
                               "o",  "u", "e", "a",        "e",        "i",        "o",  "e",  "a"};
const char* const kCodas[] = {"",   "",   "",   "n",  "r",  "l",  "s",  "t",        "ch", "ck",
                              "ng", "st", "nd", "rt", "m",  "tz", "ss", "\xC3\x9F", "ft", "lt",
                              "nk", "ln", "rn", "",   "n",  "r",  "l",  "",         "n",  "r",
                              "s",  "t",  "ch", "nd", "ng", "m",  "l",  "s",        "t",  "rg"};
const char* const kEndings[] = {"",     "",     "",     "e",    "en",   "er",
                                "el",   "es",   "ung",  "chen", "lein", "ungen",
                                "heit", "keit", "isch", "lich", "bar"};

std::string Capitalized(const std::string& word) {
  if (word.empty()) return word;
  std::string out = word;
  const unsigned char c = static_cast<unsigned char>(out[0]);
  if (c >= 'a' && c <= 'z') {
    out[0] = static_cast<char>(c - 32);
  } else if (c == 0xC3 && out.size() > 1) {  // ä ö ü -> Ä Ö Ü
    const unsigned char d = static_cast<unsigned char>(out[1]);
    if (d == 0xA4 || d == 0xB6 || d == 0xBC) out[1] = static_cast<char>(d - 0x20);
  }
  return out;
}

std::string Upper(const std::string& word) {
  std::string out = word;
  for (size_t k = 0; k < out.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(out[k]);
    if (c >= 'a' && c <= 'z') out[k] = static_cast<char>(c - 32);
    if (c == 0xC3 && k + 1 < out.size()) {
      const unsigned char d = static_cast<unsigned char>(out[k + 1]);
      if (d == 0xA4 || d == 0xB6 || d == 0xBC) out[k + 1] = static_cast<char>(d - 0x20);
      ++k;
    }
  }
  return out;
}

std::string Word(Random& random) {
  std::string word;
  const uint32_t syllables =
      random.Below(8) == 0 ? 1 : 2 + random.Below(2) + (random.Below(5) == 0 ? 1 : 0);
  for (uint32_t s = 0; s < syllables; ++s) {
    word += random.Of(kOnsets);
    word += random.Of(kNuclei);
    word += random.Of(kCodas);
  }
  word += random.Of(kEndings);
  return word;
}

// The vowel positions (byte offsets and lengths) of a word with exactly two different
// single vowels; false otherwise. Only the generator's own vowels occur.
bool TwoVowels(const std::string& word, size_t pos[2], size_t len[2]) {
  int found = 0;
  for (size_t k = 0; k < word.size();) {
    const unsigned char c = static_cast<unsigned char>(word[k]);
    size_t n = 0;
    if (std::string("aeiouAEIOU").find(static_cast<char>(c)) != std::string::npos) n = 1;
    if (c == 0xC3 && k + 1 < word.size()) {
      const unsigned char d = static_cast<unsigned char>(word[k + 1]);
      if (d == 0xA4 || d == 0xB6 || d == 0xBC || d == 0x84 || d == 0x96 || d == 0x9C) n = 2;
    }
    if (n > 0) {
      if (found == 2) return false;
      pos[found] = k;
      len[found] = n;
      ++found;
      k += n;
    } else {
      k += c == 0xC3 ? 2 : 1;
    }
  }
  return found == 2 && word.compare(pos[0], len[0], word, pos[1], len[1]) != 0;
}

std::string Swapped(const std::string& word, const size_t pos[2], const size_t len[2]) {
  return word.substr(0, pos[0]) + word.substr(pos[1], len[1]) +
         word.substr(pos[0] + len[0], pos[1] - pos[0] - len[0]) + word.substr(pos[0], len[0]) +
         word.substr(pos[1] + len[1]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wordgen COUNT [SEED] > list.txt\n");
    return 2;
  }
  const long long count = std::atoll(argv[1]);
  Random random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20190101);
  std::vector<std::string> recent;  // a window of earlier words for variants and pairs
  std::string out = "\xEF\xBB\xBF";
  for (long long n = 0; n < count; ++n) {
    std::string line;
    const uint32_t kind = random.Below(1000);
    if (kind < 30 && !recent.empty()) {  // a real pair: the word with its vowels swapped
      const std::string& base = recent[random.Below(static_cast<uint32_t>(recent.size()))];
      size_t pos[2];
      size_t len[2];
      line = TwoVowels(base, pos, len) ? Swapped(base, pos, len) : Word(random);
    } else if (kind < 50 && !recent.empty()) {  // case variant
      const std::string& base = recent[random.Below(static_cast<uint32_t>(recent.size()))];
      line = random.Below(2) ? Upper(base) : Capitalized(base);
    } else if (kind < 60 && !recent.empty()) {  // duplicate
      line = recent[random.Below(static_cast<uint32_t>(recent.size()))];
    } else if (kind < 65) {  // not a single word
      line = Word(random) + (random.Below(2) ? " " : "-") + Word(random);
    } else if (kind < 68) {
      line = Word(random) + "'s";
    } else {
      const std::string word = Word(random);
      const uint32_t how = random.Below(100);
      line = how < 40 ? Capitalized(word) : (how < 42 ? Upper(word) : word);
    }
    if (recent.size() < 4096) {
      recent.push_back(line);
    } else {
      recent[random.Below(4096)] = line;
    }
    out += line;
    out += '\n';
    if (out.size() > (1u << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
