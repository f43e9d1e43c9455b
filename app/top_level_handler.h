// The top-level handler around the program body.
#pragma once

#include <functional>

namespace lautdreher {

// Gives what `body` gives; an error of the family, or any other error of the standard
// library, is reported with a beep, a blank line and "class name: message" and gives
// kExitFailure. An error while the report is written passes on to the caller.
int HandleErrors(const std::function<int()>& body);

}  // namespace lautdreher
