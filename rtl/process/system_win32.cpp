#include <windows.h>

#include <string>

#include "rtl/process/raw_command_line.h"
#include "rtl/process/system.h"
#include "rtl/text/codepage.h"
#include "rtl/text/collation.h"

namespace rtl {
namespace {

std::vector<Text>& Arguments() {
  static std::vector<Text> arguments;
  return arguments;
}

}  // namespace

// The arguments come from the raw command line, cut by the program's own rules, not from
// the C runtime's argv (whose quoting rules differ).
void SystemStart(int /*argc*/, char** /*argv*/) {
  SetThreadLocale(GetUserDefaultLCID());
  InitAnsiCodePage();
  InitCollation();
  const wchar_t* line = GetCommandLineW();
  Arguments() = RawCommandLineArguments(line ? Text(line, line + wcslen(line)) : Text());
}

const std::vector<Text>& CommandLineArguments() { return Arguments(); }

Text ProgramFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return Text();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // truncated: try again with more room
  }
  const size_t cut = path.find_last_of(L"\\:");
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  return Text(name.begin(), name.end());
}

void MessageBeep() { ::MessageBeep(MB_OK); }

uint32_t SetErrorMode(uint32_t mode) { return ::SetErrorMode(mode); }

}  // namespace rtl
