#include "lib/qv_parameter.h"

#include <utility>

#include "rtl/process/system.h"

namespace qv {

using rtl::Text;
using rtl::TextView;

namespace parameter_steps {

Text CommandLineText(const std::vector<Text>& arguments) {
  Text text;
  const size_t n = arguments.size();
  for (size_t i = 0; i < n; ++i) {
    const Text argument = rtl::Trim(arguments[i]);
    if (argument.empty()) continue;
    text += argument;
    if (i + 1 < n) text += u'|';  // may dangle before blank arguments; SplitTokens drops it
  }
  return text;
}

TokenList SplitTokens(TextView text) {
  size_t count = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != u'|' && (k == 0 || text[k - 1] == u'|')) ++count;
  }
  TokenList tokens;
  tokens.reserve(count);
  size_t k = 0;
  while (k < text.size()) {
    while (k < text.size() && text[k] == u'|') ++k;
    const size_t start = k;
    while (k < text.size() && text[k] != u'|') ++k;
    if (k > start) tokens.emplace_back(text.substr(start, k - start));
  }
  return tokens;
}

bool IsWholeFileName(TextView argument, const std::function<rtl::EntryKind(TextView)>& entry_kind) {
  const size_t last_slash = argument.rfind(u'/');
  if (last_slash == TextView::npos) return false;
  // A slash after the first character is a path separator: "nodir/x.out" or "in.txt/x" is
  // one name, never a name with a switch glued to it.
  if (argument[0] != u'/') return true;
  // Slashes alone ("/", "//") are switches.
  if (argument.find_first_not_of(u'/') == TextView::npos) return false;
  // Leading slash: a path when it names an entry (a folder too), a new entry in an
  // existing folder, or anything below an existing entry of the root ("/tmp/fehlt/x.out",
  // refused then by the usual checks); otherwise switches, so "/A", "/?", "/x" and "/A/T"
  // stay switches.
  if (entry_kind(argument) != rtl::EntryKind::Missing) return true;
  const TextView folder = argument.substr(0, last_slash);
  if (!folder.empty() && entry_kind(folder) == rtl::EntryKind::Directory) return true;
  const size_t second_slash = argument.find(u'/', 1);
  return second_slash != TextView::npos && second_slash > 1 &&
         entry_kind(argument.substr(0, second_slash)) != rtl::EntryKind::Missing;
}

std::vector<TParamClass::Token> CommandLineTokens(const CommandLineSource& command_line) {
  std::vector<TParamClass::Token> tokens;
  // Ordinary arguments are joined and split in runs, exactly as the command-line text is;
  // a path argument closes the run before it and becomes one token of its own.
  std::vector<Text> run;
  auto flush_run = [&] {
    for (Text& field : SplitTokens(CommandLineText(run))) {
      tokens.push_back({std::move(field), false});
    }
    run.clear();
  };
  for (const Text& argument : command_line.arguments) {
    Text trimmed = rtl::Trim(argument);
    if (!trimmed.empty() && command_line.entry_kind &&
        IsWholeFileName(trimmed, command_line.entry_kind)) {
      flush_run();
      tokens.push_back({std::move(trimmed), true});
    } else {
      run.push_back(argument);
    }
  }
  flush_run();
  return tokens;
}

}  // namespace parameter_steps

namespace {

std::vector<TParamClass::Token> PlainTokens(TokenList texts) {
  std::vector<TParamClass::Token> tokens;
  tokens.reserve(texts.size());
  for (Text& text : texts) tokens.push_back({std::move(text), false});
  return tokens;
}

}  // namespace

TParamClass::TParamClass(TokenList Parameters, TCharSet Parameterzeichen, bool ParameterInGbS)
    : TParamClass(std::move(Parameters), ProcessCommandLine(), Parameterzeichen, ParameterInGbS) {}

TParamClass::TParamClass(TokenList Parameters, const CommandLineSource& command_line,
                         TCharSet Parameterzeichen, bool ParameterInGbS) {
  const std::vector<Token> tokens = Parameters.empty()
                                        ? parameter_steps::CommandLineTokens(command_line)
                                        : PlainTokens(std::move(Parameters));
  ParseTokens(tokens, Parameterzeichen, ParameterInGbS);
}

TParamClass::~TParamClass() { ClearLists(); }

Text TParamClass::GetDateien(int32_t Index) const {
  if (Index < 1 || Index > DateienCount()) return Text();
  return FDateien[static_cast<size_t>(Index - 1)];
}

Text TParamClass::GetParameter(int32_t Index) const {
  if (Index < 1 || Index > ParameterCount()) return Text();
  return FParameter[static_cast<size_t>(Index - 1)];
}

void TParamClass::ParseTokens(const std::vector<Token>& tokens, TCharSet Parameterzeichen,
                              bool ParameterInGbS) {
  ClearLists();
  Text piece;
  bool switch_mode = false;
  auto StorePiece = [&] {
    Text trimmed = rtl::Trim(piece);
    piece.clear();
    if (trimmed.empty()) return;
    if (switch_mode) {
      // Only the second character: "/help" becomes "/Help", "/?" stays as it is.
      if (ParameterInGbS && trimmed.size() >= 2) trimmed[1] = rtl::UpperChar(trimmed[1]);
      FParameter.push_back(std::move(trimmed));
    } else {
      FDateien.push_back(std::move(trimmed));
    }
  };
  for (const Token& token : tokens) {
    piece.clear();
    switch_mode = false;
    if (token.whole_file_name) {
      piece = token.text;
      StorePiece();
      continue;
    }
    for (char16_t c : token.text) {
      if (Parameterzeichen.Contains(c)) {
        StorePiece();
        switch_mode = true;
      }
      piece += c;
    }
    StorePiece();
  }
}

void TParamClass::ClearLists() {
  FDateien.clear();
  FParameter.clear();
}

}  // namespace qv
