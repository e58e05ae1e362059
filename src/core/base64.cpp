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

std::optional<std::size_t> size_by_length(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return 0;
    const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    return text.size() / 4 * 3 - padding;
}

namespace {

// The last group's 2 or 3 data characters, when it has padding: each in the alphabet,
// and the bits of the last one that carry no data zero. Gives the bits that carry data.
std::optional<std::uint32_t> last_group(const unsigned char* in, std::size_t data_chars) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < data_chars; ++i) {
        if (table[in[i]] == invalid) return std::nullopt;
        v = v << 6 | table[in[i]];
    }
    if ((data_chars == 2 && (v & 0x0F)) || (data_chars == 3 && (v & 0x03))) return std::nullopt;
    return data_chars == 2 ? v >> 4 : v >> 2;
}

}  // namespace

std::optional<std::size_t> decoded_size(std::string_view text) {
    const auto size = size_by_length(text);
    if (!size || *size == 0) return size;
    const std::size_t tail = *size % 3;  // data bytes of a padded last group
    const std::size_t full_chars = *size / 3 * 4;

    // Every data character in the alphabet: an invalid one has one of the top two bits.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::uint8_t seen = 0;
    for (std::size_t i = 0; i < full_chars; ++i) seen |= table[in[i]];
    if (seen & 0xC0) return std::nullopt;
    if (tail != 0 && !last_group(in + full_chars, tail + 1)) return std::nullopt;
    return size;
}

std::optional<std::string> decode_strict(std::string_view text) {
    const auto size = size_by_length(text);
    if (!size) return std::nullopt;
    std::string out;
    out.resize(*size);

    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* dst = out.data();
    // Every character of the full groups in the alphabet: an invalid one has one of the top two bits.
    std::uint8_t seen = 0;
    for (std::size_t g = 0; g < *size / 3; ++g, in += 4) {
        const std::uint8_t a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
        seen |= a | b | c | d;
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        *dst++ = static_cast<char>(v >> 16);
        *dst++ = static_cast<char>(v >> 8);
        *dst++ = static_cast<char>(v);
    }
    if (seen & 0xC0) return std::nullopt;
    if (const std::size_t tail = *size % 3; tail != 0) {
        const auto v = last_group(in, tail + 1);
        if (!v) return std::nullopt;
        if (tail == 2) *dst++ = static_cast<char>(*v >> 8);
        *dst = static_cast<char>(*v);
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
