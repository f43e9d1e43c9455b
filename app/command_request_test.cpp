#include "app/command_request.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lautdreher {
namespace {

using Kind = CommandRequest::Kind;
using rtl::Text;

// A file system with one folder, so that the path rule does not depend on the machine.
rtl::EntryKind FakeEntryKind(rtl::TextView name) {
  return name == u"/tmp" ? rtl::EntryKind::Directory : rtl::EntryKind::Missing;
}

std::string Label(const std::vector<Text>& arguments) {
  std::string label;
  for (const Text& a : arguments) {
    label += '\'';
    label += rtl::TextToUtf8(a);
    label += "' ";
  }
  return label;
}

TEST(ReadCommandLine, SwitchesOptionsAndFiles) {
  struct Case {
    std::vector<Text> arguments;
    Kind kind;
    std::vector<Text> files = {};
    bool complete = false;
    bool plain = false;
    Text unknown = u"";
  } cases[] = {
      {{u"in.txt", u"out.txt"}, Kind::kRun, {u"in.txt", u"out.txt"}},
      {{u"-", u"-"}, Kind::kRun, {u"-", u"-"}},
      {{u" - ", u"out.txt"}, Kind::kRun, {u"-", u"out.txt"}},
      {{u"-"}, Kind::kWrongFileCount, {u"-"}},
      // The designed switches, and the GNU-style options beside them.
      {{u"/?"}, Kind::kHelp},
      {{u"/h", u"in.txt", u"out.txt"}, Kind::kHelp},
      {{u"--help"}, Kind::kHelp},
      {{u"-h"}, Kind::kHelp},
      {{u"in.txt", u"out.txt", u"-h"}, Kind::kHelp},
      {{u"--version"}, Kind::kVersion},
      {{u"-V", u"in.txt", u"out.txt"}, Kind::kVersion},
      {{u"-v"}, Kind::kUnknownSwitch, {}, false, false, u"-v"},
      {{u"-x"}, Kind::kUnknownSwitch, {}, false, false, u"-x"},
      {{u"-A", u"out.txt"}, Kind::kUnknownSwitch, {}, false, false, u"-A"},
      {{u"--helpme"}, Kind::kUnknownSwitch, {}, false, false, u"--helpme"},
      {{u"in.txt", u"out.txt", u"--verbose"}, Kind::kUnknownSwitch, {}, false, false, u"--verbose"},
      {{u"in.txt|-q", u"out.txt"}, Kind::kUnknownSwitch, {}, false, false, u"-q"},
      // Switches and options count in the order they stand: only the first decides.
      {{u"--help", u"/x"}, Kind::kHelp},
      {{u"/x", u"--help"}, Kind::kUnknownSwitch, {}, false, false, u"/X"},
      {{u"-x", u"/?"}, Kind::kUnknownSwitch, {}, false, false, u"-x"},
      {{u"/?", u"-x"}, Kind::kHelp},
      // /A and /T count together while they come first, in either order.
      {{u"/A", u"/T", u"in.txt", u"out.txt"}, Kind::kRun, {u"in.txt", u"out.txt"}, true, true},
      {{u"/T", u"/A", u"in.txt", u"out.txt"}, Kind::kRun, {u"in.txt", u"out.txt"}, true, true},
      {{u"/t/a", u"in.txt", u"out.txt"}, Kind::kRun, {u"in.txt", u"out.txt"}, true, true},
      {{u"in.txt", u"out.txt", u"/T"}, Kind::kRun, {u"in.txt", u"out.txt"}, false, true},
      {{u"/T", u"in.txt"}, Kind::kWrongFileCount, {u"in.txt"}, false, true},
      // After them no switch or option is dropped: the first other one decides.
      {{u"/A", u"/x", u"/T", u"in.txt", u"out.txt"}, Kind::kUnknownSwitch, {}, true, false, u"/X"},
      {{u"/T", u"--help", u"in.txt", u"out.txt"}, Kind::kHelp, {}, false, true},
      {{u"/A", u"/T", u"/h"}, Kind::kHelp, {}, true, true},
      {{u"/A", u"/?", u"/x"}, Kind::kHelp, {}, true},
      {{u"/A", u"-x", u"/T", u"in.txt", u"out.txt"}, Kind::kUnknownSwitch, {}, true, false, u"-x"},
      {{u"/T", u"-V", u"in.txt", u"out.txt"}, Kind::kVersion, {}, false, true},
      {{u"/A", u"in.txt", u"out.txt", u"--version"}, Kind::kVersion, {}, true},
      {{u"/a/x", u"in.txt", u"out.txt"}, Kind::kUnknownSwitch, {}, true, false, u"/X"},
      {{u"/x", u"/A"}, Kind::kUnknownSwitch, {}, false, false, u"/X"},
      // "--" ends the options: every later argument is one file name, trimmed.
      {{u"--", u"-A", u"out.txt"}, Kind::kRun, {u"-A", u"out.txt"}},
      {{u"/A", u"--", u"-h", u"/x"}, Kind::kRun, {u"-h", u"/x"}, true},
      {{u"in.txt", u" -- ", u" --help ", u" "}, Kind::kRun, {u"in.txt", u"--help"}},
      {{u"--", u"--", u"out.txt"}, Kind::kRun, {u"--", u"out.txt"}},
      {{u"--", u"a|b", u"out.txt"}, Kind::kRun, {u"a|b", u"out.txt"}},
      {{u"--"}, Kind::kWrongFileCount},
      // A path is one file argument, even when its name starts with "-".
      {{u"./-A", u"/tmp/-x"}, Kind::kRun, {u"./-A", u"/tmp/-x"}},
      {{u"-in/x", u"out.txt"}, Kind::kRun, {u"-in/x", u"out.txt"}},
  };
  for (const Case& c : cases) {
    const CommandRequest r = ReadCommandLine({c.arguments, FakeEntryKind});
    const std::string label = Label(c.arguments);
    EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(r.kind)) << label;
    if (c.kind == Kind::kRun || c.kind == Kind::kWrongFileCount) {
      EXPECT_EQ(c.files, r.files) << label;
    }
    EXPECT_EQ(c.complete, r.complete_search) << label;
    EXPECT_EQ(c.plain, r.plain_result) << label;
    EXPECT_EQ(rtl::TextToUtf8(c.unknown), rtl::TextToUtf8(r.unknown)) << label;
  }
}

// Without options and "--" the reading gives what TParamClass gives for the whole command
// line: the same file arguments in the same order, and the first switch other than /A and
// /T decides.
TEST(ReadCommandLine, AgreesWithTParamClassWithoutOptions) {
  static const char16_t* const kPieces[] = {u"a", u"b",    u"/", u"|", u" ", u"?",
                                            u"h", u"/tmp", u"x", u"-", u"A", u"t"};
  std::mt19937 random(17);
  int compared = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<Text> arguments(random() % 5);
    for (Text& argument : arguments) {
      for (uint32_t n = random() % 6; n > 0; --n) argument += kPieces[random() % 12];
    }
    const qv::CommandLineSource source{arguments, FakeEntryKind};
    const qv::TParamClass params({}, source, qv::TCharSet{'/'}, true);
    std::vector<Text> files;
    bool options = false;
    for (int32_t k = 1; k <= params.DateienCount(); ++k) {
      files.push_back(params.Dateien(k));
      options = options || (files.back().size() > 1 && files.back()[0] == u'-');
    }
    for (const Text& argument : arguments) options = options || rtl::Trim(argument) == u"--";
    if (options) continue;
    ++compared;
    const CommandRequest r = ReadCommandLine(source);
    const std::string label = Label(arguments);
    // The deciding switch, and the /A and /T before it.
    Text first;
    bool complete = false;
    bool plain = false;
    for (int32_t k = 1; k <= params.ParameterCount() && first.empty(); ++k) {
      const Text p = params.Parameter(k);
      if (p == u"/A") {
        complete = true;
      } else if (p == u"/T") {
        plain = true;
      } else {
        first = p;
      }
    }
    EXPECT_EQ(complete, r.complete_search) << label;
    EXPECT_EQ(plain, r.plain_result) << label;
    if (first == u"/?" || first == u"/H") {
      EXPECT_EQ(static_cast<int>(Kind::kHelp), static_cast<int>(r.kind)) << label;
    } else if (!first.empty()) {
      EXPECT_EQ(static_cast<int>(Kind::kUnknownSwitch), static_cast<int>(r.kind)) << label;
      EXPECT_EQ(rtl::TextToUtf8(first), rtl::TextToUtf8(r.unknown)) << label;
    } else {
      EXPECT_EQ(static_cast<int>(files.size() == 2 ? Kind::kRun : Kind::kWrongFileCount),
                static_cast<int>(r.kind))
          << label;
      EXPECT_EQ(files, r.files) << label;
    }
  }
  EXPECT_GT(compared, 10000);
}

}  // namespace
}  // namespace lautdreher
