#include "lib/qv_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
      {"one.txt", 1}, {"empty.txt", 0}, {"big.txt", 70000},        {"link", 70000},
      {"missing", -1}, {"sub/../one.txt", 1}, {"sub/missing/../../one.txt", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.size, FileSizeByName(rtl::Utf8ToText(dir.File(c.name)))) << c.name;
  }
  EXPECT_LE(0, FileSizeByName(rtl::Utf8ToText(dir.File("sub"))));
}

}  // namespace
}  // namespace qv
