#include "core/deep_link_rule.hpp"

#include <string>

namespace qv::deep_link {

Url target(const Url& link, std::string_view service_host, const Url& panel) {
    for (const auto& [key, path] : parse_form_urlencoded(link.query().value_or(""))) {
        if (key != "ir") continue;
        if (path.empty() || path[0] != '/' || path.starts_with("//") || path.find('\\') != std::string::npos)
            return panel;
        auto url = Url::parse("https://" + std::string(service_host) + path);
        if (url && url->has_host() && url->hostname() == service_host) return *url;
        return panel;
    }
    return panel;
}

}  // namespace qv::deep_link
