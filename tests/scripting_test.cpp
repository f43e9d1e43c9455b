// The program inside scripts: exit statuses, a result file that is replaced whole or not
// at all, the reasons and warnings on standard error, and file names taken byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/e2e_support.h"

namespace {

using e2e::AfterBanner;
using e2e::Entries;
using e2e::ProgramIn;
using e2e::TempDir;

const std::string kBom = "\xEF\xBB\xBF";
const std::string kTwoPairs = "Rabe\nReba\nTabu\nTuba\n";
const std::string kTwoPairsResult =
    kBom + "Rabe \t Reba\r\nTabu \t Tuba\r\n\r\nAnalysiert: 4 | Gefunden: 2\r\n";
const std::string kEarlier = "alte Ergebnisse\n";

std::string Echo(const std::string& in, const std::string& out) {
  return "Indatei: \"" + in + "\"\r\nOutdatei: \"" + out + "\"\r\n\r\n";
}

const std::string kSearched = "Suche W\u00f6rter...0,00%0.00% (0)OK.";

std::string Completed(const std::string& in, const std::string& out, const std::string& summary,
                      const std::string& search = kSearched) {
  return Echo(in, out) + "Lade Indatei \"" + in + "\"...OK.\r\n" + search + "\r\n" +
         "Speichere Outdatei \"" + out + "\"...OK.\r\n\r\n" + summary + "\r\n";
}

std::string SaveFailed(const std::string& out) {
  return "Speichere Outdatei \"" + out + "\"...Fehler!\r\n" +
         "Es trat ein Fehler beim Speichern der Outdatei \"" + out + "\" auf!\r\n";
}

// A list whose result file is large: `pairs` pairs that the default search finds.
std::string ManyPairs(int pairs) {
  std::string text;
  for (int k = 0; k < pairs; ++k) {
    const std::string n = std::to_string(k);
    text += "Rabe" + n + "\nReba" + n + "\n";
  }
  return text;
}

TEST(ExitStatus, EachOutcomeHasItsStatusAndTheConsoleTextStays) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string transcript;  // after the banner; empty: not compared
    std::string err;
    int beeps;
  } cases[] = {
      {"saved",
       {"in.txt", "out.txt"},
       0,
       Completed("in.txt", "out.txt", "Analysiert: 4 | Gefunden: 2"),
       "",
       0},
      {"help asked for", {"/?"}, 0, "", "", 0},
      {"help asked for with /h", {"/h", "in.txt", "out.txt"}, 0, "", "", 0},
      // A refusal stands on standard error too, where a script sees it.
      {"no file names", {}, 2, "", "lautdreher: Es muss In- und Outdatei angegeben werden!\n", 1},
      {"unknown switch",
       {"in.txt", "out.txt", "/x"},
       2,
       "",
       "lautdreher: Der Parameter \"/X\" existiert nicht!\n",
       1},
      {"input missing",
       {"missing.txt", "out.txt"},
       2,
       "Die Indatei \"missing.txt\" existiert nicht!\r\n",
       "lautdreher: Die Indatei \"missing.txt\" existiert nicht!\n",
       1},
      {"input empty",
       {"empty.txt", "out.txt"},
       2,
       "Die Indatei \"empty.txt\" ist leer!\r\n",
       "lautdreher: Die Indatei \"empty.txt\" ist leer!\n",
       1},
      {"input is a folder",
       {"sub", "out.txt"},
       2,
       "Die Indatei \"sub\" ist ein Ordner!\r\n",
       "lautdreher: Die Indatei \"sub\" ist ein Ordner!\n",
       1},
      {"same file",
       {"in.txt", "./in.txt"},
       2,
       "In- und Outdatei d\u00fcrfen nicht denselben Namen haben!\r\n",
       "lautdreher: In- und Outdatei d\u00fcrfen nicht denselben Namen haben!\n",
       1},
      {"output folder missing",
       {"in.txt", "nodir/x.out"},
       2,
       "Der Ordner der Outdatei \"nodir/x.out\" existiert nicht!\r\n",
       "lautdreher: Der Ordner der Outdatei \"nodir/x.out\" existiert nicht!\n",
       1},
      {"output is a folder",
       {"in.txt", "sub"},
       2,
       "Die Outdatei \"sub\" ist ein Ordner!\r\n",
       "lautdreher: Die Outdatei \"sub\" ist ein Ordner!\n",
       1},
      {"list not loaded",
       {"bad.txt", "out.txt"},
       1,
       Echo("bad.txt", "out.txt") + "Lade Indatei \"bad.txt\"...Fehler!\r\n" +
           "Es trat ein Fehler beim Laden der Indatei \"bad.txt\" auf!\r\n",
       "lautdreher: Indatei \"bad.txt\": Ung\u00fcltige UTF-8-Bytefolge\n",
       1},
      {"result not saved",
       {"in.txt", "/dev/full"},
       1,
       Echo("in.txt", "/dev/full") + "Lade Indatei \"in.txt\"...OK.\r\n" +
           "Suche W\u00f6rter...0,00%0.00% (0)OK.\r\n" + SaveFailed("/dev/full"),
       "lautdreher: Outdatei \"/dev/full\": " + std::string(std::strerror(ENOSPC)) + "\n",
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("in.txt", kTwoPairs);
    dir.Write("empty.txt", "");
    dir.Write("bad.txt", kBom + "Rabe\n\xC3");
    ASSERT_EQ(0, ::mkdir(dir.File("sub").c_str(), 0755));
    const auto r = e2e::Run({.args = c.args, .cwd = dir.path()});
    EXPECT_EQ(c.status, r.exit_status) << c.name;
    if (!c.transcript.empty()) {
      EXPECT_EQ(c.transcript, AfterBanner(r.out)) << c.name;
    }
    EXPECT_EQ(c.err, r.err) << c.name;
    EXPECT_EQ(c.beeps, r.beeps) << c.name;
  }
}

// In a script: `lautdreher ... && next` goes on only after a saved result.
TEST(ExitStatus, ShellAndListStopsAtAFailedRun) {
  TempDir dir;
  dir.Write("in.txt", kTwoPairs);
  const auto r = e2e::Run({.args = {"in.txt", "/dev/full"}, .cwd = dir.path()});
  ASSERT_EQ(1, r.exit_status);
  const std::string binary = e2e::ShellQuote(e2e::BinaryPath());
  const std::string script = "cd " + e2e::ShellQuote(dir.path()) + " && " + binary +
                             " in.txt out.txt >/dev/null && echo weiter >then.txt; " + binary +
                             " in.txt /dev/full >/dev/null 2>&1 && echo weiter >never.txt; true";
  ASSERT_EQ(0, std::system(script.c_str()));
  EXPECT_TRUE(dir.Exists("then.txt"));
  EXPECT_FALSE(dir.Exists("never.txt"));
}

// A save that fails part-way leaves the earlier result as it was and no temporary file.
TEST(AtomicSave, FileSizeLimitKeepsTheEarlierResult) {
  TempDir dir;
  dir.Write("w.txt", ManyPairs(20000));
  dir.Write("w.out", kEarlier);
  const auto before = Entries(dir.path());
  // 256 KiB: room for the transcript, not for the result of about 450 KiB.
  const auto r =
      e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path(), .file_size_limit = 256 << 10});
  EXPECT_EQ(1, r.exit_status) << r.out;
  EXPECT_NE(std::string::npos, AfterBanner(r.out).find(SaveFailed("w.out"))) << r.out;
  EXPECT_EQ("lautdreher: Outdatei \"w.out\": " + std::string(std::strerror(EFBIG)) + "\n", r.err);
  EXPECT_EQ(kEarlier, dir.Read("w.out"));
  EXPECT_EQ(before, Entries(dir.path()));
}

// A full disk, for real: a small tmpfs (needs root, as CI runs).
TEST(AtomicSave, FullDiskKeepsTheEarlierResult) {
  TempDir dir;
  const std::string disk = dir.File("disk");
  ASSERT_EQ(0, ::mkdir(disk.c_str(), 0755));
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "needs to mount a tmpfs (root with CAP_SYS_ADMIN): " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  dir.Write("w.txt", ManyPairs(3000));  // a result of about 60 KiB
  dir.Write("disk/out.txt", kEarlier);
  dir.Write("disk/filler", std::string(16 << 10, 'x'));
  const auto before = Entries(disk);
  const auto r = e2e::Run({.args = {"w.txt", "disk/out.txt"}, .cwd = dir.path()});
  EXPECT_EQ(1, r.exit_status) << r.out;
  EXPECT_NE(std::string::npos, AfterBanner(r.out).find(SaveFailed("disk/out.txt"))) << r.out;
  EXPECT_EQ("lautdreher: Outdatei \"disk/out.txt\": " + std::string(std::strerror(ENOSPC)) + "\n",
            r.err);
  EXPECT_EQ(kEarlier, dir.Read("disk/out.txt"));
  EXPECT_EQ(before, Entries(disk));
  // Once there is room, the same run replaces the file whole.
  ::unlink(dir.File("disk/filler").c_str());
  const auto again = e2e::Run({.args = {"w.txt", "disk/out.txt"}, .cwd = dir.path()});
  EXPECT_EQ(0, again.exit_status) << again.out;
  EXPECT_EQ(std::set<std::string>{"out.txt"}, Entries(disk));
}

// SIGTERM while the result is being written, sent as soon as its temporary file is open:
// the process ends by the signal, the earlier file stays as it was and the temporary file
// is gone.
TEST(AtomicSave, TerminationDuringTheSaveKeepsTheEarlierResult) {
  TempDir dir;
  const std::string tail(60, 'x');  // long words: a result of about 30 MB
  std::string words;
  for (int k = 0; k < 200000; ++k) {
    const std::string n = std::to_string(k);
    words += "Rabe" + n + tail + "\nReba" + n + tail + "\n";
  }
  dir.Write("w.txt", words);
  // The save lasts a few hundredths of a second; on a busy machine the watcher may not get
  // to look within it. A run that was not caught ends normally, and is made again.
  std::atomic<bool> sent = false;
  e2e::RunResult r;
  for (int attempt = 0; attempt < 5 && !sent; ++attempt) {
    dir.Write("w.out", kEarlier);
    std::atomic<bool> done = false;
    std::thread watcher([&] {
      // The program is found once, while it loads: a look through every process on each
      // round took long enough on a busy machine to miss the whole save.
      pid_t pid = 0;
      for (int k = 0; k < 60000 && !sent && !done; ++k) {  // at most about a minute
        if (pid == 0) pid = ProgramIn(dir.path());
        if (e2e::SaveUnderWay(pid, dir.path(), "w.out")) {
          ::kill(pid, SIGTERM);
          sent = true;
        }
        ::usleep(1000);
      }
    });
    r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path(), .timeout_seconds = 120});
    done = true;  // ends the watcher's loop if the program ended first
    watcher.join();
    if (!sent) {
      ASSERT_EQ(0, r.exit_status) << r.err;
    }
  }
  ASSERT_TRUE(sent) << "no temporary file was seen open during the save";
  EXPECT_EQ(128 + SIGTERM, r.exit_status) << r.err;
  EXPECT_EQ(std::string::npos, r.out.find("Speichere Outdatei \"w.out\"...OK.")) << r.out;
  EXPECT_TRUE(dir.Read("w.out") == kEarlier) << "the earlier result was changed";
  EXPECT_EQ((std::set<std::string>{"w.out", "w.txt"}), Entries(dir.path()));
}

TEST(AtomicSave, ReplacementKeepsModeLinksAndSpecialFiles) {
  TempDir dir;
  dir.Write("w.txt", kTwoPairs);
  // Permission bits of an existing result.
  dir.Write("mode.out", kEarlier);
  ASSERT_EQ(0, ::chmod(dir.File("mode.out").c_str(), 0640));
  // A symbolic link stays a link; the file it leads to is replaced.
  ASSERT_EQ(0, ::mkdir(dir.File("real").c_str(), 0755));
  dir.Write("real/target.out", kEarlier);
  ASSERT_EQ(0, ::symlink("real/target.out", dir.File("link.out").c_str()));
  // A file with a second hard link is written in place: both names show the result.
  dir.Write("hard.out", kEarlier);
  ASSERT_EQ(0, ::link(dir.File("hard.out").c_str(), dir.File("hard2.out").c_str()));
  // A FIFO is written to, not replaced.
  ASSERT_EQ(0, ::mkfifo(dir.File("pipe.out").c_str(), 0644));
  std::string from_fifo;
  std::thread reader([&] {
    const int fd = ::open(dir.File("pipe.out").c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      from_fifo.append(buffer, n);
    if (fd >= 0) ::close(fd);
  });
  for (const char* out : {"mode.out", "link.out", "hard.out", "pipe.out", "/dev/null"}) {
    const auto r = e2e::Run({.args = {"w.txt", out}, .cwd = dir.path(), .timeout_seconds = 30});
    EXPECT_EQ(0, r.exit_status) << out;
    EXPECT_EQ("", r.err) << out;
  }
  reader.join();
  struct stat info;
  ASSERT_EQ(0, ::stat(dir.File("mode.out").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ(kTwoPairsResult, dir.Read("mode.out"));
  ASSERT_EQ(0, ::lstat(dir.File("link.out").c_str(), &info));
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(kTwoPairsResult, dir.Read("real/target.out"));
  EXPECT_EQ(kTwoPairsResult, dir.Read("hard2.out"));
  EXPECT_EQ(kTwoPairsResult, from_fifo);
  ASSERT_EQ(0, ::lstat(dir.File("pipe.out").c_str(), &info));
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ((std::set<std::string>{"w.txt", "mode.out", "real", "link.out", "hard.out", "hard2.out",
                                   "pipe.out"}),
            Entries(dir.path()));
}

// The tests run as root, for whom every file and folder is writable; a user's limits are
// seen only by running the program as another user (nobody).
bool CanRunAsAnotherUser() {
  return ::geteuid() == 0 && std::system("command -v setpriv >/dev/null 2>&1") == 0;
}

// "lautdreher w.txt w.out" in the folder, as nobody; the wait status of the run.
int RunAsAnotherUser(const TempDir& dir) {
  const std::string script = "cd " + e2e::ShellQuote(dir.path()) +
                             " && setpriv --reuid=65534 --regid=65534 --clear-groups env "
                             "LC_ALL=C.UTF-8 " +
                             e2e::ShellQuote(e2e::BinaryForAnotherUser()) +
                             " w.txt w.out >/dev/null 2>&1";
  return std::system(script.c_str());
}

// A folder that takes no new file (not writable for the user) but holds a writable
// result: the result is written in place, as before. Run as another user, since the
// tests run as root, for whom every folder is writable.
TEST(AtomicSave, FolderWithoutRoomForATemporaryFileIsWrittenInPlace) {
  if (!CanRunAsAnotherUser()) {
    GTEST_SKIP() << "needs root and setpriv to run the program as another user";
  }
  TempDir dir;
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  dir.Write("w.txt", kTwoPairs);
  dir.Write("w.out", kEarlier);
  ASSERT_EQ(0, ::chmod(dir.File("w.txt").c_str(), 0644));
  ASSERT_EQ(0, ::chmod(dir.File("w.out").c_str(), 0666));
  EXPECT_EQ(0, RunAsAnotherUser(dir));
  EXPECT_EQ(kTwoPairsResult, dir.Read("w.out"));
  EXPECT_EQ((std::set<std::string>{"w.txt", "w.out"}), Entries(dir.path()));
}

// A result file the user may not write stays as it is, also in a folder where the user
// could create a new file and rename it over the old one: the save fails as before.
TEST(AtomicSave, WriteProtectedResultStaysProtected) {
  if (!CanRunAsAnotherUser()) {
    GTEST_SKIP() << "needs root and setpriv to run the program as another user";
  }
  TempDir dir;
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0777));
  dir.Write("w.txt", kTwoPairs);
  dir.Write("w.out", kEarlier);
  ASSERT_EQ(0, ::chmod(dir.File("w.txt").c_str(), 0644));
  ASSERT_EQ(0, ::chmod(dir.File("w.out").c_str(), 0444));
  const int status = RunAsAnotherUser(dir);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(1, WEXITSTATUS(status));
  EXPECT_EQ(kEarlier, dir.Read("w.out"));
  EXPECT_EQ((std::set<std::string>{"w.txt", "w.out"}), Entries(dir.path()));
}

// A new result gets the permission bits that the umask leaves of 0666, as any new file.
TEST(AtomicSave, NewResultFollowsTheUmask) {
  TempDir dir;
  dir.Write("w.txt", kTwoPairs);
  const std::string script = "cd " + e2e::ShellQuote(dir.path()) + " && umask 027 && " +
                             e2e::ShellQuote(e2e::BinaryPath()) + " w.txt new.out >/dev/null";
  ASSERT_EQ(0, std::system(script.c_str()));
  struct stat info;
  ASSERT_EQ(0, ::stat(dir.File("new.out").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ(kTwoPairsResult, dir.Read("new.out"));
}

// Lists that are read, but perhaps not as they were meant: one warning each on standard
// error; standard output shows the run exactly as before.
TEST(Warnings, ListsInAnotherEncodingAreNamed) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* locale;
    std::string summary;
    std::string err;
    std::string search = kSearched;  // the search line as this locale shows it
  } cases[] = {
      {"clean list", kTwoPairs, "C.UTF-8", "Analysiert: 4 | Gefunden: 2", ""},
      {"Latin-1 list under UTF-8", "K\xE4the\nTabu\nTuba\nM\xFC\x64\x65\n", "C.UTF-8",
       "Analysiert: 4 | Gefunden: 1",
       "lautdreher: Warnung: In 2 Zeilen der Indatei \"w.txt\" stehen Bytefolgen, die in der "
       "Kodierung der Locale (UTF-8) ung\u00fcltig sind; sie wurden durch Ersatzzeichen ersetzt. "
       "Abhilfe: eine Locale mit der Kodierung der Liste setzen (etwa "
       "LC_ALL=de_DE.ISO-8859-1) oder die Liste als UTF-8 mit Byte-Order-Mark speichern.\n"},
      // Packed files and programs are named as what they are, not as lists in another
      // encoding; they are read as today.
      {"gzip list", "\x1F\x8B\nTabu\nTuba\n", "C.UTF-8", "Analysiert: 2 | Gefunden: 1",
       "lautdreher: Die Indatei \"w.txt\" ist komprimiert (gzip): erst entpacken, z. B. zcat "
       "w.txt | lautdreher - aus.txt\n"},
      {"zstd list", "\x28\xB5\x2F\xFD\nTabu\nTuba\n", "C.UTF-8", "Analysiert: 3 | Gefunden: 1",
       "lautdreher: Die Indatei \"w.txt\" ist komprimiert (zstd): erst entpacken, z. B. zstdcat "
       "w.txt | lautdreher - aus.txt\n"},
      {"ELF program",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0Tabu\n",
                   15),
       "C.UTF-8", "Analysiert: 1 | Gefunden: 0",
       "lautdreher: Die Indatei \"w.txt\" ist ein Programm, keine Wortliste.\n"},
      {"UTF-16 without mark", std::string("T\0a\0b\0u\0\n\0T\0u\0b\0a\0\n\0", 20), "C.UTF-8",
       "Analysiert: 0 | Gefunden: 0",
       "lautdreher: Warnung: Die Indatei \"w.txt\" endet in Zeile 1 an einem NUL-Zeichen; der "
       "Rest der Datei wird nicht gelesen. Sie sieht nach UTF-16 ohne Byte-Order-Mark aus: mit "
       "Byte-Order-Mark (FF FE oder FE FF) speichern.\n",
       "Suche W\u00f6rter...0,00%OK."},  // no candidate: no figures
      {"NUL in line 3", std::string("Tabu\nTuba\nRa\0be\nReba\n", 21), "C.UTF-8",
       "Analysiert: 2 | Gefunden: 1",
       "lautdreher: Warnung: Die Indatei \"w.txt\" endet in Zeile 3 an einem NUL-Zeichen; der "
       "Rest der Datei wird nicht gelesen.\n"},
      {"UTF-8 list under Latin-1", "K\xC3\xA4the\nTabu\nTuba\n", "de_DE.ISO-8859-1",
       "Analysiert: 3 | Gefunden: 1",
       "lautdreher: Warnung: Die Indatei \"w.txt\" sieht nach UTF-8 aus, die Locale verwendet "
       "aber ISO-8859-1; Umlaute werden falsch gelesen. Abhilfe: eine UTF-8-Locale setzen (etwa "
       "LC_ALL=de_DE.UTF-8) oder die Liste mit UTF-8-Byte-Order-Mark speichern.\n",
       "Suche W\xF6rter...0,00%0,00% (0)OK."},  // the console in Latin-1, with its comma
      {"UTF-8 list with mark under Latin-1", kBom + "K\xC3\xA4the\nTabu\nTuba\n",
       "de_DE.ISO-8859-1", "Analysiert: 3 | Gefunden: 1", "",
       "Suche W\xF6rter...0,00%0,00% (0)OK."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("w.txt", c.bytes);
    const auto r = e2e::Run({.args = {"w.txt", "w.out"},
                             .cwd = dir.path(),
                             .env = {std::string("LC_ALL=") + c.locale}});
    EXPECT_EQ(0, r.exit_status) << c.name;
    EXPECT_EQ(Completed("w.txt", "w.out", c.summary, c.search), AfterBanner(r.out)) << c.name;
    EXPECT_EQ(c.err, r.err) << c.name;
    EXPECT_EQ(0, r.beeps) << c.name;
  }
}

// A name that is no valid UTF-8 (Latin-1, from an old archive) under a UTF-8 locale: the
// list opens and the result gets exactly the name given; the echo shows U+FFFD.
TEST(FileNames, BytesOfTheArgumentsReachTheFileSystem) {
  TempDir dir;
  const std::string in = "w\xF6rter.txt";
  const std::string out = "erg\xE4\x62nis.out";
  dir.Write(in, kTwoPairs);
  const auto r = e2e::Run({.args = {in, out}, .cwd = dir.path()});
  EXPECT_EQ(0, r.exit_status) << r.out;
  EXPECT_EQ(Completed("w\uFFFDrter.txt", "erg\uFFFD\x62nis.out", "Analysiert: 4 | Gefunden: 2"),
            AfterBanner(r.out));
  EXPECT_EQ(kTwoPairsResult, dir.Read(out));
  EXPECT_EQ((std::set<std::string>{in, out}), Entries(dir.path()));
}

// The path rule: a slash after the first character always makes one file name, so a
// mistyped folder is refused instead of writing somewhere else.
TEST(PathRule, NamesWithSlashesAreNeverCutIntoSwitches) {
  struct Case {
    std::vector<std::string> args;
    std::string transcript;
  } cases[] = {
      {{"in.txt", "nodir/x.out"}, "Der Ordner der Outdatei \"nodir/x.out\" existiert nicht!\r\n"},
      {{"/A", "in.txt", "nodir/x.out"},
       "Der Ordner der Outdatei \"nodir/x.out\" existiert nicht!\r\n"},
      {{"in.txt", "nodir2/a"}, "Der Ordner der Outdatei \"nodir2/a\" existiert nicht!\r\n"},
      {{"in.txt", "in.txt/x"}, "Der Ordner der Outdatei \"in.txt/x\" existiert nicht!\r\n"},
      {{"in.txt/x", "out.txt"}, "Die Indatei \"in.txt/x\" existiert nicht!\r\n"},
      {{"in.txt", "sub/"}, "Die Outdatei \"sub/\" ist ein Ordner!\r\n"},
      {{"in.txt", "/tmp"}, "Die Outdatei \"/tmp\" ist ein Ordner!\r\n"},
      {{"in.txt", "/nonexistent-lautdreher/x.out"},
       "Der Parameter \"/Nonexistent-lautdreher\" existiert nicht!\r\n"},
      // Below an existing entry of the root folder: a path however much of it is missing,
      // refused by the file checks instead of being cut into switches.
      {{"/A", "/usr/share/dikt/ngerman", "paare.txt"},
       "Die Indatei \"/usr/share/dikt/ngerman\" existiert nicht!\r\n"},
      {{"in.txt", "/proc/self/fehlt/paare.txt"},
       "Der Ordner der Outdatei \"/proc/self/fehlt/paare.txt\" existiert nicht!\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("in.txt", kTwoPairs);
    ASSERT_EQ(0, ::mkdir(dir.File("sub").c_str(), 0755));
    const auto before = Entries(dir.path());
    const auto r = e2e::Run({.args = c.args, .cwd = dir.path()});
    const std::string label = c.args.back();
    EXPECT_EQ(2, r.exit_status) << label;
    const std::string transcript = AfterBanner(r.out);
    ASSERT_GE(transcript.size(), c.transcript.size()) << label;
    EXPECT_EQ(c.transcript, transcript.substr(transcript.size() - c.transcript.size())) << label;
    EXPECT_EQ(1, r.beeps) << label;
    EXPECT_EQ(before, Entries(dir.path())) << label;
  }
}

// The loading, the sort and the index share their work out on the processors the process
// may use; a run restricted to one gives the same result file (a check of the result, not
// a speed baseline). The list has many ties (case variants, duplicates), lines that are no
// candidates, CR LF and lone CR line ends, and passes the sizes at which the decoding, the
// line split and the sort split their work and the search compacts its list.
TEST(Threads, OneProcessorGivesTheSameResultFile) {
  if (std::system("taskset -c 0 true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "taskset cannot restrict a process here";
  }
  e2e::TempDir dir;
  std::string list;
  uint64_t state = 7;
  const auto pick = [&](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  const char* consonants = "bdfgklmnprstz";
  const char* vowels[] = {"a", "e", "i", "o", "u", "\xC3\xA4", "\xC3\xB6", "\xC3\xBC"};
  for (int k = 0; k < 400000; ++k) {
    std::string word;
    word += static_cast<char>(consonants[pick(13)] - (pick(3) == 0 ? 32 : 0));
    word += vowels[pick(8)];
    word += consonants[pick(13)];
    word += consonants[pick(13)];
    word += vowels[pick(8)];
    if (pick(2) == 0) word += consonants[pick(13)];
    const char* line_ends[] = {"\n", "\r\n", "\r"};
    list += word + line_ends[pick(3)];
    if (pick(4) == 0) list += word + "\n";                       // a duplicate
    if (pick(9) == 0) list += "  " + word + " -" + word + "\n";  // no candidate
  }
  dir.Write("w.txt", list);
  for (const std::string& option : {std::string(), std::string("/A ")}) {
    const std::string program = e2e::ShellQuote(e2e::BinaryPath());
    const std::string in = e2e::ShellQuote(dir.path() + "/w.txt");
    const std::string all = e2e::ShellQuote(dir.path() + "/all.out");
    const std::string one = e2e::ShellQuote(dir.path() + "/one.out");
    ASSERT_EQ(
        0,
        std::system(
            ("LC_ALL=C.UTF-8 " + program + " " + option + in + " " + all + " >/dev/null").c_str()));
    ASSERT_EQ(0, std::system(("LC_ALL=C.UTF-8 taskset -c 0 " + program + " " + option + in + " " +
                              one + " >/dev/null")
                                 .c_str()));
    const std::string result = dir.Read("all.out");
    EXPECT_GT(result.size(), 1000u) << option;
    EXPECT_EQ(result, dir.Read("one.out")) << option;
  }
}

}  // namespace
