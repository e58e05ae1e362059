#pragma once
// The Rede section: the steps toward the panel — the route (direct or through a proxy),
// the name, the connection, the secure connection and the panel's answer — each as a
// check, timed, with its failure worded as the user reads it and what to do about it.

#include <chrono>
#include <string>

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

}  // namespace qv::diagnostics
