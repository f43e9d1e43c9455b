/*
 * Pins down how names become full paths and what the queries by name answer on a POSIX system.
 * Path expansion is compared with tables of text, once with a given base folder and once with the
 * process's own. The queries run against real entries in a temporary directory, which must all be
 * created before the table and the identity checks look at them.
 */
#include "rtl/files/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/temp_dir.h"

namespace rtl {
namespace {

// The base folder is passed in, so the results depend neither on where the test runs nor on what
// exists there. With four ".." from /home/u, the first two use up u and home and the other two
// change nothing.
TEST(ExpandFileName, ResolvesDotsAndSeparatorsByTextAlone) {
  struct Case {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"in.txt", u"/home/u/in.txt"},
      {u"./in.txt", u"/home/u/in.txt"},
      {u".//in.txt", u"/home/u/in.txt"},
      {u"sub/../in.txt", u"/home/u/in.txt"},
      {u"../in.txt", u"/home/in.txt"},
      {u"../../../../in.txt", u"/in.txt"},  // never above the root
      {u"/a//b/./c", u"/a/b/c"},
      {u"/a/b/..", u"/a"},
      {u"/..", u"/"},
      {u"/", u"/"},
      {u".", u"/home/u"},
      {u"sub/", u"/home/u/sub/"},  // a trailing separator stays
      {u"IN.TXT", u"/home/u/IN.TXT"},
      {u"\u00E4/x", u"/home/u/\u00E4/x"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.expected), ExpandFileName(c.name, u"/home/u")) << TextToUtf8(c.name);
  }
}

TEST(ExpandFileName, UsesTheCurrentDirectory) {
  const Text cwd = CurrentDirectory();
  // Ends the test on an empty text, so that front() below always has a character to read.
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(u'/', cwd.front());
  EXPECT_EQ(cwd + u"/x.txt", ExpandFileName(u"./x.txt"));
}

// The entries of one fixture directory and what each query says about them.
TEST(FileSystem, KindsExistenceSizesAndIdentity) {
  testing_support::TempDir dir;
  dir.Write("one.txt", "x");
  dir.Write("empty.txt", "");
  dir.Write("other.txt", "x");
  ASSERT_EQ(0, ::mkdir((dir.File("sub")).c_str(), 0777));
  // Relative link targets are resolved from the link's own folder, so the test's current directory
  // does not matter.
  ASSERT_EQ(0, ::symlink("one.txt", (dir.File("link")).c_str()));
  ASSERT_EQ(0, ::symlink("sub", (dir.File("dirlink")).c_str()));
  ASSERT_EQ(0, ::symlink("nowhere", (dir.File("dangling")).c_str()));
  ASSERT_EQ(0, ::link((dir.File("one.txt")).c_str(), (dir.File("hard")).c_str()));
  // Nothing ever opens this pipe for writing, so a size query that opened it in blocking mode
  // would hang the test.
  ASSERT_EQ(0, ::mkfifo((dir.File("fifo")).c_str(), 0666));
  ASSERT_EQ(0, ::symlink("fifo", (dir.File("fifolink")).c_str()));

  struct Case {
    const char* name;
    EntryKind kind;
    bool exists;
    int64_t size;
  } cases[] = {
      {"one.txt", EntryKind::Other, true, 1},      {"empty.txt", EntryKind::Other, true, 0},
      {"sub", EntryKind::Directory, false, -2},  // a directory's size varies: not checked
      {"link", EntryKind::Other, true, 1},         {"dirlink", EntryKind::Directory, false, -2},
      {"dangling", EntryKind::Missing, false, -1}, {"hard", EntryKind::Other, true, 1},
      {"fifo", EntryKind::Other, true, -1},      // a pipe's size is unknown
      {"fifolink", EntryKind::Other, true, -1},  // opened without waiting for a writer
      {"missing", EntryKind::Missing, false, -1},  {"one.txt/x", EntryKind::Missing, false, -1},
  };
  for (const Case& c : cases) {
    const Text name = Utf8ToText(dir.File(c.name));
    EXPECT_EQ(c.kind, EntryKindOf(name)) << c.name;
    EXPECT_EQ(c.exists, FileExists(name)) << c.name;
    // -2 marks a skipped check, since -1 is itself an expected answer.
    if (c.size != -2) {
      EXPECT_EQ(c.size, FileSize(name)) << c.name;
    }
  }

  const Text one = Utf8ToText(dir.File("one.txt"));
  EXPECT_TRUE(SameFile(one, Utf8ToText(dir.File("link"))));
  EXPECT_TRUE(SameFile(one, Utf8ToText(dir.File("hard"))));
  EXPECT_TRUE(SameFile(one, Utf8ToText(dir.File("sub/../one.txt"))));
  // Both files hold the single byte "x", so equal size and content must not count as identity.
  EXPECT_FALSE(SameFile(one, Utf8ToText(dir.File("other.txt"))));
  EXPECT_FALSE(SameFile(one, Utf8ToText(dir.File("missing"))));
  // Equal names are not enough: an entry that does not exist has no identity to compare.
  EXPECT_FALSE(SameFile(Utf8ToText(dir.File("missing")), Utf8ToText(dir.File("missing"))));
}

}  // namespace
}  // namespace rtl
