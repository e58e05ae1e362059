#include "core/navigation_rule.hpp"

#include <array>

#include "core/shell_origins.hpp"

namespace qv::navigation {
namespace {

bool has_external_marker(const Url& url) {
    for (const auto& [key, value] : parse_form_urlencoded(url.query().value_or(""))) {
        if (key == "abrir_fora" && value == "1") return true;
    }
    return false;
}

}  // namespace

bool stays_in_window(const Url& url, std::string_view service_host) {
    const std::string_view scheme = url.scheme();
    constexpr std::array<std::string_view, 5> local_schemes = {"data", "blob", "file", "about", asset_scheme};
    for (auto s : local_schemes) {
        if (scheme == s) return true;
    }
    if (scheme == "http" || scheme == "https") {
        const std::string host = url.hostname();
        if (url.has_host() && (host == "localhost" || host == "127.0.0.1")) return true;
    }
    if (!belongs_to_service(url, service_host)) return false;
    return !has_external_marker(url);
}

}  // namespace qv::navigation
