#pragma once
// Which of the desktop's proxy answers for an address the installer download takes,
// and how that proxy is named to the user.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::proxy {

struct Route {
    // What libcurl is given as its proxy: "" for none at all (which also keeps it from
    // reading a proxy of its own from the environment).
    std::string curl_proxy;
    // "host:porta" of the proxy, for messages; "" when the route is direct.
    std::string name;

    [[nodiscard]] bool direct() const { return curl_proxy.empty(); }
};

// The first answer of GLib's proxy resolver (in its order) that libcurl can take:
// "direct://", or an http, https, socks4, socks4a, socks5 or socks proxy. A plain
// "socks" or "socks5" proxy resolves names itself (socks5h), as GLib's own socks
// client lets it; a proxy without a port gets its scheme's usual one. nullopt when no
// answer is usable.
std::optional<Route> first_usable(const std::vector<std::string>& answers);

// The texts the page is given when the proxy itself fails.
std::string not_answering(std::string_view name);
std::string asks_for_login(std::string_view name);

}  // namespace qv::proxy
