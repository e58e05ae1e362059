#include "core/url.hpp"

// Provisional: a rough split of absolute URLs until the full parser lands.

namespace qv {

std::optional<Url> Url::parse(std::string_view input, const Url*) {
    const auto colon = input.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    Url url;
    url.href_.assign(input);
    for (std::size_t i = 0; i < colon; ++i) {
        char& c = url.href_[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    url.scheme_end_ = static_cast<std::uint32_t>(colon);
    std::size_t pos = colon + 1;
    url.username_end_ = url.host_start_ = url.host_end_ = url.port_end_ = static_cast<std::uint32_t>(pos);
    if (input.substr(pos, 2) == "//") {
        pos += 2;
        url.has_host_ = true;
        url.host_start_ = static_cast<std::uint32_t>(pos);
        std::size_t end = input.find_first_of("/?#", pos);
        if (end == std::string_view::npos) end = input.size();
        url.host_end_ = url.port_end_ = static_cast<std::uint32_t>(end);
        pos = end;
    }
    std::size_t q = input.find_first_of("?#", pos);
    if (q == std::string_view::npos) q = input.size();
    url.path_end_ = static_cast<std::uint32_t>(q);
    std::size_t h = input.find('#', q);
    if (h == std::string_view::npos) h = input.size();
    url.query_end_ = static_cast<std::uint32_t>(h);
    url.has_query_ = q < h;
    url.has_fragment_ = h < input.size();
    return url;
}

std::string Url::protocol() const { return href_.substr(0, scheme_end_ + 1); }
std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }
std::string Url::username() const { return {}; }
std::string Url::password() const { return {}; }
std::string Url::host() const { return href_.substr(host_start_, port_end_ - host_start_); }
std::string Url::hostname() const { return href_.substr(host_start_, host_end_ - host_start_); }
std::string Url::port() const { return {}; }
std::string Url::pathname() const { return href_.substr(port_end_, path_end_ - port_end_); }
std::string Url::search() const {
    return query_end_ - path_end_ > 1 ? href_.substr(path_end_, query_end_ - path_end_) : std::string();
}
std::string Url::hash() const {
    return href_.size() - query_end_ > 1 ? href_.substr(query_end_) : std::string();
}
std::string Url::origin() const { return "null"; }
bool Url::has_host() const { return has_host_; }
std::optional<std::string> Url::query() const {
    if (!has_query_) return std::nullopt;
    return href_.substr(path_end_ + 1, query_end_ - path_end_ - 1);
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view) { return {}; }

bool belongs_to_service(const Url& url, std::string_view service_host) {
    if (!url.has_host()) return false;
    const std::string host = url.hostname();
    if (host == service_host) return true;
    return host.size() > service_host.size() &&
           host.ends_with(service_host) && host[host.size() - service_host.size() - 1] == '.';
}

}  // namespace qv
