#pragma once
// The Rede section: the steps toward the panel — the route (direct or through a proxy),
// the name, the connection, the secure connection and the panel's answer — each as a
// check, timed, with its failure worded as the user reads it and what to do about it.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/diagnostic_report.hpp"

namespace qv::diagnostics {

enum class Step { route, name, connection, tls, answer };

enum class Failure {
    none,
    no_network,             // the computer has no network at all
    not_found,              // the name does not exist
    refused,                // the other side refused the connection
    unreachable,            // no way through the network to it
    timed_out,              // nothing came back in the step's time
    reset,                  // the connection was closed midway
    proxy_not_answering,    // the proxy could not be reached
    proxy_login,            // the proxy asks for a user and password
    certificate_untrusted,  // signed by no authority the computer trusts
    certificate_dates,      // expired or not valid yet: often the computer's date
    certificate_name,       // made out to another name
    other,                  // `error` says what
};

// What the shell found at one step.
struct NetworkStep {
    Step step = Step::route;
    Failure failure = Failure::none;
    std::string host{};   // the panel's host
    std::string proxy{};  // "host:porta" of the proxy on the way; empty: direct
    std::chrono::milliseconds elapsed{0};
    int status = 0;             // answer: the HTTP status (outside 200–399 is a problem)
    std::string issuer{};       // tls: who issued the certificate
    std::string valid_until{};  // tls: its last day, as the shell writes it ("2026-05-01")
    std::string error{};        // the system's own error text, for the details
};

// The step as a check: "Rede · conexão com quorvane.com.br: ok — 41 ms", "… problema —
// quorvane.com.br recusou a conexão". Through a proxy the name and connection steps are
// the proxy's ("conexão com o proxy 127.0.0.1:3128").
Check network_check(const NetworkStep& step);

// One try at the panel's address, as the shell timed it: the route, then one request
// whose steps the network library times from the request's start.
struct Probe {
    std::string host{};
    std::string proxy{};  // "host:porta"; empty: direct
    // Whether the system says there is a network at all.
    bool network_available = true;
    std::chrono::milliseconds route_elapsed{0};
    // When each of the name, connection, tls and answer steps ended, from the request's
    // start; nothing for a step that did not end.
    std::array<std::optional<std::chrono::milliseconds>, 4> ended{};
    std::chrono::milliseconds total{0};  // when the request ended
    std::optional<Step> failed_at{};     // nothing: every step went through
    Failure failure = Failure::none;
    std::chrono::milliseconds step_limit{5000};  // what a step that timed out waited
    int status = 0;
    std::string issuer{};
    std::string valid_until{};
    std::string error{};
};

// The steps the probe went through, in order, up to the one it stopped at; the steps
// after that were never tried and are left out. A name or connection that failed
// while the system says there is no network at all is told as that.
std::vector<NetworkStep> network_steps(const Probe& probe);

}  // namespace qv::diagnostics
