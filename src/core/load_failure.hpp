#pragma once
// What the window shows when a page cannot be shown: the program's own page, which
// says in plain words what happened and goes back to the wanted address by itself.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/url.hpp"

namespace qv::load_failure {

enum class Reason {
    none,          // not a failure the user needs to see (cancelled, replaced, a download)
    blocked,       // stopped before any request because it must open outside the window
    offline,       // no network
    not_found,     // the name of the host could not be resolved
    no_answer,     // refused, reset, timed out
    certificate,   // the service's certificate could not be verified
    page_crashed,  // the page's process ended twice in a short time
    other,
};

// Where the program's own origin serves that page.
inline constexpr std::string_view page_path = "/falha.html";

// The reason for a failed top-level load, from the error the engine reports (its
// GLib error domain and code) and whether the system says there is a network.
Reason classify(std::string_view domain, int code, bool network_available);

// The program's page for a reason, with the address that was wanted and how many
// attempts in a row have failed (the page waits longer after each).
std::string page_address(Reason reason, std::string_view wanted, unsigned attempt);

// A page process that ends this soon after the last one is not reloaded again: the
// window shows the program's page instead of looping.
inline constexpr std::chrono::seconds crash_window{30};

}  // namespace qv::load_failure
