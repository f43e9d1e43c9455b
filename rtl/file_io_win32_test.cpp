// Share modes of the two whole-file operations, against a second handle on the same file.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "rtl/exceptions.h"
#include "rtl/file_io.h"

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

  Text Name() const {
    const std::wstring w = path_.wstring();
    return Text(w.begin(), w.end());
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

}  // namespace
}  // namespace rtl
