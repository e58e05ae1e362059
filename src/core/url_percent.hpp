#pragma once
// Percent-encoding and decoding as the URL Standard defines them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::url_detail {

// The percent-encode sets, each a superset of the one before.
enum class EncodeSet : std::uint8_t {
    c0_control = 1,
    fragment = 2,
    query = 4,
    special_query = 8,
    path = 16,
    userinfo = 32,
    component = 64,
    form = 128,
};

namespace table {
constexpr std::array<std::uint8_t, 256> make() {
    std::array<std::uint8_t, 256> t{};
    auto mark = [&t](std::uint8_t bits, std::string_view chars) {
        for (char c : chars) t[static_cast<unsigned char>(c)] |= bits;
    };
    // Each character carries the bits of every set that contains it. The sets mostly
    // nest, but "`" is in the fragment set and not the query sets, and "'" only in the
    // special-query and form sets.
    constexpr std::uint8_t all = 0xFF;
    for (int c = 0; c < 0x20; ++c) t[c] = all;
    for (int c = 0x7F; c < 0x100; ++c) t[c] = all;
    mark(0xFE, " \"<>");  // fragment and above
    mark(0xF2, "`");      // fragment, path and above
    mark(0xFC, "#");      // query and above
    mark(0x88, "'");      // special query and form
    mark(0xF0, "?^{}");   // path and above
    mark(0xE0, "/:;=@[\\]|");
    mark(0xC0, "$%&+,");
    mark(0x80, "!()~");
    return t;
}
inline constexpr std::array<std::uint8_t, 256> sets = make();
}  // namespace table

constexpr bool in_set(unsigned char c, EncodeSet set) { return (table::sets[c] & static_cast<std::uint8_t>(set)) != 0; }

inline constexpr char upper_hex[] = "0123456789ABCDEF";

inline void append_encoded_byte(std::string& out, unsigned char c) {
    const char escape[3] = {'%', upper_hex[c >> 4], upper_hex[c & 15]};
    out.append(escape, 3);
}

// Appends bytes (UTF-8 text), escaping each byte in the set.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

inline void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set) {
    if (in_set(c, set))
        append_encoded_byte(out, c);
    else
        out += static_cast<char>(c);
}

constexpr int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes bytes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view bytes);

}  // namespace qv::url_detail
