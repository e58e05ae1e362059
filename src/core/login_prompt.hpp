#pragma once
// What the login dialog says when a server or the network's proxy asks for a user name
// and password: who asks, and the protected area the server names.

#include <string>
#include <string_view>

namespace qv::login_prompt {

struct Challenge {
    std::string host;  // as the engine gives it (an IPv6 address without brackets)
    unsigned port = 0;
    bool proxy = false;  // the network's proxy asks, not the server of the page
    bool retry = false;  // the last user name and password were not accepted
};

// "O servidor HOST pede usuário e senha." or "O proxy HOST:PORTA da rede pede usuário
// e senha.", followed by "Usuário ou senha não conferem." on a retry.
std::string question(const Challenge& challenge);

// "Área: REALM", the realm made safe to show as plain text on one line (no control or
// direction-changing characters, a bounded length); empty when there is nothing left.
std::string area(std::string_view realm);

// The longest realm shown, in characters; a longer one is cut and ends with "…".
inline constexpr std::size_t max_realm_chars = 120;

}  // namespace qv::login_prompt
