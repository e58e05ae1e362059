#pragma once
// The URL Standard's host parser and host serialisation.

#include <string>
#include <string_view>

namespace qv::url_detail {

// Parses a host and appends its serialisation to out: a domain in ASCII, an IPv4
// address in dotted decimal, an IPv6 address in brackets, or an opaque host
// (non-special URLs). False when the host does not parse.
bool parse_host(std::string_view input, bool is_opaque, std::string& out);

}  // namespace qv::url_detail
