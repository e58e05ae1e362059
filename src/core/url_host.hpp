#pragma once
// The URL Standard's host parser and host serialisation.

#include <optional>
#include <string>
#include <string_view>

namespace qv::url_detail {

// Parses a host and returns its serialisation: a domain in ASCII, an IPv4 address in
// dotted decimal, an IPv6 address in brackets, or an opaque host (non-special URLs).
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace qv::url_detail
