#include "core/base64.hpp"

#include <array>
#include <cstdint>

namespace qv::base64 {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = invalid;
    for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
    return t;
}
constexpr auto table = make_table();

}  // namespace

std::optional<std::string> decode_strict(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    if (text.empty()) return out;
    std::size_t padding = 0;
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t data_chars = text.size() - padding;
    out.resize(text.size() / 4 * 3 - padding);

    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* dst = out.data();
    const std::size_t whole_groups = data_chars / 4;
    for (std::size_t g = 0; g < whole_groups; ++g, in += 4) {
        const std::uint32_t a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
        if ((a | b | c | d) & 0xC0) return std::nullopt;  // an invalid character has these bits
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        *dst++ = static_cast<char>(v >> 16);
        *dst++ = static_cast<char>(v >> 8);
        *dst++ = static_cast<char>(v);
    }
    if (padding == 0) return out;

    // The last group: 2 or 3 data characters, then the padding.
    const std::size_t rest = 4 - padding;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < rest; ++i) {
        const std::uint8_t s = table[in[i]];
        if (s == invalid) return std::nullopt;
        v = v << 6 | s;
    }
    if (rest == 2) {
        if (v & 0x0F) return std::nullopt;  // bits that carry no data must be zero
        *dst = static_cast<char>(v >> 4);
    } else {
        if (v & 0x03) return std::nullopt;
        *dst++ = static_cast<char>(v >> 10);
        *dst = static_cast<char>(v >> 2);
    }
    return out;
}

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (bytes.size() - i == 1) {
        const std::uint32_t v = in[i] << 16;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        const std::uint32_t v = in[i] << 16 | in[i + 1] << 8;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

}  // namespace qv::base64
