/*
 * Binds the general trust and navigation rules to this build's service host, read from the
 * settings at each call, so callers never pass a host themselves.
 */
#include "window/navigation.hpp"

#include "config/build_config.hpp"
#include "core/navigation_rule.hpp"

namespace qv::window {
namespace {
std::string_view service_host() { return config::service_settings().service_host; }
}  // namespace

trust::Answer decide(const trust::Request& request) { return trust::decide(request, service_host()); }

trust::Source page_source(const Url& address) { return trust::page_source(address, service_host()); }

std::string top_level_block_rules() { return navigation::top_level_block_rules(service_host()); }

}  // namespace qv::window
