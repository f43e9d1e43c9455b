// Per-code-unit case mapping through the system's CharUpperBuffW / CharLowerBuffW.
#include <windows.h>

#include <array>

#include "rtl/text/text.h"

namespace rtl {
namespace {

using CaseTable = std::array<char16_t, 0x10000>;

// The system maps each code unit on its own (the length never changes), so one call over
// all 65536 units gives the mapping of every text; the pair search then pays no system
// call per character.
CaseTable BuildTable(DWORD(WINAPI* map)(LPWSTR, DWORD)) {
  CaseTable table;
  for (size_t c = 0; c < table.size(); ++c) table[c] = static_cast<char16_t>(c);
  map(reinterpret_cast<LPWSTR>(table.data()), static_cast<DWORD>(table.size()));
  // Surrogate halves stay as they are, whatever the system makes of a lone half.
  for (size_t c = 0xD800; c <= 0xDFFF; ++c) table[c] = static_cast<char16_t>(c);
  return table;
}

const CaseTable& UpperTable() {
  static const CaseTable table = BuildTable(CharUpperBuffW);
  return table;
}

const CaseTable& LowerTable() {
  static const CaseTable table = BuildTable(CharLowerBuffW);
  return table;
}

}  // namespace

char16_t UpperChar(char16_t c) { return UpperTable()[c]; }

char16_t LowerChar(char16_t c) { return LowerTable()[c]; }

}  // namespace rtl
