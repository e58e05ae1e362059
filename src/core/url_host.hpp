#pragma once
// The URL Standard's host parser and host serialisation.

#include <string>
#include <string_view>

namespace qv::url_detail {

// The URL Standard's forbidden host code points (ASCII only: the others never are).
inline constexpr bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
        case 0:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// Parses a host and appends its serialisation to out: a domain in ASCII, an IPv4
// address in dotted decimal, an IPv6 address in brackets, or an opaque host
// (non-special URLs). False when the host does not parse.
bool parse_host(std::string_view input, bool is_opaque, std::string& out);

}  // namespace qv::url_detail
