// UTF-8 <-> UTF-16 conversion, independent of any platform library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rtl/text.h"

namespace rtl {

// Strict decoding: nullopt when any sequence is ill-formed (overlong forms, encoded
// surrogates, values above U+10FFFF, stray or missing continuation bytes).
std::optional<Text> DecodeUtf8Strict(std::string_view bytes);

// Lenient decoding: every maximal ill-formed subpart becomes one U+FFFD.
Text DecodeUtf8Lenient(std::string_view bytes);

// Encodes UTF-16 as UTF-8; a lone surrogate is written as U+FFFD.
std::string EncodeUtf8(TextView text);

}  // namespace rtl
