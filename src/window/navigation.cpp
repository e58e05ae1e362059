#include "window/navigation.hpp"

#include "config/build_config.hpp"
#include "core/navigation_rule.hpp"

namespace qv::window {
namespace {
std::string_view service_host() { return config::service_settings().service_host; }
}  // namespace

shell::NavigationVerdict navigation_decision(const shell::Navigation& n) {
    if (n.new_window) return navigation::judge_new_window(n.url, service_host(), n.user_gesture);
    return navigation::judge(n.url, service_host(), n.user_gesture);
}

bool accepts_download(const Url& url) { return navigation::accepts_download(url, service_host()); }

std::string top_level_block_rules() { return navigation::top_level_block_rules(service_host()); }

}  // namespace qv::window
