#pragma once
// Which page may call which command: decided for every call, before any command runs.
// The table is a plain value; the build-time configuration fills it in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url.hpp"

namespace qv::permissions {

// Grants for one window: the page origins they hold (the shell's own embedded pages,
// or remote patterns "scheme://host/*", where "*" matches any run of characters) and
// the commands those pages may call.
struct GrantSet {
    std::string window;                        // window label, exact
    bool embedded = false;                     // grants the shell's embedded pages
    std::vector<std::string> remote_patterns;  // URL patterns of granted remote pages
    std::vector<std::string> commands;
    // Commands that open an address hold only for addresses matching these patterns.
    struct AddressScope {
        std::string command;
        std::vector<std::string> patterns;
    };
    std::vector<AddressScope> address_scopes;
};

struct PermissionTable {
    std::vector<GrantSet> sets;
};

// Where the calling page comes from.
struct PageOrigin {
    bool embedded = false;   // served from the shell's own origin for embedded assets
    std::optional<Url> url;  // the page's address otherwise
};

// "*" matches any run of characters; everything else matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// Granted when a grant names the command, its window is `window_label` and the page's
// origin is one it holds. `scoped_url` is the address an open-URL call wants to open:
// a grant with an address scope holds only when that address matches the scope.
bool is_granted(const PermissionTable& table, std::string_view command, std::string_view window_label,
                const PageOrigin& origin, std::optional<std::string_view> scoped_url = std::nullopt);

}  // namespace qv::permissions
