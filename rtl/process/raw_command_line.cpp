#include "rtl/process/raw_command_line.h"

namespace rtl {

std::vector<Text> RawCommandLineArguments(TextView command_line) {
  size_t pos = 0;
  const auto at = [&](size_t k) -> char16_t {
    return k < command_line.size() ? command_line[k] : u'\0';
  };
  std::vector<Text> arguments;
  bool program_name = true;
  for (;;) {
    for (;;) {
      const char16_t c = at(pos);
      if (c >= 1 && c <= 32) {
        ++pos;
      } else if (c == u'"' && at(pos + 1) == u'"') {
        pos += 2;
      } else {
        break;
      }
    }
    Text argument;
    for (char16_t c = at(pos); c > 32; c = at(pos)) {
      ++pos;
      if (c != u'"') {
        argument += c;
        continue;
      }
      for (c = at(pos); c != u'\0' && c != u'"'; c = at(pos)) {
        argument += c;
        ++pos;
      }
      if (c == u'"') ++pos;
    }
    // An empty argument (the end of the line, or a lone quote at its end) ends the count.
    if (argument.empty()) break;
    if (program_name) {
      program_name = false;
    } else {
      arguments.push_back(std::move(argument));
    }
  }
  return arguments;
}

}  // namespace rtl
