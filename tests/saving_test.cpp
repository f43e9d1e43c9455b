// The save at its seams, end to end: the result file is opened by the kernel, never written
// over the word list, replaced whole where nothing of the old file is lost and written in
// place where a replacement cannot be made; signals the caller ignores stay ignored, and a
// terminating one leaves no temporary file. Each row reproduces one way the save used to
// lose or refuse data, and is a test of its own: one whose need the machine lacks (a tool,
// root, a mount namespace) is skipped and names the need.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::Entries;
using e2e::ProgramIn;
using e2e::ShellQuote;
using e2e::TempDir;

const std::string kBom = "\xEF\xBB\xBF";
const std::string kList = "Rabe\nReba\nTabu\nTuba\n";
const std::string kPlainResult =
    "Rabe \t Reba\r\nTabu \t Tuba\r\n\r\nAnalysiert: 4 | Gefunden: 2\r\n";
const std::string kResult = kBom + kPlainResult;
const std::string kEarlier = "alte Ergebnisse\n";
const std::string kSameFileReason =
    "Die Outdatei ist die Datei, aus der die Wortliste gelesen wurde; sie wird nicht "
    "\u00fcberschrieben";

std::string ManyPairs(int pairs) {
  std::string text;
  for (int k = 0; k < pairs; ++k) {
    const std::string n = std::to_string(k);
    text += "Rabe" + n + "\nReba" + n + "\n";
  }
  return text;
}

bool Have(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

bool Root() { return ::geteuid() == 0; }

// What a row needs: a command, "root", a "mount namespace" of its own in which a tmpfs can
// be mounted (not in a chroot whose root is no mount point, nor without CAP_SYS_ADMIN), a
// "loop device" that a file system image can be mounted from, or "unnamed files" (below).
// Each probe runs once.
// True when the temporary folder's file system gives unnamed files (O_TMPFILE) and this
// process can give one a name afterwards, as the save does: only then can a save killed
// with SIGKILL leave no file behind.
bool UnnamedFilesCanBeNamed() {
  const TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string name = dir.File("named");
  bool named = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
  if (!named) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    named = ::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  ::close(fd);
  return named;
}

bool Can(const std::string& need) {
  static std::map<std::string, bool> known;
  if (const auto it = known.find(need); it != known.end()) return it->second;
  bool can = false;
  if (need == "root") {
    can = Root();
  } else if (need == "mount namespace") {
    can = std::system(
              "unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs /mnt' "
              ">/dev/null 2>&1") == 0;
  } else if (need == "loop device") {
    can = std::system(
              "d=$(mktemp -d) && truncate -s 1M \"$d/i\" && "
              "mkfs.ext2 -q -F \"$d/i\" >/dev/null 2>&1 && "
              "unshare -m sh -c 'mount -o loop \"$0/i\" /mnt' \"$d\" >/dev/null 2>&1; "
              "s=$?; rm -rf \"$d\"; exit $s") == 0;
  } else if (need == "unnamed files") {
    can = UnnamedFilesCanBeNamed();
  } else {
    can = Have(need);
  }
  known[need] = can;
  return can;
}

// The need in words, for the message of a skipped row.
std::string Described(const std::string& need) {
  if (need == "mount namespace") {
    return "a mount namespace of its own to mount a tmpfs in (CAP_SYS_ADMIN, not in a chroot)";
  }
  if (need == "loop device") return "a loop device to mount a file system image from";
  if (need == "unnamed files") {
    return "unnamed files (O_TMPFILE) that can be given a name in the temporary folder";
  }
  if (need == "root") return "root";
  return "the command " + need;
}

// The sanitizer settings of the test run, for a program run under strace: LeakSanitizer
// cannot work under ptrace and would end the run.
// strace's own record goes to `record`.
std::string UnderStrace(const std::string& record = "/dev/null") {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options =
      std::string(asan && *asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  return "ASAN_OPTIONS=" + ShellQuote(options) + " strace -qqq -f -o " + ShellQuote(record) + " ";
}

std::string Program() { return ShellQuote(e2e::BinaryPath()); }

// Runs the shell script; while it runs, `when` is asked every millisecond (at most 60 s)
// and `then` runs once the first time it holds. Gives the exit status (128 + signal when a
// signal ended it) and whether `then` ran.
struct ScriptResult {
  int status = -1;
  bool acted = false;
};
ScriptResult RunScript(const std::string& script, const std::function<bool()>& when = {},
                       const std::function<void()>& then = {}) {
  ScriptResult result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (when && !result.acted && when()) {
      then();
      result.acted = true;
    }
    if (std::chrono::steady_clock::now() > deadline) ::kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True once a temporary file of the save shows beside `name`.
bool TemporaryShows(const std::string& folder, const std::string& name) {
  for (const std::string& entry : Entries(folder)) {
    if (entry.rfind("." + name + ".", 0) == 0) return true;
  }
  return false;
}

// True once the program in `folder` holds the file open (the load is under way).
bool HoldsOpen(const std::string& folder, const std::string& file) {
  const pid_t pid = ProgramIn(folder);
  if (pid == 0) return false;
  std::error_code ignored;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    if (std::filesystem::read_symlink(fd.path(), ignored) == file) return true;
  }
  return false;
}

std::string Xattr(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<size_t>(n));
}

ino_t Inode(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_ino;
}

struct Row {
  const char* name;  // the test's name
  const char* item;
  std::vector<std::string> needs;  // see Can()
  std::function<void(const TempDir& dir, const TempDir& logs)> check;
};

// A failing row is named by its item, not by its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.item; }

// "cd DIR && " and the locale for every script.
std::string In(const TempDir& dir) {
  return "cd " + ShellQuote(dir.path()) + " && export LC_ALL=C.UTF-8 && ";
}

void HeldLoadRow(const TempDir& dir, const TempDir& logs) {
  // The result name turns into a link to the list while the list is being read.
  dir.Write("w.txt", kList);
  dir.Write("out.txt", kEarlier);
  const auto r = RunScript(
      In(dir) + UnderStrace() + "-P w.txt -e trace=openat -e inject=openat:delay_exit=3000000 " +
          Program() + " w.txt out.txt >/dev/null 2>" + ShellQuote(logs.File("err")),
      [&] { return HoldsOpen(dir.path(), dir.File("w.txt")); },
      [&] {
        ::unlink(dir.File("out.txt").c_str());
        ::symlink("w.txt", dir.File("out.txt").c_str());
      });
  ASSERT_TRUE(r.acted) << "the load was not seen";
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(kList, dir.Read("w.txt")) << "the word list was written over";
  EXPECT_NE(std::string::npos, ReadFile(logs.File("err")).find(kSameFileReason))
      << ReadFile(logs.File("err"));
}

// The save held at its fsync, with `signals` sent meanwhile; `prefix` goes before the run
// and `tracing` into strace's options. The result exists beforehand unless `new_result`.
ScriptResult HeldSave(const TempDir& dir, const TempDir& logs, const std::string& prefix,
                      std::vector<int> signals, bool new_result = false,
                      const std::string& tracing = "") {
  dir.Write("w.txt", kList);
  if (!new_result) dir.Write("out.txt", kEarlier);
  return RunScript(
      In(dir) + prefix + UnderStrace() + tracing +
          "-e trace=fsync -e inject=fsync:delay_enter=3000000 " + Program() +
          " w.txt out.txt >/dev/null 2>" + ShellQuote(logs.File("err")),
      // Held at the fsync, not just under way: while the save finds out whether an unnamed
      // file can be named, a throwaway file has a temporary name for a moment.
      [&] {
        return e2e::SaveUnderWay(dir.path(), "out.txt") &&
               e2e::InSystemCall(ProgramIn(dir.path()), SYS_fsync);
      },
      [&] {
        const pid_t pid = ProgramIn(dir.path());
        for (const int s : signals) ::kill(pid, s);
      });
}

// Runs `script` in a mount namespace of its own, with the program as "$0": nothing it
// mounts stays mounted, whatever happens. Its standard error goes to `err`.
ScriptResult InMountNamespace(const TempDir& dir, const std::string& script,
                              const std::string& err) {
  return RunScript(In(dir) + "unshare -m sh -c " + ShellQuote(script) + " " + Program() + " 2>" +
                   ShellQuote(err));
}

// The old result written in place (a second hard link keeps it from being replaced) on a
// disk with no room for the new one: `mount` gives the disk at "disk", `run` is put before
// the program. The old result spans several pages, so that a write that began at its head
// would get past the first before the disk is full. It stays whole, and the reason names
// the full disk.
void FullDiskInPlace(const TempDir& dir, const TempDir& logs, const std::string& mount,
                     const std::string& run) {
  dir.Write("w.txt", ManyPairs(3000));  // a result of about 60 KiB
  std::string earlier;
  for (int k = 0; k < 1000; ++k) earlier += "ALT-ERGEBNIS " + std::to_string(k) + "\n";
  dir.Write("earlier.txt", earlier);  // about 18 KiB
  ASSERT_EQ(0, ::mkdir(dir.File("disk").c_str(), 0755));
  const auto r = InMountNamespace(
      dir,
      mount + " || exit 99; cp earlier.txt disk/out.txt && ln disk/out.txt disk/out2.txt && " +
          "(dd if=/dev/zero of=disk/filler bs=1024 2>/dev/null; true) && sync && " + run +
          "\"$0\" w.txt disk/out.txt >/dev/null; s=$?; cat disk/out2.txt >kept.txt; exit $s",
      logs.File("err"));
  ASSERT_NE(99, r.status) << "the disk could not be mounted";
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(earlier == dir.Read("kept.txt")) << "the earlier content was touched";
  EXPECT_EQ("lautdreher: Outdatei \"disk/out.txt\": " + std::string(std::strerror(ENOSPC)) + "\n",
            ReadFile(logs.File("err")));
}

// The append-only flag of a folder, set for a row and taken away again on every way out
// (the temporary folder could not be removed otherwise).
class AppendOnly {
 public:
  explicit AppendOnly(std::string folder) : folder_(std::move(folder)) {
    set_ = std::system(("chattr +a " + ShellQuote(folder_) + " 2>/dev/null").c_str()) == 0;
  }
  ~AppendOnly() {
    if (set_) (void)std::system(("chattr -a " + ShellQuote(folder_)).c_str());
  }
  bool set() const { return set_; }

 private:
  std::string folder_;
  bool set_ = false;
};

const Row kRows[] = {
    {"ResultNameTurnsIntoALinkToTheListDuringTheLoad",
     "2: the result name is swapped for a link to the list while the list is read",
     {"strace"},
     HeldLoadRow},
    {"IgnoredSignalsDuringTheSave",
     "3: signals the caller ignores arrive while the save is held",
     {"strace"},
     [](const TempDir& dir, const TempDir& logs) {
       // nohup's SIGHUP, the SIGINT of a script's & job, trap '' TERM.
       const auto r = HeldSave(dir, logs, "trap '' HUP INT TERM && ", {SIGHUP, SIGINT, SIGTERM});
       ASSERT_TRUE(r.acted) << "no temporary file was seen";
       EXPECT_EQ(0, r.status) << ReadFile(logs.File("err"));
       EXPECT_EQ(kResult, dir.Read("out.txt"));
       EXPECT_EQ((std::set<std::string>{"w.txt", "out.txt"}), Entries(dir.path()));
     }},
    {"BindMountedResultFile",
     "4: a bind-mounted result file",
     {"root", "mount namespace"},
     [](const TempDir& dir, const TempDir&) {
       dir.Write("w.txt", kList);
       dir.Write("s.out", kEarlier);
       dir.Write("t.out", "");
       // Inside its own mount namespace: nothing stays mounted, whatever happens.
       const auto r =
           RunScript(In(dir) + "unshare -m sh -c 'mount --bind s.out t.out || exit 99; " +
                     "exec \"$0\" w.txt t.out >/dev/null' " + Program());
       EXPECT_EQ(0, r.status);
       EXPECT_EQ(kResult, dir.Read("s.out"));
       EXPECT_EQ("", dir.Read("t.out"));  // the name under the mount
       EXPECT_EQ((std::set<std::string>{"w.txt", "s.out", "t.out"}), Entries(dir.path()));
     }},
    {"SharedFileInAStickyGroupFolder",
     "5: a shared file of another member in a sticky group folder",
     {"root", "setpriv"},
     [](const TempDir& dir, const TempDir&) {
       const std::string shared = dir.File("shared");
       ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
       ASSERT_EQ(0, ::mkdir(shared.c_str(), 0775));
       ASSERT_EQ(0, ::chown(shared.c_str(), 0, 65534));
       ASSERT_EQ(0, ::chmod(shared.c_str(), 03775));
       dir.Write("shared/w.txt", kList);
       const std::string out = dir.Write("shared/liste.out", kEarlier);
       ASSERT_EQ(0, ::chown(out.c_str(), 65534, 65534));
       ASSERT_EQ(0, ::chmod(out.c_str(), 0664));
       const auto r =
           RunScript(In(dir) +
                     "cd shared && setpriv --reuid=65533 --regid=65533 "
                     "--groups=65534 " +
                     ShellQuote(e2e::BinaryForAnotherUser()) + " w.txt liste.out >/dev/null 2>&1");
       EXPECT_EQ(0, r.status);
       EXPECT_EQ(kResult, dir.Read("shared/liste.out"));
       struct stat info {};
       ASSERT_EQ(0, ::stat(out.c_str(), &info));
       EXPECT_EQ(65534u, info.st_uid);
       EXPECT_EQ(0664u, info.st_mode & 07777);
       EXPECT_EQ((std::set<std::string>{"w.txt", "liste.out"}), Entries(shared));
     }},
    {"ResultNameOf250Bytes",
     "6: a result name of 250 bytes, new and then existing",
     {},
     [](const TempDir& dir, const TempDir&) {
       const std::string name = std::string(246, 'n') + ".out";
       dir.Write("w.txt", kList);
       for (const char* round : {"new", "existing"}) {
         const auto r =
             RunScript(In(dir) + Program() + " w.txt " + ShellQuote(name) + " >/dev/null");
         EXPECT_EQ(0, r.status) << round;
         EXPECT_EQ(kResult, dir.Read(name)) << round;
         EXPECT_EQ((std::set<std::string>{"w.txt", name}), Entries(dir.path())) << round;
       }
     }},
    {"Sigusr1DuringTheSave",
     "9: SIGUSR1 while the save is held",
     {"strace"},
     [](const TempDir& dir, const TempDir& logs) {
       const auto r = HeldSave(dir, logs, "", {SIGUSR1});
       ASSERT_TRUE(r.acted) << "no temporary file was seen";
       EXPECT_EQ(128 + SIGUSR1, r.status) << ReadFile(logs.File("err"));
       EXPECT_EQ(kEarlier, dir.Read("out.txt"));
       EXPECT_EQ((std::set<std::string>{"w.txt", "out.txt"}), Entries(dir.path()));
     }},
    {"AccessControlListIsKept",
     "a result file with an access control list is replaced with it",
     {"setfacl"},
     [](const TempDir& dir, const TempDir&) {
       dir.Write("w.txt", kList);
       const std::string out = dir.Write("out.txt", kEarlier);
       ASSERT_EQ(0, RunScript(In(dir) + "setfacl -m u:65534:rw out.txt").status);
       const std::string acl = Xattr(out, "system.posix_acl_access");
       ASSERT_NE("", acl) << "no access control lists on this file system";
       const ino_t before = Inode(out);
       EXPECT_EQ(0, RunScript(In(dir) + Program() + " w.txt out.txt >/dev/null").status);
       EXPECT_EQ(kResult, dir.Read("out.txt"));
       EXPECT_EQ(acl, Xattr(out, "system.posix_acl_access"));
       EXPECT_NE(before, Inode(out)) << "written in place although nothing would be lost";
       EXPECT_EQ((std::set<std::string>{"w.txt", "out.txt"}), Entries(dir.path()));
     }},
    {"FullDiskInPlace",
     "a file written in place on a full disk keeps its content",
     {"root", "mount namespace"},
     [](const TempDir& dir, const TempDir& logs) {
       FullDiskInPlace(dir, logs, "mount -t tmpfs -o size=64k tmpfs disk", "");
     }},
    {"FullDiskInPlaceWithoutReservations",
     "a file written in place on a full disk without reservations keeps its content",
     {"root", "mount namespace", "strace"},
     [](const TempDir& dir, const TempDir& logs) {
       // As on ext2 or NFSv3, which have no fallocate.
       FullDiskInPlace(dir, logs, "mount -t tmpfs -o size=64k tmpfs disk",
                       UnderStrace() + "-e trace=fallocate -e inject=fallocate:error=EOPNOTSUPP ");
     }},
    {"FullExt2DiskInPlace",
     "a file written in place on a full ext2 disk keeps its content",
     {"root", "mount namespace", "loop device", "mkfs.ext2"},
     [](const TempDir& dir, const TempDir& logs) {
       const std::string image = logs.File("ext2.img");
       ASSERT_EQ(0, RunScript("truncate -s 2M " + ShellQuote(image) + " && mkfs.ext2 -q -F -m 0 " +
                              ShellQuote(image) + " >/dev/null 2>&1")
                        .status);
       FullDiskInPlace(dir, logs, "mount -o loop " + ShellQuote(image) + " disk", "");
     }},
    {"TerminationDuringAnInPlaceWrite",
     "a terminating signal during an in-place write leaves the whole new result",
     {"strace"},
     [](const TempDir& dir, const TempDir& logs) {
       dir.Write("w.txt", ManyPairs(120000));  // a result of about 3 MiB: several writes
       ASSERT_EQ(0, RunScript(In(dir) + Program() + " w.txt expected.out >/dev/null").status);
       std::string earlier;
       for (int k = 0; k < 200000; ++k) earlier += "ALT-ERGEBNIS " + std::to_string(k) + "\n";
       const std::string out = dir.Write("out.txt", earlier);
       ASSERT_EQ(0, ::link(out.c_str(), dir.File("link.txt").c_str()));
       const std::string trace = logs.File("trace");
       // Each write into the result slowed to 300 ms; SIGTERM once the first one is seen.
       // The console and standard error share one file, as with >log 2>&1.
       const auto r = RunScript(
           In(dir) + UnderStrace(trace) + "-P " + ShellQuote(out) +
               " -e trace=write -e inject=write:delay_enter=300000 " + Program() +
               " w.txt out.txt >" + ShellQuote(logs.File("log")) + " 2>&1",
           [&] { return ReadFile(trace).find("write(") != std::string::npos; },
           [&] { ::kill(ProgramIn(dir.path()), SIGTERM); });
       ASSERT_TRUE(r.acted) << "no write into the result was seen";
       const std::string log = ReadFile(logs.File("log"));
       EXPECT_EQ(128 + SIGTERM, r.status) << log;
       EXPECT_TRUE(dir.Read("expected.out") == dir.Read("link.txt"))
           << "not the whole new result: " << dir.Read("link.txt").size() << " bytes";
       // The console's line stays open, without "OK." or a summary; the notice stands
       // below it.
       const std::string end =
           "Speichere Outdatei \"out.txt\"...\r\nlautdreher: Die Outdatei \"out.txt\" ist "
           "vollst\u00e4ndig gespeichert; der Lauf wurde danach abgebrochen.\n";
       const size_t at = log.find(end);
       EXPECT_NE(std::string::npos, at) << log.substr(log.size() > 300 ? log.size() - 300 : 0);
       EXPECT_EQ(std::string::npos, log.find("Analysiert", at)) << log.substr(at);
     }},
    {"TerminationBeforeAnInPlaceWriteTouchesTheOldContent",
     "a terminating signal before an in-place write touches the old content leaves it whole",
     {"strace"},
     [](const TempDir& dir, const TempDir& logs) {
       dir.Write("w.txt", ManyPairs(120000));  // a result of about 3 MiB: several writes
       std::string earlier;
       for (int k = 0; k < 1000; ++k) earlier += "ALT-ERGEBNIS " + std::to_string(k) + "\n";
       const std::string out = dir.Write("out.txt", earlier);
       ASSERT_EQ(0, ::link(out.c_str(), dir.File("link.txt").c_str()));
       const std::string trace = logs.File("trace");
       // Without reservations (ext2, NFSv3) the part beyond the old end is written first,
       // slowed to 300 ms a write; SIGTERM once the first one is seen.
       const auto r = RunScript(
           In(dir) + UnderStrace(trace) + "-P " + ShellQuote(out) +
               " -e trace=fallocate,write -e inject=fallocate:error=EOPNOTSUPP"
               " -e inject=write:delay_enter=300000 " +
               Program() + " w.txt out.txt >" + ShellQuote(logs.File("log")) + " 2>&1",
           [&] { return ReadFile(trace).find("write(") != std::string::npos; },
           [&] { ::kill(ProgramIn(dir.path()), SIGTERM); });
       ASSERT_TRUE(r.acted) << "no write into the result was seen";
       const std::string log = ReadFile(logs.File("log"));
       EXPECT_EQ(128 + SIGTERM, r.status) << log;
       EXPECT_TRUE(earlier == dir.Read("link.txt"))
           << "not the earlier content: " << dir.Read("link.txt").size() << " bytes";
       EXPECT_EQ(std::string::npos, log.find("lautdreher: ")) << log;
       EXPECT_EQ(std::string::npos, log.find("OK.\r\n\r\nAnalysiert")) << log;
       EXPECT_EQ((std::set<std::string>{"w.txt", "out.txt", "link.txt"}), Entries(dir.path()));
     }},
    {"FifoStaysInterruptible",
     "a FIFO written to stays interruptible",
     {},
     [](const TempDir& dir, const TempDir&) {
       dir.Write("w.txt", ManyPairs(20000));  // far more than a pipe holds
       ASSERT_EQ(0, ::mkfifo(dir.File("fifo").c_str(), 0600));
       // A reader that never reads: the program waits in its write.
       const int reader = ::open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
       ASSERT_LE(0, reader);
       const auto r = RunScript(
           In(dir) + Program() + " w.txt fifo >/dev/null 2>&1",
           [&] { return HoldsOpen(dir.path(), dir.File("fifo")); },
           [&] {
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             ::kill(ProgramIn(dir.path()), SIGTERM);
           });
       if (const pid_t left = ProgramIn(dir.path())) ::kill(left, SIGKILL);
       ::close(reader);
       ASSERT_TRUE(r.acted) << "the save was not seen";
       EXPECT_EQ(128 + SIGTERM, r.status);
     }},
    {"AppendOnlyFolder",
     "an append-only folder takes a new result and an existing one, and keeps no temporary",
     {"root", "chattr"},
     [](const TempDir& dir, const TempDir&) {
       dir.Write("w.txt", kList);
       const std::string log = dir.File("log");
       ASSERT_EQ(0, ::mkdir(log.c_str(), 0755));
       dir.Write("log/old.out", kEarlier);
       const AppendOnly flag(log);
       if (!flag.set()) {
         GTEST_SKIP() << "needs the append-only flag (chattr +a) on the temporary folder's "
                         "file system";
       }
       for (const char* out : {"log/new.out", "log/new.out", "log/old.out"}) {
         EXPECT_EQ(0, RunScript(In(dir) + Program() + " w.txt " + out + " >/dev/null").status)
             << out;
         EXPECT_EQ(kResult, dir.Read(out)) << out;
       }
       EXPECT_EQ((std::set<std::string>{"new.out", "old.out"}), Entries(log));
     }},
    {"KillAtTheFsyncLeavesNoCopy",
     "kill -9 at the save's fsync leaves no copy of a new or an existing result",
     {"strace", "unnamed files"},
     [](const TempDir& dir, const TempDir& logs) {
       for (const bool new_result : {true, false}) {
         SCOPED_TRACE(new_result ? "new result" : "existing result");
         const auto r = HeldSave(dir, logs, "", {SIGKILL}, new_result);
         ASSERT_TRUE(r.acted) << "the save was not seen";
         EXPECT_EQ(128 + SIGKILL, r.status);
         if (new_result) {
           EXPECT_EQ((std::set<std::string>{"w.txt"}), Entries(dir.path()));
         } else {
           EXPECT_EQ(kEarlier, dir.Read("out.txt"));
           EXPECT_EQ((std::set<std::string>{"w.txt", "out.txt"}), Entries(dir.path()));
         }
       }
     }},
    {"NamedTemporaryWhereUnnamedFilesCannotBeNamed",
     "where an unnamed file cannot be named, a named temporary serves and goes again",
     {"strace"},
     [](const TempDir& dir, const TempDir& logs) {
       // No /proc and no capability to link a descriptor: every linkat fails.
       const std::string no_link = "-e inject=linkat:error=EPERM ";
       bool named = false;
       const auto held = RunScript(
           In(dir) + "printf 'Rabe\\nReba\\n' >w.txt && printf alt >out.txt && " + UnderStrace() +
               no_link + "-e inject=fsync:delay_enter=3000000 " + Program() +
               " w.txt out.txt >/dev/null 2>" + ShellQuote(logs.File("err")),
           [&] { return ProgramIn(dir.path()) != 0 && TemporaryShows(dir.path(), "out.txt"); },
           [&] {
             named = true;
             ::kill(ProgramIn(dir.path()), SIGTERM);
           });
       ASSERT_TRUE(held.acted) << "no named temporary file was seen";
       EXPECT_TRUE(named);
       EXPECT_EQ(128 + SIGTERM, held.status);
       EXPECT_EQ("alt", dir.Read("out.txt"));
       EXPECT_EQ((std::set<std::string>{"w.txt", "out.txt"}), Entries(dir.path()));
       dir.Write("w.txt", kList);
       for (const char* round : {"new", "existing"}) {
         EXPECT_EQ(
             0, RunScript(In(dir) + UnderStrace() + no_link + Program() + " w.txt r.out >/dev/null")
                    .status)
             << round;
         EXPECT_EQ(kResult, dir.Read("r.out")) << round;
       }
       EXPECT_EQ((std::set<std::string>{"w.txt", "out.txt", "r.out"}), Entries(dir.path()));
     }},
    {"FileSizeLimitInPlace",
     "a file written in place under a file-size limit keeps its content",
     {},
     [](const TempDir& dir, const TempDir&) {
       dir.Write("w.txt", ManyPairs(20000));  // a result of about 450 KiB
       const std::string out = dir.Write("w.out", kEarlier);
       ASSERT_EQ(0, ::link(out.c_str(), dir.File("w2.out").c_str()));
       const auto r =
           e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path(), .file_size_limit = 256 << 10});
       EXPECT_EQ(1, r.exit_status);
       EXPECT_EQ("lautdreher: Outdatei \"w.out\": " + std::string(std::strerror(EFBIG)) + "\n",
                 r.err);
       EXPECT_TRUE(kEarlier == dir.Read("w2.out")) << "the earlier content was touched";
     }},
    {"NonBlockingStandardStreams",
     "7: standard input and output inherited non-blocking",
     {},
     [](const TempDir& dir, const TempDir& logs) {
       const std::string list = ManyPairs(5000);  // a result of about 110 KiB
       dir.Write("w.txt", list);
       ASSERT_EQ(0, RunScript(In(dir) + Program() + " w.txt expected.out >/dev/null").status);
       int in[2];
       int out[2];
       ASSERT_EQ(0, ::pipe2(in, O_CLOEXEC));
       ASSERT_EQ(0, ::pipe2(out, O_CLOEXEC));
       const std::string err = logs.File("err");
       const pid_t child = ::fork();
       if (child == 0) {
         ::dup2(in[0], STDIN_FILENO);
         ::dup2(out[1], STDOUT_FILENO);
         const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         ::dup2(err_fd, STDERR_FILENO);
         // As node or Python leave them to their children.
         for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
           ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
         }
         if (::chdir(dir.path().c_str()) != 0) _exit(126);
         const std::string script = "exec env LC_ALL=C.UTF-8 " + Program() + " - -";
         ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
         _exit(127);
       }
       ::close(in[0]);
       ::close(out[1]);
       // A program that stops reading must fail this row, not end the test process.
       struct IgnorePipe {
         void (*earlier)(int) = std::signal(SIGPIPE, SIG_IGN);
         ~IgnorePipe() { std::signal(SIGPIPE, earlier); }
       } ignore_pipe;
       // The list comes in small pieces, so that reading finds the pipe empty; the result
       // is not read at first, so that writing finds the pipe full.
       std::thread writer([&] {
         for (size_t at = 0; at < list.size(); at += 4096) {
           const std::string piece = list.substr(at, 4096);
           if (::write(in[1], piece.data(), piece.size()) < 0) break;
           std::this_thread::sleep_for(std::chrono::milliseconds(2));
         }
         ::close(in[1]);
       });
       std::this_thread::sleep_for(std::chrono::milliseconds(500));
       std::string result;
       char buffer[4096];
       for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
         result.append(buffer, static_cast<size_t>(n));
       }
       ::close(out[0]);
       writer.join();
       int status = 0;
       ::waitpid(child, &status, 0);
       EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
       EXPECT_GT(result.size(), size_t{100} << 10);
       EXPECT_TRUE(result == dir.Read("expected.out")) << "the result differs";
     }},
    {"NamesBeyondUffffUnderGb18030",
     "8: names with a character beyond U+FFFF under a GB18030 locale",
     {"localedef"},
     [](const TempDir& dir, const TempDir& logs) {
       // The locale is made for the test: no machine needs to have it.
       const std::string locales = logs.File("locales");
       ASSERT_EQ(0, ::mkdir(locales.c_str(), 0755));
       if (RunScript("localedef -i zh_CN -f GB18030 " + ShellQuote(locales + "/zh_CN.GB18030") +
                     " >/dev/null 2>&1")
               .status > 1) {
         GTEST_SKIP() << "needs localedef to build zh_CN.GB18030 (the locale sources)";
       }
       const std::string gem = "\x94\x39\xD7\x36";  // U+1F48E, its pair ends in DC8E
       dir.Write("l" + gem + ".txt", kList);
       const auto r = RunScript(
           In(dir) + "LOCPATH=" + ShellQuote(locales) + " LC_ALL=zh_CN.GB18030 " + Program() + " " +
           ShellQuote("l" + gem + ".txt") + " " + ShellQuote("e" + gem + ".out") + " >/dev/null");
       EXPECT_EQ(0, r.status);
       EXPECT_EQ((std::set<std::string>{"l" + gem + ".txt", "e" + gem + ".out"}),
                 Entries(dir.path()));
       EXPECT_EQ(kPlainResult, dir.Read("e" + gem + ".out"));  // the locale's code page
     }},
};

class EachSeamOfTheSave : public testing::TestWithParam<Row> {};

TEST_P(EachSeamOfTheSave, Holds) {
  const Row& row = GetParam();
  std::string missing;
  for (const std::string& need : row.needs) {
    if (!Can(need)) missing += (missing.empty() ? "" : "; ") + Described(need);
  }
  if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
  SCOPED_TRACE(row.item);
  TempDir dir;
  TempDir logs;
  row.check(dir, logs);
}

INSTANTIATE_TEST_SUITE_P(Saving, EachSeamOfTheSave, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

// The value of fs.protected_symlinks, set for the test and put back on every way out.
class ProtectedSymlinks {
 public:
  static constexpr const char* kPath = "/proc/sys/fs/protected_symlinks";
  ProtectedSymlinks() : earlier_(ReadFile(kPath)) {}
  ~ProtectedSymlinks() {
    if (changed_) std::ofstream(kPath) << earlier_;
  }
  bool Set(const std::string& value) {
    if (earlier_.empty()) return false;
    changed_ = true;
    std::ofstream(kPath) << value << "\n";
    return ReadFile(kPath) == value + "\n";
  }

 private:
  std::string earlier_;
  bool changed_ = false;
};

// Item 1, alone (it sets a machine-wide value): a link in a sticky world-writable folder,
// owned by another user, leads to a file of the user; with fs.protected_symlinks=1 the
// kernel refuses to follow it, and so the save fails and the file stays as it was.
TEST(SavingAlone, LinkPlantedInAStickyFolderIsNotFollowed) {
  if (!Root()) GTEST_SKIP() << "needs root to set fs.protected_symlinks";
  TempDir dir;
  dir.Write("w.txt", kList);
  const std::string important = dir.Write("important.txt", kEarlier);
  const std::string sticky = dir.File("tmp");
  ASSERT_EQ(0, ::mkdir(sticky.c_str(), 0777));
  ASSERT_EQ(0, ::chmod(sticky.c_str(), 01777));
  const std::string link = sticky + "/out.txt";
  ASSERT_EQ(0, ::symlink(important.c_str(), link.c_str()));
  ASSERT_EQ(0, ::lchown(link.c_str(), 65534, 65534));
  ProtectedSymlinks setting;
  if (!setting.Set("1")) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
  const auto r = e2e::Run({.args = {"w.txt", "tmp/out.txt"}, .cwd = dir.path()});
  EXPECT_EQ(1, r.exit_status);
  EXPECT_EQ("lautdreher: Outdatei \"tmp/out.txt\": " + std::string(std::strerror(EACCES)) + "\n",
            r.err);
  EXPECT_EQ(kEarlier, dir.Read("important.txt"));
  struct stat info {};
  ASSERT_EQ(0, ::lstat(link.c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ((std::set<std::string>{"out.txt"}), Entries(sticky));
}

}  // namespace
