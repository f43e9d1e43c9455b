// Reading and writing by descriptor, shared by the files and the standard streams.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// Appends everything the descriptor gives up to its end. Raises EInOutError with the
// system's reason when reading fails, and when the bytes reach 2 GiB (the word list's
// limit).
void ReadDescriptorToEnd(int fd, std::string& bytes);

// Writes every byte; gives 0 or the errno of the failure.
int WriteDescriptor(int fd, std::string_view bytes);

}  // namespace rtl
