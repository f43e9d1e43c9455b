// The bytes that a terminal sends for keys, turned into console key events, and its answer
// to the cursor position query. Pure: the terminal layer reads the bytes and decides how
// long to wait for the rest of a sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/cursor_report.h"
#include "lib/terminal.h"

namespace qv::terminal {

// Decodes the keys at the front of `bytes`, appends their events and returns the number of
// bytes they took. A lone ESC is Escape; ESC [ and ESC O sequences are keys without a
// character; ESC followed by another key in the same bytes is that key with Alt: one event,
// the key itself (so ESC x is x, ESC ESC is Escape). A tail that may still grow into a
// longer key (ESC, an unfinished ESC [ or ESC O sequence, part of a UTF-8 character) is left
// in place unless `settled` says that nothing followed in time; then it is decoded as it
// stands. `utf8`: characters are UTF-8 sequences; otherwise each byte is one character of
// the process code page.
//
// `piled_up`: the bytes queued while nobody read the keyboard, so keys typed seconds apart
// arrive together. An ESC there followed by anything but [ or O is the Escape key and the
// next key stands on its own: an Alt combination cannot be told from Escape then a key.
size_t DecodeKeys(std::string_view bytes, bool settled, bool utf8, std::vector<KeyEvent>& events,
                  bool piled_up = false);

// The answer to the cursor position query: lib/cursor_report.h.

}  // namespace qv::terminal
