/*
 * Turns the host text of a URL into its serialised form and appends it to the caller's string.
 * Brackets select the IPv6 path, which parses to eight 16-bit pieces and writes them back
 * compressed; an opaque host is only checked and percent-encoded. Other input is percent-decoded
 * if needed and converted by domain_to_ascii, and a result whose last label is numeric must then
 * also parse as IPv4, whose dotted decimal form replaces it. Parsing and writing are separate
 * steps, so different spellings of one address serialise alike.
 */
#include "core/url_host.hpp"

#include "core/text.hpp"
#include "core/url_idna.hpp"
#include "core/url_percent.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace qv::url_detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- IPv4 ----

struct Ipv4Number {
    std::uint64_t value = 0;  // saturates above 2^32: such a number always fails later
    bool ok = false;
};

Ipv4Number parse_ipv4_number(std::string_view input) {
    // An empty part fails, which rejects "1..2", but a bare "0x" loses its prefix below and counts
    // as zero.
    if (input.empty()) return {};
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    Ipv4Number n;
    n.ok = true;
    for (char c : input) {
        const int d = hex_value(static_cast<unsigned char>(c));
        if (d < 0 || static_cast<unsigned>(d) >= radix) return {};
        // Growth stops once the value exceeds 32 bits, so the 64-bit variable cannot overflow,
        // while the remaining digits are still checked against the radix.
        if (n.value <= 0xFFFFFFFFull) n.value = n.value * radix + static_cast<unsigned>(d);
    }
    return n;
}

// Splits on "." into at most five parts (more fails anyway); false when there are more.
bool split_dots(std::string_view s, std::array<std::string_view, 5>& parts, std::size_t& count) {
    count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        if (count == parts.size()) return false;
        // When no dot is left, the length computed from npos is huge and substr clamps it to the
        // end of the string.
        parts[count++] = s.substr(start, dot - start);
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

bool ends_in_a_number(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    const std::size_t dot = host.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
    if (last.empty()) return false;
    // All-digit labels count even when they are not valid numbers: "foo.09" has a bad octal digit,
    // yet it is sent to parse_ipv4 and rejected there instead of passing as a domain.
    bool digits = true;
    for (char c : last) digits = digits && is_digit(c);
    if (digits) return true;
    return parse_ipv4_number(last).ok;
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    if (!input.empty() && input.back() == '.') input.remove_suffix(1);
    std::array<std::string_view, 5> parts;
    std::size_t count = 0;
    if (!split_dots(input, parts, count) || count > 4) return std::nullopt;
    std::array<std::uint64_t, 4> numbers{};
    for (std::size_t i = 0; i < count; ++i) {
        const Ipv4Number n = parse_ipv4_number(parts[i]);
        if (!n.ok) return std::nullopt;
        numbers[i] = n.value;
    }
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (numbers[i] > 255) return std::nullopt;
    const std::uint64_t last = numbers[count - 1];
    // The last part fills all bytes the earlier parts leave over. In "1.256" count is 2, so the
    // limit is 2^24 and the address becomes 1 * 2^24 + 256, or 1.0.1.0.
    if (last >= (1ull << (8 * (5 - count)))) return std::nullopt;
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

void append_ipv4(std::string& out, std::uint32_t address) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        char digits[4];
        const auto end = std::to_chars(digits, digits + sizeof digits, (address >> shift) & 0xFF).ptr;
        out.append(digits, end);
        if (shift > 0) out += '.';
    }
}

// ---- IPv6 ----

using Ipv6 = std::array<std::uint16_t, 8>;

// piece is the next slot to fill, and compress is the slot just after the "::", or -1 while none
// was seen. Slots never written stay zero.
std::optional<Ipv6> parse_ipv6(std::string_view input) {
    Ipv6 address{};
    std::size_t piece = 0;
    int compress = -1;
    std::size_t p = 0;
    const std::size_t n = input.size();
    auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };

    // A leading "::" uses up slot 0 as a zero piece; a single leading colon is an error.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        ++piece;
        compress = static_cast<int>(piece);
    }
    while (at(p) != -1) {
        // Guards the writes to address[piece] below, as a ninth piece would fall outside the
        // array.
        if (piece == 8) return std::nullopt;
        if (at(p) == ':') {
            if (compress != -1) return std::nullopt;
            ++p;
            ++piece;
            compress = static_cast<int>(piece);
            continue;
        }
        unsigned value = 0, length = 0;
        while (length < 4 && at(p) != -1 && hex_value(static_cast<unsigned char>(at(p))) >= 0) {
            value = value * 16 + static_cast<unsigned>(hex_value(static_cast<unsigned char>(at(p))));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return std::nullopt;
            // The digits were read as hexadecimal before the dot showed up, so step back and read
            // them again as decimal. The four bytes need two slots, hence piece may be 6 at most.
            p -= length;
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(p) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4)
                        ++p;
                    else
                        return std::nullopt;
                }
                if (at(p) == -1 || !is_digit(static_cast<char>(at(p)))) return std::nullopt;
                while (at(p) != -1 && is_digit(static_cast<char>(at(p)))) {
                    const int number = at(p) - '0';
                    // A zero followed by another digit is refused, so "0" is accepted but "01" is
                    // not.
                    if (ipv4_piece == -1)
                        ipv4_piece = number;
                    else if (ipv4_piece == 0)
                        return std::nullopt;
                    else
                        ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                // Two decimal bytes share one piece: 192 then 168 gives 192 * 256 + 168, or
                // 0xC0A8. The slot advances after the second and fourth byte.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon at the end, as in "1:", fails; in "1::" the second colon is still
            // there and is handled by the next round.
            if (at(p) == -1) return std::nullopt;
        } else if (at(p) != -1) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    // Moves the pieces after the "::" to the end, last one first. "1::2" is read as 1, 0, 2 with
    // compress 2 and piece 3, so one swap exchanges slots 7 and 2 and leaves zeros between.
    if (compress != -1) {
        std::size_t swaps = piece - static_cast<std::size_t>(compress);
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[static_cast<std::size_t>(compress) + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

void append_ipv6(std::string& out, const Ipv6& address) {
    // The first longest run of two or more zero pieces is compressed.
    int compress = -1, best = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        // best starts at 1, so a lone zero piece is not compressed, and the strict comparison
        // keeps the earlier of two equal runs.
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out += '[';
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            // The piece before has already written its own colon, so one more completes the "::";
            // only a run at the start needs both.
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        const unsigned v = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned d = (v >> shift) & 15;
            // Leading zero digits are dropped, but the last digit is written regardless, so a zero
            // piece prints as "0".
            if (d == 0 && !started && shift > 0) continue;
            started = true;
            out += hex[d];
        }
        if (i != 7) out += ':';
    }
    out += ']';
}

// The whole input is checked before anything is appended, so a refusal leaves out unchanged.
bool append_opaque_host(std::string& out, std::string_view input) {
    for (char c : input)
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return false;
    append_percent_encoded(out, input, EncodeSet::c0_control);
    return true;
}

}  // namespace

bool parse_host(std::string_view input, bool is_opaque, std::string& out) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return false;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return false;
        append_ipv6(out, *address);
        return true;
    }
    if (is_opaque) return append_opaque_host(out, input);

    // out may already hold earlier parts of the URL, so only the text from here on is examined or
    // replaced.
    const std::size_t start = out.size();
    const bool ok = input.find('%') == std::string_view::npos
                        ? domain_to_ascii(input, out)
                        : domain_to_ascii(text::utf8_lossy(percent_decode(input)), out);
    if (!ok) return false;
    // The test runs on the converted name because mapping can itself produce ASCII digits.
    // "0x7f.1" ends in a number, parses as 127 * 2^24 + 1 and is rewritten as 127.0.0.1.
    if (ends_in_a_number(std::string_view(out).substr(start))) {
        const auto address = parse_ipv4(std::string_view(out).substr(start));
        if (!address) return false;
        out.resize(start);
        append_ipv4(out, *address);
    }
    return true;
}

}  // namespace qv::url_detail
