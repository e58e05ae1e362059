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

Verdict judge(const Url& url, std::string_view service_host, bool user_gesture) {
    if (stays_in_window(url, service_host)) return Verdict::stay;
    if (is_web(url) && !belongs_to_service(url, service_host)) return Verdict::stay_in_frame;
    // Service links marked for the browser, mail, telephone and other applications.
    return user_gesture ? Verdict::open_outside : Verdict::drop;
}

Verdict judge_new_window(const Url& url, std::string_view, bool user_gesture) {
    if (!user_gesture || !is_web(url) || !url.has_host() || is_internal_host(url)) return Verdict::drop;
    return Verdict::open_outside;
}

bool accepts_download(const Url& url, std::string_view service_host) {
    const std::string_view scheme = url.scheme();
    if (scheme == "data" || scheme == asset_scheme) return true;
    if (scheme == "blob") {
        // A blob's address carries the origin that made it.
        const auto inner = Url::parse(url.pathname());
        return inner && is_web(*inner) && accepts_download(*inner, service_host);
    }
    return is_web(url) && (is_internal_host(url) || belongs_to_service(url, service_host));
}

std::string top_level_block_rules(std::string_view service_host) {
    auto rule = [](std::string_view filter, std::string_view action) {
        return std::string(R"({"trigger":{"url-filter":)") + json_text(filter) +
               R"(,"resource-type":["document"],"load-context":["top-frame"]},"action":{"type":")" +
               std::string(action) + "\"}}";
    };
    // Serialised web addresses always have "/" or ":port" right after the host, so the
    // character after it tells a host from a longer one that merely begins the same way.
    std::string rules = "[" + rule("^https?://", "block");
    for (const std::string& host :
         {"([^/?#@]*\\.)?" + escaped_host(service_host), std::string("localhost"), std::string("127\\.0\\.0\\.1")}) {
        rules += "," + rule("^https?://([^/?#]*@)?" + host + "[:/]", "ignore-previous-rules");
    }
    return rules + "]";
}

}  // namespace qv::navigation
