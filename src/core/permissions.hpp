#pragma once
// Which page may call which command: decided for every call, before any command runs.

#include <optional>
#include <string_view>

#include "config/build_config.hpp"
#include "core/url.hpp"

namespace qv::permissions {

// Where the calling page comes from.
struct PageOrigin {
    bool embedded = false;    // served from the shell's own origin for embedded assets
    std::optional<Url> url;   // the page's address otherwise
};

// "*" matches any run of characters; everything else matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// Granted when a grant names the command, its window is `window_label` and the page's
// origin is one it holds. `scoped_url` is the address an open-URL call wants to open:
// a grant with an address scope holds only when that address matches the scope.
bool is_granted(const config::PermissionTable& table, std::string_view command,
                std::string_view window_label, const PageOrigin& origin,
                std::optional<std::string_view> scoped_url = std::nullopt);

}  // namespace qv::permissions
