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

bool is_web(const Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

bool is_internal_host(const Url& url) {
    const std::string host = url.hostname();
    return url.has_host() && (host == "localhost" || host == "127.0.0.1");
}

// The host as it appears in a serialised URL, written as a regular expression.
std::string escaped_host(std::string_view host) {
    const auto parsed = Url::parse("https://" + std::string(host) + "/");
    const std::string ascii = parsed ? parsed->hostname() : std::string(host);
    std::string out;
    for (char c : ascii) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
            out += c;
        } else {
            out += '\\';
            out += c;
        }
    }
    return out;
}

std::string json_text(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

bool stays_in_window(const Url& url, std::string_view service_host) {
    const std::string_view scheme = url.scheme();
    constexpr std::array<std::string_view, 5> local_schemes = {"data", "blob", "file", "about", asset_scheme};
    for (auto s : local_schemes) {
        if (scheme == s) return true;
    }
    if (is_web(url) && is_internal_host(url)) return true;
    if (!belongs_to_service(url, service_host)) return false;
    return !has_external_marker(url);
}

bool loads_as_top_document(const Url& url, std::string_view service_host) {
    return is_web(url) && (is_internal_host(url) || belongs_to_service(url, service_host));
}

std::string top_level_block_rules(std::string_view service_host) {
    auto rule = [](std::string_view filter, std::string_view action) {
        return std::string(R"({"trigger":{"url-filter":)") + json_text(filter) +
               R"(,"resource-type":["document"],"load-context":["top-frame"]},"action":{"type":")" +
               std::string(action) + "\"}}";
    };
    std::string rules = "[" + rule("^https?://", "block");
    // In a serialised web address the host follows "//" and a user name and password
    // ending in the only "@" before the path (an "@" inside them is escaped); after the
    // host come at most a port and then the path's "/". Anything else is another host.
    for (const std::string& host :
         {"([^/?#@:]*\\.)?" + escaped_host(service_host), std::string("localhost"), std::string("127\\.0\\.0\\.1")}) {
        rules += "," + rule("^https?://([^/?#@]*@)?" + host + "(:[0-9]+)?/", "ignore-previous-rules");
    }
    return rules + "]";
}

}  // namespace qv::navigation
