#include "lib/qv_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/temp_dir.h"

namespace qv {
namespace {

TEST(FileSizeByName, SizeOfAnyEntryOrMinusOne) {
  testing_support::TempDir dir;
  dir.Write("one.txt", "x");
  dir.Write("empty.txt", "");
  dir.Write("big.txt", std::string(70000, 'a'));
  ASSERT_EQ(0, ::mkdir((dir.File("sub")).c_str(), 0777));
  ASSERT_EQ(0, ::symlink("big.txt", (dir.File("link")).c_str()));
  struct Case {
    const char* name;
    int64_t size;
  } cases[] = {
      {"one.txt", 1},
      {"empty.txt", 0},
      {"big.txt", 70000},
      {"link", 70000},
      {"missing", -1},
      {"sub/../one.txt", 1},
      {"sub/missing/../../one.txt", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.size, FileSizeByName(rtl::Utf8ToText(dir.File(c.name)))) << c.name;
  }
}

// A folder is found like any other entry: its size is the one the file system reports for
// it (never -1 and never a size of another entry), however the name reaches it.
TEST(FileSizeByName, FolderGivesItsOwnSize) {
  testing_support::TempDir dir;
  ASSERT_EQ(0, ::mkdir((dir.File("sub")).c_str(), 0777));
  // Entries in the folder, so that on a file system that counts them (tmpfs) its size
  // differs from the empty folder's.
  for (int i = 0; i < 40; ++i) dir.Write("sub/entry-with-a-long-name-" + std::to_string(i), "x");
  ASSERT_EQ(0, ::mkdir((dir.File("empty")).c_str(), 0777));
  ASSERT_EQ(0, ::symlink("sub", (dir.File("dirlink")).c_str()));
  struct stat sub;
  ASSERT_EQ(0, ::stat(dir.File("sub").c_str(), &sub));
  struct stat empty;
  ASSERT_EQ(0, ::stat(dir.File("empty").c_str(), &empty));
  struct Case {
    const char* name;
    int64_t size;
  } cases[] = {
      {"sub", sub.st_size},     {"sub/", sub.st_size},    {"empty/../sub", sub.st_size},
      {"dirlink", sub.st_size}, {"empty", empty.st_size}, {"sub/missing/..", sub.st_size},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.size, FileSizeByName(rtl::Utf8ToText(dir.File(c.name)))) << c.name;
  }
  // The root folder, by a name that is not its own.
  struct stat root;
  ASSERT_EQ(0, ::stat("/", &root));
  EXPECT_EQ(static_cast<int64_t>(root.st_size), FileSizeByName(u"/tmp/.."));
}

}  // namespace
}  // namespace qv
