/*
 * Writes the login dialog's sentences: who asks, and the area the server names. area() walks the
 * realm one character at a time, drops hidden ones, folds blanks and controls into single spaces
 * and stops at the limit.
 */
#include "core/login_prompt.hpp"

#include "core/text.hpp"
#include "core/utf8.hpp"

namespace qv::login_prompt {
namespace {

// Characters that reorder or hide the text around them: a server could make its realm
// read as something else.
bool is_direction_or_invisible(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
           c == 0x061C || c == 0xFEFF;
}

std::string host_and_port(const Challenge& c) {
    // A colon within the host marks an IPv6 address, which needs brackets to keep its own colons
    // apart from the port's.
    const bool ipv6 = c.host.find(':') != std::string::npos && !c.host.starts_with('[');
    std::string out = ipv6 ? "[" + c.host + "]" : c.host;
    if (c.port) out += ":" + std::to_string(c.port);
    return out;
}

}  // namespace

std::string question(const Challenge& challenge) {
    std::string out = challenge.proxy ? "O proxy " + host_and_port(challenge) + " da rede pede usuário e senha."
                                      : "O servidor " + challenge.host + " pede usuário e senha.";
    if (challenge.retry) out += " Usuário ou senha não conferem.";
    return out;
}

std::string area(std::string_view realm) {
    const std::string valid = text::utf8_lossy(realm);
    std::string shown;
    std::size_t chars = 0;
    bool cut = false;
    bool space_pending = false;
    std::size_t i = 0;
    while (i < valid.size()) {
        const char32_t c = utf8::next(valid, i);
        if (is_direction_or_invisible(c)) continue;
        // Line breaks, tabs and other controls become one space between words.
        if (text::is_control(c) || text::is_white_space(c)) {
            // The space is only noted here and written before the next visible character, so none
            // is left at either end.
            space_pending = !shown.empty();
            continue;
        }
        // The pending space counts too: with 119 characters held, a space and a letter would make
        // 121, so the text is cut.
        if (chars + (space_pending ? 1 : 0) >= max_realm_chars) {
            cut = true;
            break;
        }
        if (space_pending) {
            shown += ' ';
            ++chars;
            space_pending = false;
        }
        utf8::append(shown, c);
        ++chars;
    }
    if (shown.empty()) return {};
    if (cut) shown += "…";
    return "Área: " + shown;
}

}  // namespace qv::login_prompt
