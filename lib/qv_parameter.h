// QvParameter: cuts the command line, or a list of texts, into file arguments ("Dateien")
// and switches ("Parameter"). It knows no switch names and reports nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lib/qv_utils.h"
#include "rtl/files/file_system.h"
#include "rtl/text/text.h"

namespace qv {

using TokenList = std::vector<rtl::Text>;

// Where the command line comes from: the arguments after the program name, and the view
// of the file system that decides whether an argument containing "/" is a path.
struct CommandLineSource {
  std::vector<rtl::Text> arguments;
  std::function<rtl::EntryKind(rtl::TextView)> entry_kind;
};
// The process's own arguments and the real file system.
CommandLineSource ProcessCommandLine();

class TParamClass {
 public:
  // Create. Parameters empty: the tokens are taken from the command line. Every stretch
  // of a token that starts with a character of Parameterzeichen is a switch; the text in
  // front of the first one is a file argument. With ParameterInGbS the second character
  // of every switch is upper-cased. Both lists are complete when the object exists.
  TParamClass(TokenList Parameters, TCharSet Parameterzeichen, bool ParameterInGbS);
  // The same, with the command line taken from `command_line` instead of the process.
  TParamClass(TokenList Parameters, const CommandLineSource& command_line,
              TCharSet Parameterzeichen, bool ParameterInGbS);
  // Destroy.
  virtual ~TParamClass();
  TParamClass(const TParamClass&) = delete;
  TParamClass& operator=(const TParamClass&) = delete;

  // Counted from 1; the empty text for an index out of range. No entry is ever empty.
  rtl::Text Dateien(int32_t Index) const { return GetDateien(Index); }
  rtl::Text Parameter(int32_t Index) const { return GetParameter(Index); }
  int32_t DateienCount() const { return static_cast<int32_t>(FDateien.size()); }
  int32_t ParameterCount() const { return static_cast<int32_t>(FParameter.size()); }

  // A token and whether it is a path that is stored whole, without looking for switches.
  struct Token {
    rtl::Text text;
    bool whole_file_name = false;
  };

 private:
  rtl::Text GetDateien(int32_t Index) const;
  rtl::Text GetParameter(int32_t Index) const;
  void ParseTokens(const std::vector<Token>& tokens, TCharSet Parameterzeichen,
                   bool ParameterInGbS);
  void ClearLists();

  std::vector<rtl::Text> FDateien;
  std::vector<rtl::Text> FParameter;
};

// The steps the class takes on the command line; visible for tests only.
namespace parameter_steps {

// The trimmed non-empty arguments joined by "|"; a "|" follows each non-empty argument but
// the last one given, also when only blank arguments come after it.
rtl::Text CommandLineText(const std::vector<rtl::Text>& arguments);

// The maximal runs of characters other than "|", in order and untrimmed.
TokenList SplitTokens(rtl::TextView text);

// True when the (trimmed) argument is one file name although it contains "/": a "/" after
// its first character, or, when it starts with "/" and is not made of slashes alone, it
// names an existing entry (a folder too), the part before its last "/" is not empty and
// names a folder, or its first component names an existing entry of the root folder.
bool IsWholeFileName(rtl::TextView argument,
                     const std::function<rtl::EntryKind(rtl::TextView)>& entry_kind);

// The tokens of the command line: the "|"-separated pieces of each trimmed argument, in
// argument order, with a path argument kept whole as a single token.
std::vector<TParamClass::Token> CommandLineTokens(const CommandLineSource& command_line);

}  // namespace parameter_steps
}  // namespace qv
