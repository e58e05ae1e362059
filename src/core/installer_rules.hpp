#pragma once
// What an installer download may fetch and under which name it is saved.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/url.hpp"

namespace qv::installer {

// A body shorter than this is taken for a broken download.
inline constexpr std::size_t min_bytes = 100'000;
// Nothing past this many bytes is read (200 MiB).
inline constexpr std::size_t max_bytes = 209'715'200;
// A download that makes no progress for this long is given up.
inline constexpr std::chrono::seconds max_stall{60};
// Redirects followed before the download is given up, as browsers and curl do.
inline constexpr long max_redirects = 10;

// The installer's address: an absolute URL, over https, on the service host or one of
// its sub-domains (any port). The error is the text the page is given.
Result<Url> address(std::string_view url, std::string_view service_host);

// The address of the installer's signature: its own path + ".minisig", its query
// kept, its fragment dropped (never sent anyway).
std::string signature_address(const Url& installer);

// The name the installer is saved under: what follows the last "/" or "\" of the name
// the page gives. Empty or hidden (leading ".") names are refused; nothing else is
// refused or changed, so a name the file system cannot take fails later, when it is
// written.
Result<std::string> file_name(std::string_view given);

}  // namespace qv::installer
