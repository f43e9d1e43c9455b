// Share modes of the two whole-file operations, against a second handle on the same file;
// how a result replaces an earlier file, is written in place, or goes to a device.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "rtl/files/file_io.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"
#include "rtl/text/os_error_win32.h"

namespace rtl {
namespace {

class FileIoWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lautdreher-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / L"W\u00F6rter.txt";
    std::ofstream(path_, std::ios::binary) << "Rabe\r\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  Text Name() const { return FromPath(path_); }
  static Text FromPath(const std::filesystem::path& p) {
    const std::wstring w = p.wstring();
    return Text(w.begin(), w.end());
  }
  // The entries of the fixture folder, sorted: no temporary or backup file may be left.
  std::vector<std::wstring> Entries() const {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().wstring());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  HANDLE Hold(DWORD access, DWORD share) const {
    return CreateFileW(path_.wstring().c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  std::filesystem::path dir_;
  std::filesystem::path path_;
};

TEST_F(FileIoWin32, ReadingSharesReadingOnly) {
  EXPECT_EQ("Rabe\r\n", ReadWholeFile(Name()));

  const HANDLE reader = Hold(GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  EXPECT_EQ("Rabe\r\n", ReadWholeFile(Name()));  // another reader does no harm
  CloseHandle(reader);

  const HANDLE writer = Hold(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);
  try {
    ReadWholeFile(Name());
    ADD_FAILURE() << "a file open for writing elsewhere was read";
  } catch (const EFOpenError& e) {
    EXPECT_NE(Text::npos, e.Message().find(u"E/A-Fehler 32")) << TextToUtf8(e.Message());
  }
  CloseHandle(writer);
}

TEST_F(FileIoWin32, WritingSharesNothing) {
  const HANDLE reader = Hold(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  // The new result cannot take the place of a file that another process holds open.
  EXPECT_THROW(WriteWholeFile(Name(), "Reba\r\n"), EInOutError);
  CloseHandle(reader);
  EXPECT_EQ("Rabe\r\n", ReadWholeFile(Name()));  // untouched when replacing it failed
  EXPECT_EQ(1, std::distance(
                   std::filesystem::directory_iterator(std::filesystem::path(Name()).parent_path()),
                   std::filesystem::directory_iterator()));  // no temporary file left

  WriteWholeFile(Name(), "Reba\r\n");
  EXPECT_EQ("Reba\r\n", ReadWholeFile(Name()));
}

TEST_F(FileIoWin32, MissingFilesAndFoldersGiveTheSystemsCodes) {
  struct Case {
    const char16_t* name;
    const char16_t* message;
  } cases[] = {
      {u"fehlt.txt", u"Datei nicht gefunden"},
      {u"fehlt\\w.txt", u"Ungültiger Dateiname"},  // the folder is missing: code 3
  };
  for (const Case& c : cases) {
    const Text name = Name().substr(0, Name().rfind(u'\\') + 1) + c.name;
    try {
      ReadWholeFile(name);
      ADD_FAILURE() << TextToUtf8(c.name);
    } catch (const EFOpenError& e) {
      EXPECT_NE(Text::npos, e.Message().find(c.message)) << TextToUtf8(e.Message());
    }
  }
  // A folder cannot be read as a file: access denied.
  const std::wstring folder = dir_.wstring();
  EXPECT_THROW(ReadWholeFile(Text(folder.begin(), folder.end())), EFOpenError);
}

TEST_F(FileIoWin32, ReplacingKeepsHiddenAndSystemAttributes) {
  const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesW(path_.wstring().c_str(), marks));
  WriteWholeFile(Name(), "Reba\r\n");
  EXPECT_EQ("Reba\r\n", ReadWholeFile(Name()));
  EXPECT_EQ(marks, GetFileAttributesW(path_.wstring().c_str()) & marks);
  EXPECT_EQ(std::vector<std::wstring>{L"W\u00F6rter.txt"}, Entries());
  SetFileAttributesW(path_.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileIoWin32, AReadOnlyFileIsRefusedAndKept) {
  ASSERT_TRUE(SetFileAttributesW(path_.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    WriteWholeFile(Name(), "Reba\r\n");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(u"Die Datei ist schreibgesch\u00FCtzt", e.Reason());
  }
  EXPECT_EQ("Rabe\r\n", ReadWholeFile(Name()));
  EXPECT_NE(0u, GetFileAttributesW(path_.wstring().c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(std::vector<std::wstring>{L"W\u00F6rter.txt"}, Entries());
  SetFileAttributesW(path_.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file with a second name is written in place, so that both names keep showing it; the
// longer earlier contents are cut, and a hidden file stays hidden.
TEST_F(FileIoWin32, AFileWithTwoNamesIsWrittenInPlace) {
  const std::filesystem::path second = dir_ / L"zweiter.txt";
  ASSERT_TRUE(CreateHardLinkW(second.wstring().c_str(), path_.wstring().c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesW(path_.wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
  WriteWholeFile(Name(), "Reb\n");
  EXPECT_EQ("Reb\n", ReadWholeFile(FromPath(second)));
  EXPECT_NE(0u, GetFileAttributesW(path_.wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(path_.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Names relative to the current folder, to the current folder of a drive, with ".." or
// with forward slashes: the temporary file lies beside the target, and nothing is left.
TEST_F(FileIoWin32, RelativeNamesPutTheTemporaryFileBesideTheTarget) {
  std::filesystem::create_directories(dir_ / "sub");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_ / "sub");
  const Text drive = FromPath(dir_).substr(0, 2);  // "C:"
  struct Case {
    Text name;
    std::filesystem::path where;
  } cases[] = {
      {drive + u"neu.txt", dir_ / "sub" / "neu.txt"},  // drive-relative
      {u"..\\neu.txt", dir_ / "neu.txt"},
      {u"../sub/zwei.txt", dir_ / "sub" / "zwei.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_NO_THROW(WriteWholeFile(c.name, "Reba\r\n")) << TextToUtf8(c.name);
    EXPECT_EQ("Reba\r\n", ReadWholeFile(FromPath(c.where))) << TextToUtf8(c.name);
  }
  std::filesystem::current_path(previous);
  EXPECT_EQ((std::vector<std::wstring>{L"W\u00F6rter.txt", L"neu.txt", L"sub"}), Entries());
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir_ / "sub"),
                             std::filesystem::directory_iterator()));
}

TEST_F(FileIoWin32, TheNullDeviceIsWrittenAndReadDirectly) {
  EXPECT_NO_THROW(WriteWholeFile(u"NUL", "Reba\r\n"));
  EXPECT_NO_THROW(WriteWholeFile(u"\\\\.\\NUL", "Reba\r\n"));
  EXPECT_EQ("", ReadWholeFile(u"NUL"));
}

// Reasons are words: the system's text for a code it knows, a named number for one it
// does not.
TEST(OsErrorWin32, ReasonsAreWords) {
  const EInOutError full = SystemIoError(ERROR_DISK_FULL);
  EXPECT_EQ(IoResult::kDiskFull, full.Code());
  EXPECT_FALSE(full.Reason().empty());
  EXPECT_EQ(Text::npos, full.Reason().find_first_of(u"0123456789\r\n"))
      << TextToUtf8(full.Reason());
  EXPECT_EQ(u"Systemfehler 536875572", SystemErrorText(0x20001234));  // no text for it
}

}  // namespace
}  // namespace rtl
