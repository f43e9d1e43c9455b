/*
 * Compares the program's file name and the process error mode with what the Windows API itself
 * reports.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "rtl/process/system.h"

namespace rtl {
namespace {

TEST(SystemWin32, ProgramFileNameIsTheModuleNameAfterTheLastBackslash) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::wstring full(path, n);
  const std::wstring name = full.substr(full.find_last_of(L"\\:") + 1);
  EXPECT_EQ(Text(name.begin(), name.end()), ProgramFileName());
  // Ties the test to an executable built under exactly this name.
  EXPECT_EQ(u"unit_tests.exe", ProgramFileName());
}

TEST(SystemWin32, ErrorModeIsSwitchedAndGivenBack) {
  const UINT before = GetErrorMode();
  EXPECT_EQ(before, SetErrorMode(kFailCriticalErrors));
  EXPECT_EQ(static_cast<UINT>(SEM_FAILCRITICALERRORS), GetErrorMode());
  // The mode belongs to the whole process, so this second switch also restores it for later tests.
  EXPECT_EQ(static_cast<uint32_t>(SEM_FAILCRITICALERRORS), SetErrorMode(before));
  EXPECT_EQ(before, GetErrorMode());
}

}  // namespace
}  // namespace rtl
