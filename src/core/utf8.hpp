#pragma once
// Code points in and out of UTF-8 that is already valid (texts that may not be go
// through text::utf8_lossy first).

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::utf8 {

// The code point that starts at s[i]; i moves past it.
char32_t next(std::string_view s, std::size_t& i);

// Every code point of s.
std::u32string decode(std::string_view s);

// Appends the UTF-8 form of c.
void append(std::string& out, char32_t c);

}  // namespace qv::utf8
