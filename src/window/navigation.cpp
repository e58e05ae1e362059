#include "window/navigation.hpp"

#include "config/build_config.hpp"
#include "core/navigation_rule.hpp"
#include "shell/platform.hpp"

namespace qv::window {

bool navigation_decision(const Url& url) {
    if (navigation::stays_in_window(url, config::service_settings().service_host)) return true;
    platform::open_url_and_wait(url.href());
    return false;
}

}  // namespace qv::window
