// File-system queries by name: kind, existence, size, identity, and full-path expansion.
// None of them raises; a name that cannot be examined counts as missing.
#pragma once

#include <cstdint>

#include "rtl/text/text.h"

namespace rtl {

enum class EntryKind { Missing, Directory, Other };

// The kind of the entry the name leads to, links followed; Missing when it cannot be read.
EntryKind EntryKindOf(TextView name);

// The input-file existence test: a directory is missing; a link exists when it leads to a
// non-directory that can be opened for reading; any other entry exists.
bool FileExists(TextView name);

// Size in bytes of the file or directory the name leads to (links followed); -1 when there
// is none, or for a pipe, socket or device, whose size is unknown.
int64_t FileSize(TextView name);

// True when both names lead to existing entries that are one and the same file (the same
// device and inode: a link, a hard link, another path to the same place).
bool SameFile(TextView a, TextView b);

// What a result name has in common with the word list's name.
enum class NameClash { kNone, kSameName, kSameFile };

// Whether two names lead to the word list and the result alike. POSIX: full paths equal
// byte for byte are the same name; two other names of one file (a link, a hard link,
// another path: the same device and inode) are the same file; names that differ only in
// case are two files unless they are one. Windows: full paths equal without regard to
// case, and one file under two names (a hard link, a short 8.3 name), are the same name.
NameClash ClashOfNames(TextView input, TextView output);

// The clash of a name that leads to the file behind a standard stream: the same file on
// POSIX, the same name on Windows.
NameClash ClashOfOneFile();

// The folder a name puts its entry in: the name expanded to a full path, without its
// last segment ("/" for an entry of the root; a trailing separator ends the last
// segment, so "sub/" lies in "sub").
Text FolderOfName(TextView name);

// The current directory as an absolute path; the empty text when it cannot be read.
Text CurrentDirectory();

// The name as an absolute path: a relative name is joined to the current directory, "."
// segments drop, ".." removes the segment before it (never above "/"), repeated "/"
// collapse, a trailing "/" stays. Works on the text alone: links are not followed and the
// entry need not exist. (On Windows: the system's full-path function, with "\".)
Text ExpandFileName(TextView name);
// The same against a given directory (the text-only part of ExpandFileName on POSIX).
Text ExpandFileName(TextView name, TextView current_directory);

}  // namespace rtl
