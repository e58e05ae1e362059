#pragma once
// Strict base64 (RFC 4648, standard alphabet, canonical padding).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::base64 {

// Checks text against the strict form: a length that is a multiple of four; only the
// last group may end in one or two "=", and must when data characters are missing;
// the unused bits of the last data character must be zero; no other character (blanks
// and line breaks included). Gives the number of bytes the text stands for, or nullopt.
// Nothing is allocated, so a size rule can be applied before any memory is taken.
std::optional<std::size_t> decoded_size(std::string_view text);

// The number of bytes a text of this length and padding stands for, should it be
// valid; nullopt when its length is no multiple of four. No other character is looked
// at, so it costs nothing: it bounds what decode_strict will reserve.
std::optional<std::size_t> size_by_length(std::string_view text);

// The bytes of a text that decoded_size accepts (an empty text gives none); nullopt
// otherwise. The text is read once: memory for size_by_length(text) bytes is reserved,
// and the characters are checked as they are decoded.
std::optional<std::string> decode_strict(std::string_view text);

std::string encode(std::string_view bytes);

}  // namespace qv::base64
