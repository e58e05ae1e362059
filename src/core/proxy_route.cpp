/*
 * Goes through a resolver's proxy answers in order and turns the first usable one into a route for
 * libcurl, passing over those that do not parse, lack a host or have an unknown scheme. It also
 * words the messages for a proxy that fails.
 */
#include "core/proxy_route.hpp"

#include <array>
#include <utility>

#include "core/url.hpp"

namespace qv::proxy {
namespace {

struct Kind {
    std::string_view given;  // the resolver's scheme
    std::string_view curl;   // libcurl's scheme for it
    std::string_view port;   // when the answer names none
};

// GLib's resolvers answer with these schemes (glib-networking, libproxy).
constexpr std::array<Kind, 6> kinds{{
    {"http", "http", "80"},
    {"https", "https", "443"},
    {"socks", "socks5h", "1080"},
    {"socks5", "socks5h", "1080"},
    {"socks4a", "socks4a", "1080"},
    {"socks4", "socks4", "1080"},
}};

std::optional<Route> route_for(std::string_view answer) {
    // Tested before the parse because it names no host and would be refused below. The default
    // Route stands for no proxy.
    if (answer == "direct://") return Route{};
    auto url = Url::parse(answer);
    if (!url || url->hostname().empty()) return std::nullopt;
    for (const Kind& kind : kinds) {
        if (url->scheme() != kind.given) continue;
        const std::string port = url->port().empty() ? std::string(kind.port) : url->port();
        const std::string name = url->hostname() + ":" + port;
        std::string credentials;
        if (!url->username().empty() || !url->password().empty()) {
            // A user alone gives "user@", with a password "user:password@".
            credentials = url->username() + (url->password().empty() ? "" : ":" + url->password()) + "@";
        }
        // The second value leaves the credentials out, so the name can appear in messages.
        return Route{std::string(kind.curl) + "://" + credentials + name, name};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Route> first_usable(const std::vector<std::string>& answers) {
    for (const std::string& answer : answers) {
        // A direct answer counts as usable and ends the search, even with proxies listed after it.
        if (auto route = route_for(answer)) return route;
    }
    return std::nullopt;
}

std::string not_answering(std::string_view name) { return "o proxy " + std::string(name) + " nao respondeu"; }

std::string asks_for_login(std::string_view name) { return "o proxy " + std::string(name) + " pediu usuario e senha"; }

}  // namespace qv::proxy
