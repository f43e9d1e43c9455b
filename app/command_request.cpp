#include "app/command_request.h"

#include <algorithm>
#include <utility>

#include "lib/qv_utils.h"
#include "rtl/files/standard_streams.h"

namespace lautdreher {

using rtl::Text;

namespace {

constexpr char16_t kEndOfOptions[] = u"--";

struct Item {
  enum class Kind { kFile, kSwitch, kOption };
  Kind kind;
  Text text;
};

bool IsOption(const Text& file_argument) {
  return file_argument.size() > 1 && file_argument[0] == u'-';
}

// The file arguments, switches and options in the order they stand. Each token is cut on
// its own, which gives the same pieces as TParamClass cutting the whole command line: a
// token holds at most one file argument, in front of its switches.
std::vector<Item> Items(const qv::CommandLineSource& command_line) {
  const std::vector<Text>& arguments = command_line.arguments;
  const auto end = std::find_if(arguments.begin(), arguments.end(),
                                [](const Text& a) { return rtl::Trim(a) == kEndOfOptions; });
  const qv::CommandLineSource before{std::vector<Text>(arguments.begin(), end),
                                     command_line.entry_kind};
  std::vector<Item> items;
  for (const qv::TParamClass::Token& token : qv::parameter_steps::CommandLineTokens(before)) {
    if (token.whole_file_name) {
      items.push_back({Item::Kind::kFile, token.text});
      continue;
    }
    const qv::TParamClass pieces({token.text}, qv::CommandLineSource{}, qv::TCharSet{'/'}, true);
    for (int32_t k = 1; k <= pieces.DateienCount(); ++k) {
      Text file = pieces.Dateien(k);
      const Item::Kind kind = IsOption(file) ? Item::Kind::kOption : Item::Kind::kFile;
      items.push_back({kind, std::move(file)});
    }
    for (int32_t k = 1; k <= pieces.ParameterCount(); ++k) {
      items.push_back({Item::Kind::kSwitch, pieces.Parameter(k)});
    }
  }
  if (end != arguments.end()) {
    for (auto it = end + 1; it != arguments.end(); ++it) {
      Text file = rtl::Trim(*it);
      if (!file.empty()) items.push_back({Item::Kind::kFile, std::move(file)});
    }
  }
  return items;
}

}  // namespace

CommandRequest ReadCommandLine(const qv::CommandLineSource& command_line) {
  CommandRequest request;
  const std::vector<Item> items = Items(command_line);
  for (const Item& item : items) {
    if (item.kind == Item::Kind::kFile) continue;
    if (item.kind == Item::Kind::kSwitch && item.text == u"/A") {
      request.complete_search = true;
      continue;
    }
    if (item.kind == Item::Kind::kSwitch && item.text == u"/T") {
      request.plain_result = true;
      continue;
    }
    // Only the first switch decides; /A and /T before it do not take that away, and after
    // them no switch is dropped: help, version and an unknown switch decide as they would
    // in first place.
    const Text& t = item.text;
    if (t == u"/?" || t == u"/H" || t == u"--help" || t == u"-h") {
      request.kind = CommandRequest::Kind::kHelp;
    } else if (t == u"--version" || t == u"-V") {
      request.kind = CommandRequest::Kind::kVersion;
    } else {
      request.kind = CommandRequest::Kind::kUnknownSwitch;
      request.unknown = t;
    }
    return request;
  }
  for (const Item& item : items) {
    if (item.kind == Item::Kind::kFile) request.files.push_back(item.text);
  }
  request.kind = request.files.size() == 2 ? CommandRequest::Kind::kRun
                                           : CommandRequest::Kind::kWrongFileCount;
  return request;
}

CommandRequest TakeCommandLine() {
  CommandRequest request = ReadCommandLine(qv::ProcessCommandLine());
  // Decided before the console module and the output writer first look at standard
  // output, so that they take standard error for it and nothing else changes for them.
  request.result_to_standard_output =
      request.kind == CommandRequest::Kind::kRun &&
      (request.files[1] == kStandardStreamName || rtl::NamesStandardOutput(request.files[1]));
  if (request.result_to_standard_output) rtl::DivertConsoleToStandardError();
  return request;
}

}  // namespace lautdreher
