// Hostile input and hostile surroundings, one row each: what the user sees after the
// banner, the exit status, the beeps and the state of the files afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "tests/e2e_support.h"

namespace {

using e2e::AfterBanner;
using e2e::RunOptions;
using e2e::TempDir;

const std::string kBom = "\xEF\xBB\xBF";

std::string Echo(const std::string& in, const std::string& out) {
  return "Indatei: \"" + in + "\"\r\nOutdatei: \"" + out + "\"\r\n\r\n";
}

std::string LoadFailed(const std::string& in, const std::string& out) {
  return Echo(in, out) + "Lade Indatei \"" + in + "\"...Fehler!\r\n" +
         "Es trat ein Fehler beim Laden der Indatei \"" + in + "\" auf!\r\n";
}

std::string SaveFailed(const std::string& out) {
  return "Speichere Outdatei \"" + out + "\"...Fehler!\r\n" +
         "Es trat ein Fehler beim Speichern der Outdatei \"" + out + "\" auf!\r\n";
}

// The transcript of a run that got through: load, search (its progress figures, which
// depend on the list, matched loosely), save and the echoed summary line.
std::regex CompletedRun(const std::string& in, const std::string& out, const std::string& summary) {
  return std::regex(
      std::regex_replace(Echo(in, out) + "Lade Indatei \"" + in + "\"...OK.\r\n",
                         std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      "Suche Wörter\\.\\.\\.0,00%[^\r\n]*OK\\.\r\n" +
      std::regex_replace("Speichere Outdatei \"" + out + "\"...OK.\r\n\r\n" + summary + "\r\n",
                         std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"));
}

std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The last line of the result file (its summary), without the line end.
std::string LastLine(const std::string& text, const std::string& line_end) {
  const size_t end = text.rfind(line_end);
  if (end == std::string::npos) return "";
  const size_t start = text.rfind(line_end, end - 1);
  return text.substr(start == std::string::npos ? 0 : start + line_end.size(),
                     end - (start == std::string::npos ? 0 : start + line_end.size()));
}

TEST(FailureTable, BinaryGarbageIsReadAsWordsAndSearched) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string mark;      // the result file's mark
    std::string line_end;  // CR LF in the result's encoding
  } cases[] = {
      {"no mark", Garbage(1 << 16, 1), kBom, "\r\n"},
      {"UTF-16 mark", "\xFF\xFE" + Garbage(1 << 16, 2), "\xFF\xFE", std::string("\r\0\n\0", 4)},
      {"UTF-8 mark, then garbage", kBom + Garbage(1 << 16, 3), "", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("w.txt", c.bytes);
    const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
    EXPECT_EQ(c.mark.empty() ? 1 : 0, r.exit_status) << c.name;
    EXPECT_EQ(c.bytes, dir.Read("w.txt")) << c.name;
    if (c.mark.empty()) {  // ill-formed UTF-8 after the mark: refused whole
      EXPECT_EQ(LoadFailed("w.txt", "w.out"), AfterBanner(r.out)) << c.name;
      EXPECT_EQ(1, r.beeps) << c.name;
      EXPECT_FALSE(dir.Exists("w.out")) << c.name;
      continue;
    }
    EXPECT_EQ(0, r.beeps) << c.name;
    const std::string transcript = AfterBanner(r.out);
    std::smatch summary;
    ASSERT_TRUE(
        std::regex_search(transcript, summary,
                          std::regex("\r\n\r\n(Analysiert: [0-9.]+ \\| Gefunden: [0-9.]+)\r\n$")))
        << c.name << ": " << transcript;
    EXPECT_TRUE(std::regex_match(transcript, CompletedRun("w.txt", "w.out", summary[1])))
        << c.name << ": " << transcript;
    const std::string result = dir.Read("w.out");
    EXPECT_EQ(c.mark, result.substr(0, c.mark.size())) << c.name;
    std::string expected_last = summary[1];
    if (c.mark == "\xFF\xFE") {  // the summary in UTF-16 little-endian
      std::string wide;
      for (char ch : expected_last) wide += std::string{ch, '\0'};
      expected_last = wide;
    }
    EXPECT_EQ(expected_last, LastLine(result.substr(c.mark.size()), c.line_end)) << c.name;
  }
}

TEST(FailureTable, OneFiftyMegabyteLineIsOneCandidate) {
  TempDir dir;
  // One word without a vowel, 50 MB long: a candidate that has no vowel pair.
  dir.Write("w.txt", std::string(50 << 20, 'x') + "\n");
  const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
  EXPECT_EQ(0, r.exit_status);
  EXPECT_EQ(0, r.beeps);
  EXPECT_TRUE(std::regex_match(AfterBanner(r.out),
                               CompletedRun("w.txt", "w.out", "Analysiert: 1 | Gefunden: 0")))
      << AfterBanner(r.out);
  EXPECT_EQ(kBom + "Analysiert: 1 | Gefunden: 0\r\n", dir.Read("w.out"));
}

TEST(FailureTable, OnlySeparatorsGiveNoCandidate) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"one line end", "\n"},
      {"line ends only",
       [] {
         std::string s;
         for (int k = 0; k < 100000; ++k) s += k % 3 ? "\r\n" : (k % 2 ? "\r" : "\n");
         return s;
       }()},
      {"word separators only",
       [] {
         std::string s;
         for (int k = 0; k < 10000; ++k) s += " \t-_ -- __\t\t  \r\n";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("w.txt", c.bytes);
    const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
    EXPECT_EQ(0, r.exit_status) << c.name;
    EXPECT_EQ(0, r.beeps) << c.name;
    EXPECT_EQ(Echo("w.txt", "w.out") + "Lade Indatei \"w.txt\"...OK.\r\n" +
                  "Suche Wörter...0,00%OK.\r\n" +
                  "Speichere Outdatei \"w.out\"...OK.\r\n\r\nAnalysiert: 0 | Gefunden: 0\r\n",
              AfterBanner(r.out))
        << c.name;
    EXPECT_EQ(kBom + "Analysiert: 0 | Gefunden: 0\r\n", dir.Read("w.out")) << c.name;
  }
}

// A FIFO has no size, so the checks let it through and the load reads it to its end, as
// any reader of a FIFO does: the words a writer sends before it closes are the word list.
TEST(FailureTable, FifoIsReadUntilItsWriterCloses) {
  TempDir dir;
  const std::string fifo = dir.File("w.fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  std::thread writer([fifo] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the program to open it
    if (fd < 0) return;
    for (const std::string part : {"Rabe\n", "Reba\n", "Haus\n"}) {
      const ssize_t ignored = ::write(fd, part.data(), part.size());
      (void)ignored;
      ::usleep(20000);
    }
    ::close(fd);
  });
  const auto r = e2e::Run({.args = {"w.fifo", "w.out"}, .cwd = dir.path(), .timeout_seconds = 30});
  // Release the writer should the program never have opened the FIFO.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (fd >= 0) ::close(fd);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(0, r.exit_status);
  EXPECT_EQ(0, r.beeps);
  EXPECT_TRUE(std::regex_match(AfterBanner(r.out),
                               CompletedRun("w.fifo", "w.out", "Analysiert: 3 | Gefunden: 1")))
      << AfterBanner(r.out);
  EXPECT_EQ(kBom + "Rabe \t Reba\r\n\r\nAnalysiert: 3 | Gefunden: 1\r\n", dir.Read("w.out"));
}

// Without a writer the load waits for one, like every reader of a FIFO (cat, sort). The
// user ends the wait with Ctrl+C: the program ends by that signal, the terminal has its
// modes back, and no result file is written.
TEST(FailureTable, FifoWithoutWriterWaitsUntilInterrupted) {
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo(dir.File("w.fifo").c_str(), 0644));
  const auto r = e2e::Run({.args = {"w.fifo", "w.out"},
                           .cwd = dir.path(),
                           .terminal_stdio = true,
                           .signal_after = "Lade Indatei \"w.fifo\"...",
                           .signal_delay_ms = 500,
                           .signal = SIGINT,
                           .timeout_seconds = 30});
  ASSERT_TRUE(r.signal_sent) << r.terminal;
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(128 + SIGINT, r.exit_status) << r.terminal;
  EXPECT_TRUE(r.terminal_restored);
  const size_t load = r.terminal.find("Lade Indatei \"w.fifo\"...");
  ASSERT_NE(std::string::npos, load) << r.terminal;
  EXPECT_EQ(std::string::npos, r.terminal.find("OK.", load)) << r.terminal;
  EXPECT_EQ(std::string::npos, r.terminal.find("Fehler!", load)) << r.terminal;
  EXPECT_FALSE(dir.Exists("w.out"));
}

TEST(FailureTable, SparseFilesOfTwoGibibytesAndMoreFailToLoad) {
  // 2^31 is the first size a signed 32-bit count cannot hold; 2^32 + 5 wraps to 5 in an
  // unsigned one.
  for (const off_t size : {off_t{1} << 31, (off_t{1} << 32) + 5}) {
    TempDir dir;
    const std::string path = dir.File("w.txt");
    {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(0, ::ftruncate(fd, size));
      ::close(fd);
    }
    const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path(), .timeout_seconds = 60});
    EXPECT_FALSE(r.timed_out) << size;
    EXPECT_EQ(1, r.exit_status) << size;
    EXPECT_EQ(1, r.beeps) << size;
    EXPECT_EQ(LoadFailed("w.txt", "w.out"), AfterBanner(r.out)) << size;
    EXPECT_FALSE(dir.Exists("w.out")) << size;
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_EQ(size, info.st_size);
  }
}

// A device has no size either, so /dev/zero passes the checks; the load reads it up to
// the 2 GiB that a word list may hold and then fails like a file that large.
TEST(FailureTable, EndlessDeviceFailsTheLoadAtTwoGibibytes) {
  if (e2e::UnderAddressSanitizer()) {
    GTEST_SKIP() << "2 GiB through the sanitizer's allocator is slow and proves nothing new";
  }
  TempDir dir;
  const auto r =
      e2e::Run({.args = {"/dev/zero", "w.out"}, .cwd = dir.path(), .timeout_seconds = 120});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(1, r.exit_status);
  EXPECT_EQ(1, r.beeps);
  EXPECT_EQ(LoadFailed("/dev/zero", "w.out"), AfterBanner(r.out));
  EXPECT_FALSE(dir.Exists("w.out"));
}

TEST(FailureTable, ResultThatCannotBeWrittenIsReportedAndLeftAlone) {
  TempDir dir;
  dir.Write("w.txt", "Rabe\nReba\n");
  ASSERT_EQ(0, ::mkdir(dir.File("folder").c_str(), 0755));
  dir.Write("folder/inside", "keep");
  const auto full = e2e::Run({.args = {"w.txt", "/dev/full"}, .cwd = dir.path()});
  EXPECT_EQ(1, full.exit_status);
  EXPECT_EQ(1, full.beeps);
  EXPECT_EQ(Echo("w.txt", "/dev/full") + "Lade Indatei \"w.txt\"...OK.\r\n" +
                "Suche Wörter...0,00%0.00% (0)OK.\r\n" + SaveFailed("/dev/full"),
            AfterBanner(full.out));
  // A folder as result is refused before the list is loaded.
  const auto folder = e2e::Run({.args = {"w.txt", "folder"}, .cwd = dir.path()});
  EXPECT_EQ(2, folder.exit_status);
  EXPECT_EQ(1, folder.beeps);
  EXPECT_EQ("Die Outdatei \"folder\" ist ein Ordner!\r\n", AfterBanner(folder.out));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
  EXPECT_EQ("keep", dir.Read("folder/inside"));
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.path()),
                             std::filesystem::directory_iterator()));
  EXPECT_EQ("Rabe\nReba\n", dir.Read("w.txt"));
}

// A result name in a missing folder is refused by the command-line checks. So the folder
// goes while the run is loading: the word list is a FIFO, and its writer removes the
// folder before it sends the words.
TEST(FailureTable, ResultInAFolderRemovedDuringTheRunIsReported) {
  TempDir dir;
  const std::string fifo = dir.File("w.fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  ASSERT_EQ(0, ::mkdir(dir.File("sub").c_str(), 0755));
  std::thread writer([&dir, fifo] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // the program is loading now
    if (fd < 0) return;
    ::rmdir(dir.File("sub").c_str());
    const std::string words = "Rabe\nReba\n";
    const ssize_t ignored = ::write(fd, words.data(), words.size());
    (void)ignored;
    ::close(fd);
  });
  const auto r =
      e2e::Run({.args = {"w.fifo", "sub/w.out"}, .cwd = dir.path(), .timeout_seconds = 30});
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (fd >= 0) ::close(fd);
  EXPECT_EQ(1, r.exit_status);
  EXPECT_EQ(1, r.beeps);
  EXPECT_EQ(Echo("w.fifo", "sub/w.out") + "Lade Indatei \"w.fifo\"...OK.\r\n" +
                "Suche Wörter...0,00%0.00% (0)OK.\r\n" + SaveFailed("sub/w.out"),
            AfterBanner(r.out));
  EXPECT_FALSE(dir.Exists("sub"));
}

TEST(FailureTable, UnwritableStandardOutputEndsWithStatusOne) {
  struct Case {
    const char* name;
    RunOptions options;
    const char* report;
    int status = 1;
    int beeps = 1;  // the top-level handler's, before its own output fails
  } cases[] = {
      {"closed", {.close_stdout = true}, "Laufzeitfehler: EInOutError: E/A-Fehler 105\n"},
      // A pipe without reader ends the run quietly, as any filter: by SIGPIPE, or where
      // the caller ignores SIGPIPE, with status 1 and one line.
      {"pipe without reader", {.broken_pipe = true}, "", 128 + SIGPIPE, 0},
      {"pipe without reader, SIGPIPE ignored",
       {.broken_pipe = true, .ignore_sigpipe = true},
       "lautdreher: Standardausgabe geschlossen (Daten\u00fcbergabe unterbrochen)\n",
       1,
       0},
      {"full device",
       {.stdout_path = "/dev/full"},
       "Laufzeitfehler: EInOutError: E/A-Fehler 112\n"},
      // EIO has no code of its own: its number, with the system's words, never the
      // designed 5 ("Dateizugriff verweigert").
      {"hung-up terminal",
       {.hung_up_stdout = true},
       "Laufzeitfehler: EInOutError: E/A-Fehler 5 (Input/output error)\n"},
  };
  for (Case& c : cases) {
    TempDir dir;
    dir.Write("w.txt", "Rabe\nReba\n");
    c.options.args = {"w.txt", "w.out"};
    c.options.cwd = dir.path();
    const auto r = e2e::Run(c.options);
    EXPECT_EQ(c.status, r.exit_status) << c.name;
    EXPECT_EQ(c.report, r.err) << c.name;
    EXPECT_EQ(c.beeps, r.beeps) << c.name;
    // The first output fails before the run starts: nothing is loaded or written.
    EXPECT_FALSE(dir.Exists("w.out")) << c.name;
    EXPECT_EQ("Rabe\nReba\n", dir.Read("w.txt")) << c.name;
  }
}

// `lautdreher in out | head -c1`: head takes one byte and goes. The two file names are
// long and the pipe small, so the output before the save can never all fit in the pipe:
// the write fails while the run is still loading, the run ends by SIGPIPE without a
// word, and no result file appears.
TEST(FailureTable, BrokenPipeToHeadEndsBySigpipeAndNoResult) {
  TempDir dir;
  std::string folder = ".";
  for (int k = 0; k < 12; ++k) {
    folder += "/" + std::string(200, static_cast<char>('a' + k));
    ASSERT_EQ(0, ::mkdir(dir.File(folder).c_str(), 0755));
  }
  const std::string in = folder + "/w.txt";
  const std::string out = folder + "/w.out";
  dir.Write(in, "Rabe\nReba\n");
  const auto r = e2e::Run(
      {.args = {in, out}, .cwd = dir.path(), .stdout_reader = {"head", "-c1"}, .pipe_size = 4096});
  EXPECT_EQ(128 + SIGPIPE, r.exit_status);
  EXPECT_EQ(0, r.beeps);
  EXPECT_EQ("\r", r.reader_out);
  EXPECT_EQ("", r.err);
  EXPECT_FALSE(dir.Exists(out));
}

// The result on standard output (Outdatei "-") into `head -1`: more pairs than the pipe
// holds, so the result's write finds the reader gone. The console (on standard error)
// keeps what it showed before and adds nothing; the status is SIGPIPE's, or 1 with one
// line where the caller ignores SIGPIPE.
TEST(FailureTable, ResultIntoHeadEndsLikeAFilter) {
  std::string list;
  const std::string consonants = "bdfgklmnprst";
  for (const char a : consonants) {
    for (const char b : consonants) {
      for (char c : consonants) {
        for (char d : consonants) {
          const std::string first(1, static_cast<char>(a - 'a' + 'A'));
          list += first + 'a' + b + 'e' + c + d + "\n";
          list += first + 'e' + b + 'a' + c + d + "\n";
        }
      }
    }
  }
  for (const bool ignored : {false, true}) {
    TempDir dir;
    dir.Write("w.txt", list);
    const auto r = e2e::Run({.args = {"/A", "/T", "w.txt", "-"},
                             .cwd = dir.path(),
                             .stdout_reader = {"head", "-1"},
                             .ignore_sigpipe = ignored});
    const std::string saving = "Speichere Outdatei \"-\"...";
    // Where the caller ignores SIGPIPE, its line stands below the console's open line.
    const std::string line = ignored ? "\r\nlautdreher: Standardausgabe geschlossen "
                                       "(Daten\u00fcbergabe unterbrochen)\n"
                                     : "";
    EXPECT_EQ(ignored ? 1 : 128 + SIGPIPE, r.exit_status) << ignored;
    ASSERT_GE(r.err.size(), saving.size() + line.size()) << r.err;
    EXPECT_EQ(saving + line, r.err.substr(r.err.size() - saving.size() - line.size())) << ignored;
    EXPECT_EQ(0, r.beeps) << ignored;
    EXPECT_EQ("Babebb\tBebabb\n", r.reader_out) << ignored;
  }
}

TEST(FailureTable, IllFormedUtf8AtTheVeryEndFailsTheLoad) {
  struct Case {
    const char* name;
    std::string tail;
  } cases[] = {
      {"lead byte without its trail", "\xC3"},
      {"three-byte form cut after two", "\xE2\x82"},
      {"four-byte form cut after three", "\xF0\x9F\x98"},
      {"stray trail byte", "\x80"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"overlong slash", "\xC0\xAF"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string bytes = kBom + "Rabe\nReba\n" + c.tail;
    dir.Write("w.txt", bytes);
    const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
    EXPECT_EQ(1, r.exit_status) << c.name;
    EXPECT_EQ(1, r.beeps) << c.name;
    EXPECT_EQ(LoadFailed("w.txt", "w.out"), AfterBanner(r.out)) << c.name;
    EXPECT_FALSE(dir.Exists("w.out")) << c.name;
    EXPECT_EQ(bytes, dir.Read("w.txt")) << c.name;
  }
  // The same list ending in a whole sequence loads.
  TempDir dir;
  dir.Write("w.txt", kBom + "Rabe\nReba\n\xC3\x84");
  const auto r = e2e::Run({.args = {"w.txt", "w.out"}, .cwd = dir.path()});
  EXPECT_EQ(kBom + "Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n", dir.Read("w.out"));
}

// Words of 20 letters with one vowel: every line is a candidate and none pairs.
std::string ManyWords(int count, unsigned seed, int consonants = 18, const char* end = "ox") {
  static const char kConsonants[] = "bcdfghklmnprstvwz";
  std::mt19937 random(seed);
  std::string text;
  for (int k = 0; k < count; ++k) {
    for (int j = 0; j < consonants; ++j) text += kConsonants[random() % (sizeof kConsonants - 1)];
    text += end;
    text += '\n';
  }
  return text;
}

// In the order in which the outcomes follow one another as the limit grows.
enum class Outcome { Other, LoadFailed, SearchFailed, SaveFailed, Completed };

const char* Name(Outcome o) {
  switch (o) {
    case Outcome::LoadFailed:
      return "load failed";
    case Outcome::SearchFailed:
      return "search failed";
    case Outcome::SaveFailed:
      return "save failed";
    case Outcome::Completed:
      return "completed";
    default:
      return "other";
  }
}

struct LimitedRun {
  Outcome outcome = Outcome::Other;
  e2e::RunResult result;
};

LimitedRun RunWithLimit(const TempDir& dir, uint64_t mebibytes) {
  LimitedRun run;
  ::unlink(dir.File("w.out").c_str());
  // One malloc arena: a thread's own arena reserves 64 MiB of address space when it can,
  // so that with more room more arenas come and a run could fail at a limit above one
  // where it passed. With one, the outcome grows with the limit.
  run.result = e2e::Run({.args = {"w.txt", "w.out"},
                         .cwd = dir.path(),
                         .env = {"LC_ALL=C.UTF-8", "MALLOC_ARENA_MAX=1"},
                         .address_space_limit = mebibytes << 20});
  const std::string transcript = AfterBanner(run.result.out);
  if (transcript == LoadFailed("w.txt", "w.out")) {
    run.outcome = Outcome::LoadFailed;
  } else if (transcript.find("Lade Indatei \"w.txt\"...OK.") != std::string::npos &&
             transcript.find("EOutOfMemory") != std::string::npos) {
    run.outcome = Outcome::SearchFailed;
  } else if (transcript.find(SaveFailed("w.out")) != std::string::npos) {
    run.outcome = Outcome::SaveFailed;
  } else if (transcript.find("Analysiert: 1.500.000 | Gefunden: 0") != std::string::npos) {
    run.outcome = Outcome::Completed;
  }
  return run;
}

// The smallest limit in (low, high] (MiB) whose outcome is at least `wanted`, assuming the
// outcome grows with the limit.
uint64_t SmallestLimitReaching(const TempDir& dir, Outcome wanted, uint64_t low, uint64_t high) {
  while (high - low > 1) {
    const uint64_t middle = (low + high) / 2;
    (RunWithLimit(dir, middle).outcome >= wanted ? high : low) = middle;
  }
  return high;
}

// ulimit -v: below some limit the load fails with its own messages; between that and the
// limit a whole run needs, the load passes and the search runs out of memory, which the
// top-level handler reports. Both end with status 1 and no result file.
TEST(FailureTable, AddressSpaceLimitFailsTheLoadOrTheSearch) {
  if (e2e::UnderAddressSanitizer()) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
  }
  TempDir dir;
  // Words of three letters: the search's arrays per candidate (its sort entries, the
  // sorted table, the index) then clearly outweigh what the load holds per line.
  dir.Write("w.txt", ManyWords(1500000, 7, 2, "o"));
  ASSERT_EQ(Outcome::Completed, RunWithLimit(dir, 1024).outcome);
  const uint64_t load_passes = SmallestLimitReaching(dir, Outcome::SearchFailed, 16, 1024);
  const uint64_t run_passes = SmallestLimitReaching(dir, Outcome::Completed, load_passes, 1024);
  ASSERT_LT(load_passes, run_passes) << "no limit lets the load pass but not the search";

  const LimitedRun load = RunWithLimit(dir, load_passes - 1);
  EXPECT_EQ(Outcome::LoadFailed, load.outcome)
      << load_passes - 1 << " MiB: " << Name(load.outcome) << "\n"
      << load.result.out;
  EXPECT_EQ(1, load.result.exit_status);
  EXPECT_EQ(1, load.result.beeps);
  EXPECT_FALSE(dir.Exists("w.out"));

  const LimitedRun search = RunWithLimit(dir, load_passes);
  EXPECT_EQ(Outcome::SearchFailed, search.outcome)
      << load_passes << " MiB: " << Name(search.outcome) << "\n"
      << search.result.out;
  EXPECT_TRUE(std::regex_match(
      AfterBanner(search.result.out),
      std::regex(std::regex_replace(Echo("w.txt", "w.out"), std::regex(R"([.|()])"), R"(\$&)") +
                 "Lade Indatei \"w\\.txt\"\\.\\.\\.OK\\.\r\n"
                 "Suche Wörter\\.\\.\\.0,00%[^\r\n]*\r\n"
                 "EOutOfMemory: Zu wenig Arbeitsspeicher\r\n")))
      << AfterBanner(search.result.out);
  EXPECT_EQ(1, search.result.exit_status);
  EXPECT_EQ(1, search.result.beeps);
  EXPECT_FALSE(dir.Exists("w.out"));
  RecordProperty("load_passes_mib", static_cast<int>(load_passes));
  RecordProperty("run_passes_mib", static_cast<int>(run_passes));
}

// SIGTERM while the search runs on the terminal: the program ends by that signal, the
// terminal has its modes back and no result file is written.
TEST(FailureTable, TerminationDuringTheSearchRestoresTheTerminalAndWritesNothing) {
  TempDir dir;
  dir.Write("w.txt", ManyWords(300000, 11));
  const auto r = e2e::Run({.args = {"w.txt", "w.out"},
                           .cwd = dir.path(),
                           .terminal_stdio = true,
                           .signal_after = "Suche W\xC3\xB6rter...",
                           .signal = SIGTERM,
                           .timeout_seconds = 60});
  ASSERT_TRUE(r.signal_sent) << r.terminal;
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(128 + SIGTERM, r.exit_status) << r.terminal;
  EXPECT_TRUE(r.terminal_restored);
  EXPECT_EQ(std::string::npos, r.terminal.find("Speichere")) << r.terminal;
  EXPECT_FALSE(dir.Exists("w.out"));
}

}  // namespace
