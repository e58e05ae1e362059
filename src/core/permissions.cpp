/*
 * Decides whether a page may call a command by looking for one grant set that passes every test:
 * window, command, page origin and, where the command has a scope, the address to open. A failed
 * test moves on to the next set, so partial matches in different sets never add up.
 */
#include "core/permissions.hpp"

#include <algorithm>

namespace qv::permissions {

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative match with one backtrack point: linear for patterns with one "*".
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // The last "*" takes one more character and matching resumes after it: "a*c" on "abcc"
            // first ends at the third character, then retries and matches at the fourth.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool is_granted(const PermissionTable& table, std::string_view command, std::string_view window_label,
                const PageOrigin& origin, std::optional<std::string_view> scoped_url) {
    for (const auto& set : table.sets) {
        if (set.window != window_label) continue;
        if (std::find(set.commands.begin(), set.commands.end(), command) == set.commands.end()) continue;
        bool origin_held = false;
        // An embedded page is judged by the embedded flag alone; a page with neither flag nor
        // address holds no origin.
        if (origin.embedded) {
            origin_held = set.embedded;
        } else if (origin.url) {
            origin_held = std::any_of(set.remote_patterns.begin(), set.remote_patterns.end(),
                                      [&](const auto& pattern) { return glob_match(pattern, origin.url->href()); });
        }
        if (!origin_held) continue;
        const auto scope = std::find_if(set.address_scopes.begin(), set.address_scopes.end(),
                                        [&](const auto& s) { return s.command == command; });
        if (scope != set.address_scopes.end()) {
            // A scoped command called without an address is not granted by this set.
            if (!scoped_url) continue;
            const bool in_scope = std::any_of(scope->patterns.begin(), scope->patterns.end(),
                                              [&](const auto& pattern) { return glob_match(pattern, *scoped_url); });
            if (!in_scope) continue;
        }
        return true;
    }
    return false;
}

}  // namespace qv::permissions
