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

std::optional<std::size_t> decoded_size(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return 0;
    std::size_t padding = 0;
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t data_chars = text.size() - padding;

    // Every data character in the alphabet: an invalid one has one of the top two bits.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::uint8_t seen = 0;
    for (std::size_t i = 0; i < data_chars; ++i) seen |= table[in[i]];
    if (seen & 0xC0) return std::nullopt;
    // The bits of the last data character that carry no data must be zero.
    const std::uint8_t last = table[in[data_chars - 1]];
    if ((padding == 1 && (last & 0x03)) || (padding == 2 && (last & 0x0F))) return std::nullopt;
    return text.size() / 4 * 3 - padding;
}

std::optional<std::string> decode_strict(std::string_view text) {
    const auto size = decoded_size(text);
    if (!size) return std::nullopt;
    std::string out;
    out.resize(*size);

    // Checked above: every character here is in the alphabet.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* dst = out.data();
    for (std::size_t g = 0; g < *size / 3; ++g, in += 4) {
        const std::uint32_t v = table[in[0]] << 18 | table[in[1]] << 12 | table[in[2]] << 6 | table[in[3]];
        *dst++ = static_cast<char>(v >> 16);
        *dst++ = static_cast<char>(v >> 8);
        *dst++ = static_cast<char>(v);
    }
    // The last group's 2 or 3 data characters, when it has padding.
    if (*size % 3 == 1) {
        *dst = static_cast<char>((table[in[0]] << 2) | (table[in[1]] >> 4));
    } else if (*size % 3 == 2) {
        const std::uint32_t v = table[in[0]] << 12 | table[in[1]] << 6 | table[in[2]];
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
