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

// The bytes of a text that decoded_size accepts (an empty text gives none); nullopt
// otherwise. The text is checked in full before the bytes' memory is reserved.
std::optional<std::string> decode_strict(std::string_view text);

std::string encode(std::string_view bytes);

}  // namespace qv::base64
