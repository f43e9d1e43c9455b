// File-system queries on the Windows API, in a fixture folder.
#include "rtl/files/file_system_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "rtl/files/file_system.h"

namespace rtl {
namespace {

Text FromPath(const std::filesystem::path& p) {
  const std::wstring w = p.wstring();
  return Text(w.begin(), w.end());
}

class FileSystemWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lautdreher-fs-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "one.txt", std::ios::binary) << "x";
    std::ofstream(dir_ / "empty.txt", std::ios::binary);
    std::ofstream(dir_ / "other.txt", std::ios::binary) << "x";
    std::ofstream(dir_ / L"W\u00F6rter.txt", std::ios::binary) << "Rabe\r\n";
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  Text Name(const wchar_t* name) const { return FromPath(dir_ / name); }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

TEST_F(FileSystemWin32, KindsExistenceAndSizes) {
  struct Case {
    const wchar_t* name;
    EntryKind kind;
    bool exists;
    int64_t size;  // -2: not checked (a folder's size varies)
  } cases[] = {
      {L"one.txt", EntryKind::Other, true, 1},
      {L"empty.txt", EntryKind::Other, true, 0},
      {L"W\u00F6rter.txt", EntryKind::Other, true, 6},
      {L"ONE.TXT", EntryKind::Other, true, 1},  // names ignore case
      {L"sub", EntryKind::Directory, false, -2},
      {L"sub\\..\\one.txt", EntryKind::Other, true, 1},
      {L"missing", EntryKind::Missing, false, -1},
      {L"missing\\x.txt", EntryKind::Missing, false, -1},
      {L"one.txt\\x", EntryKind::Missing, false, -1},
      {L"bad|name", EntryKind::Missing, false, -1},
  };
  for (const Case& c : cases) {
    const Text name = Name(c.name);
    EXPECT_EQ(c.kind, EntryKindOf(name)) << TextToUtf8(name);
    EXPECT_EQ(c.exists, FileExists(name)) << TextToUtf8(name);
    if (c.size != -2) {
      EXPECT_EQ(c.size, FileSize(name)) << TextToUtf8(name);
    }
  }
}

TEST_F(FileSystemWin32, AFileHeldByAnotherProcessStillExists) {
  const HANDLE held = CreateFileW((dir_ / "one.txt").wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_TRUE(FileExists(Name(L"one.txt")));
  EXPECT_EQ(1, FileSize(Name(L"one.txt")));
  CloseHandle(held);
}

TEST_F(FileSystemWin32, FullPathsComeFromTheSystemsFullPathFunction) {
  const Text cwd = CurrentDirectory();
  EXPECT_EQ(FromPath(std::filesystem::current_path()), cwd);
  const Text drive = cwd.substr(0, 2);  // "C:"
  struct Case {
    const char16_t* name;
    Text expected;
  } cases[] = {
      {u"in.txt", cwd + u"\\in.txt"},
      {u".\\in.txt", cwd + u"\\in.txt"},
      {u"sub\\..\\in.txt", cwd + u"\\in.txt"},
      {u"sub/in.txt", cwd + u"\\sub\\in.txt"},  // "/" becomes "\"
      {u"\\in.txt", drive + u"\\in.txt"},       // the current drive's root
      {u"C:\\a\\.\\b\\..\\c.txt", u"C:\\a\\c.txt"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ExpandFileName(c.name)) << TextToUtf8(c.name);
  }
}

TEST_F(FileSystemWin32, SameFileComparesIdentitiesNotNames) {
  const Text one = Name(L"one.txt");
  EXPECT_TRUE(SameFile(one, Name(L"sub\\..\\ONE.TXT")));
  EXPECT_TRUE(SameFile(one, u"one.txt"));  // relative to the current folder
  ASSERT_TRUE(CreateHardLinkW((dir_ / "hard.txt").wstring().c_str(),
                              (dir_ / "one.txt").wstring().c_str(), nullptr));
  EXPECT_TRUE(SameFile(one, Name(L"hard.txt")));
  EXPECT_FALSE(SameFile(one, Name(L"other.txt")));
  EXPECT_FALSE(SameFile(one, Name(L"missing")));
  EXPECT_FALSE(SameFile(Name(L"missing"), Name(L"missing")));
}

// Reserved names lead to devices, which exist without attributes of their own. Whether
// nul.txt does depends on the system (wine and older Windows versions map it, newer ones
// need not), so only the pairing of the two answers is checked for it.
TEST_F(FileSystemWin32, DeviceNames) {
  struct Case {
    const char16_t* name;
    const char16_t* device;  // as DevicePathOf gives it, letter case aside
    bool looks_like_file;
  } cases[] = {
      {u"NUL", u"\\\\.\\NUL", false},  {u"nul:", u"\\\\.\\nul", false},
      {u"CON", u"\\\\.\\CON", false},  {u"\\\\.\\NUL", u"\\\\.\\NUL", false},
      {u"one.txt", u"", false},        {u"sub", u"", false},
      {u"missing\\x.txt", u"", false},
  };
  for (const Case& c : cases) {
    const Text device = DevicePathOf(c.name);
    EXPECT_EQ(0, OrdinalCompare(c.device, device))
        << TextToUtf8(c.name) << " " << TextToUtf8(device);
    if (!device.empty()) {
      EXPECT_EQ(c.looks_like_file, DeviceLooksLikeFile(c.name, device)) << TextToUtf8(c.name);
    }
  }
  EXPECT_TRUE(FileExists(u"\\\\.\\NUL"));
  EXPECT_TRUE(FileExists(u"NUL"));
  EXPECT_FALSE(FileExists(u"\\\\.\\KeinGeraet"));
  const Text nul_txt = DevicePathOf(u"nul.txt");
  if (!nul_txt.empty()) {
    EXPECT_TRUE(DeviceLooksLikeFile(u"nul.txt", nul_txt));
    EXPECT_TRUE(DeviceLooksLikeFile(u"daten\\NUL.txt", nul_txt));
  }
}

// Paths that reach MAX_PATH (260) take the long form that passes it; shorter ones, and
// ones in the long form or the device namespace already, stay as they are.
TEST(LongPaths, TheLongFormOnlyWhereThePathNeedsIt) {
  const Text deep = u"\\" + Text(120, u'a') + u"\\" + Text(140, u'b') + u".txt";  // 267
  const struct {
    Text full;
    Text expected;
  } cases[] = {
      {u"C:\\daten\\w.out", u"C:\\daten\\w.out"},
      {u"C:" + Text(u"\\") + Text(256, u'e'), u"C:" + Text(u"\\") + Text(256, u'e')},  // 259
      {u"C:" + Text(u"\\") + Text(257, u'e'), u"\\\\?\\C:" + Text(u"\\") + Text(257, u'e')},
      {u"C:" + deep, u"\\\\?\\C:" + deep},
      {u"\\\\server\\share" + deep, u"\\\\?\\UNC\\server\\share" + deep},
      {u"\\\\?\\C:" + deep, u"\\\\?\\C:" + deep},
      {u"\\\\.\\pipe" + deep, u"\\\\.\\pipe" + deep},
  };
  for (const auto& c : cases) EXPECT_EQ(LongPathFormOf(c.full), c.expected);
}

// A name whose full path reaches MAX_PATH is given to the system in the long form: the
// queries by name find a file at the end of such a path.
TEST_F(FileSystemWin32, QueriesByNameReachLongPaths) {
  const std::wstring a(120, L'a');
  const std::wstring b(120, L'b');
  std::filesystem::create_directories(std::filesystem::path(L"\\\\?\\" + (dir_ / a / b).wstring()));
  const std::filesystem::path file = dir_ / a / b / L"w.txt";
  ASSERT_GE(file.wstring().size(), size_t{MAX_PATH});
  std::ofstream(std::filesystem::path(L"\\\\?\\" + file.wstring()), std::ios::binary) << "Rabe\r\n";
  const Text name = FromPath(file);
  EXPECT_EQ(OpenableNameOf(name), u"\\\\?\\" + name);
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(FileSize(name), 6);
  EXPECT_EQ(EntryKindOf(FromPath(dir_ / a / b)), EntryKind::Directory);
  EXPECT_TRUE(SameFile(name, u"\\\\?\\" + name));
  // The fixture's clean-up does not reach that deep.
  EXPECT_TRUE(DeleteFileW((L"\\\\?\\" + file.wstring()).c_str()));
  EXPECT_TRUE(RemoveDirectoryW((L"\\\\?\\" + (dir_ / a / b).wstring()).c_str()));
}

}  // namespace
}  // namespace rtl
