#pragma once
// Strict base64 (RFC 4648, standard alphabet, canonical padding).

#include <optional>
#include <string>
#include <string_view>

namespace qv::base64 {

// Decodes text whose length is a multiple of four; only the last group may end in
// one or two "=", and must when data characters are missing; the unused bits of the
// last data character must be zero; no other character (blanks and line breaks
// included) is accepted. An empty text gives no bytes. Failure gives nullopt.
std::optional<std::string> decode_strict(std::string_view text);

std::string encode(std::string_view bytes);

}  // namespace qv::base64
