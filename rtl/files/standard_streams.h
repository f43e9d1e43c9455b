// Standard input and standard output as the run's word list and result ("-"), and the
// move of the console to standard error while standard output carries the result.
#pragma once

#include <string>
#include <string_view>

#include "rtl/text/codepage.h"
#include "rtl/text/text.h"

namespace rtl {

// True when the name leads to the same file as standard input, or as the result stream
// (standard output as the process found it, also after DivertConsoleToStandardError):
// the same device and inode, links followed. False when either cannot be examined.
bool NamesStandardInput(TextView name);
bool NamesStandardOutput(TextView name);

// Keeps standard output as the result stream and points standard output at standard
// error (at the null device when standard error is closed), so that everything written
// to standard output from then on, the whole console, goes there. Called once at
// start-up, before the console module and the output writer look at standard output.
void DivertConsoleToStandardError();

// True when the result stream is a terminal (a console window on Windows).
bool ResultStreamIsTerminal();

// True when the result stream and standard error are one file or one pipe (`2>&1`), so
// that the console, diverted to standard error, and the result are read as one text.
bool ResultStreamSharesStandardError();

// Reads standard input to its end, in the terminal modes the caller chose (the console's
// line input while a list is typed). Raises EInOutError when reading fails or the text
// reaches 2 GiB (the word list's limit).
std::string ReadStandardInput();

// Writes the bytes whole to the result stream. Raises EInOutError when that fails
// (105 when there is no result stream). `encoding` is what the bytes are in (None: the
// code page): a Windows console window is given their text as UTF-16 instead, without the
// byte-order mark they begin with, since it shows bytes in its own code page.
void WriteResultStream(std::string_view bytes, TextEncoding encoding);

// When `file_name` leads to the console device (CON, con.txt, \\.\CON on Windows) and the
// process has a console window, writes the result's bytes there as WriteResultStream gives
// them to one (the text without its byte-order mark, starting on a row of its own) and
// gives true. Gives false, having written nothing, for any other name and on POSIX, where
// the name is a file's. Raises EInOutError when writing to the console fails.
bool WriteResultToConsoleDevice(TextView file_name, std::string_view bytes, TextEncoding encoding);

}  // namespace rtl
