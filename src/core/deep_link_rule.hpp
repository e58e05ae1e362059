#pragma once
// Where a deep link leads: always an address on the service host itself.

#include <string_view>

#include "core/url.hpp"

namespace qv::deep_link {

// The first "ir" pair of the link's query names a path on the service host; an unusable
// one (empty, not absolute, "//…", any backslash, or one that moves off the exact
// service host) leads to the panel.
Url target(const Url& link, std::string_view service_host, const Url& panel);

}  // namespace qv::deep_link
