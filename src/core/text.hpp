#pragma once
// Unicode text helpers. Texts are UTF-8 in std::string; byte input that may not be
// UTF-8 goes through utf8_lossy first.

#include <string>
#include <string_view>

namespace qv::text {

// Decodes bytes as UTF-8, replacing each invalid sequence with U+FFFD the way the
// WHATWG encoding standard (and Rust's from_utf8_lossy) does: one U+FFFD per maximal
// subpart of an ill-formed sequence.
std::string utf8_lossy(std::string_view bytes);

// Removes characters with the Unicode White_Space property from both ends.
// The input must be valid UTF-8.
std::string_view trim(std::string_view utf8);

// Full Unicode lower-case mapping of valid UTF-8.
std::string to_lower(std::string_view utf8);

// U+0000..U+001F and U+007F..U+009F.
constexpr bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Whether c has the Unicode White_Space property.
bool is_white_space(char32_t c);

}  // namespace qv::text
