/*
 * Turns the engine's error domain and code into a Reason, and builds the address of the program's
 * own page for it. classify() first judges the error by itself through classify_online(), then
 * lets a missing network override the vaguer results. page_address() puts a fixed key, the wanted
 * address and the attempt number in the query. Nothing is kept between calls, so the caller counts
 * the attempts.
 */
#include "core/load_failure.hpp"

#include "core/shell_origins.hpp"
#include "core/url_percent.hpp"

namespace qv::load_failure {
namespace {

// GLib's and the engine's error codes, as the engine reports failed loads.
namespace io {
constexpr int cancelled = 19, timed_out = 24, host_not_found = 28, host_unreachable = 37, network_unreachable = 38,
              connection_refused = 39, proxy_failed = 40, proxy_not_allowed = 43, connection_closed = 44,
              not_connected = 45;
}
namespace resolver {
constexpr int not_found = 0, temporary_failure = 1;
}
namespace webkit {
constexpr int policy_blocked_by_content_rules = 104;
constexpr int network_transport = 300, network_cancelled = 302, network_failed = 399;
constexpr int media_will_handle = 204;
}  // namespace webkit

// A code has meaning only within its domain, so the domain is matched first; an unlisted domain
// gives other.
Reason classify_online(std::string_view domain, int code) {
    if (domain == "g-io-error-quark") {
        switch (code) {
            case io::cancelled:
                return Reason::none;
            case io::network_unreachable:
                return Reason::offline;
            case io::host_not_found:
                return Reason::not_found;
            case io::timed_out:
            case io::host_unreachable:
            case io::connection_refused:
            case io::connection_closed:
            case io::not_connected:
                return Reason::no_answer;
            default:
                // Takes in 40 to 43, both ends included, so the proxy codes between the two named
                // ones count as well.
                if (code >= io::proxy_failed && code <= io::proxy_not_allowed) return Reason::no_answer;
                return Reason::other;
        }
    }
    if (domain == "g-resolver-error-quark") {
        if (code == resolver::not_found) return Reason::not_found;
        // The resolver itself could not be reached: as good as no connection.
        if (code == resolver::temporary_failure) return Reason::offline;
        return Reason::other;
    }
    // Any code of this domain counts, not only those about the certificate itself.
    if (domain == "g-tls-error-quark") return Reason::certificate;
    if (domain == "WebKitNetworkError") {
        if (code == webkit::network_cancelled) return Reason::none;
        if (code == webkit::network_transport || code == webkit::network_failed) return Reason::no_answer;
        return Reason::other;
    }
    if (domain == "WebKitPolicyError") {
        if (code == webkit::policy_blocked_by_content_rules) return Reason::blocked;
        // Cancelled by a decision of ours, or turned into a download.
        return Reason::none;
    }
    if (domain == "WebKitMediaError" && code == webkit::media_will_handle) return Reason::none;
    if (domain == "WebKitDownloadError") return Reason::none;
    return Reason::other;
}

std::string_view key(Reason reason) {
    switch (reason) {
        case Reason::offline:
            return "sem-internet";
        case Reason::not_found:
            return "nao-encontrado";
        case Reason::no_answer:
            return "sem-resposta";
        case Reason::certificate:
            return "certificado";
        case Reason::page_crashed:
            return "pagina-parou";
        // The reasons none and blocked have no key of their own and share this one with other.
        default:
            return "outro";
    }
}

}  // namespace

Reason classify(std::string_view domain, int code, bool network_available) {
    const Reason reason = classify_online(domain, code);
    // Only reasons that a missing network could explain are replaced. A refused connection becomes
    // offline, while a cancelled load stays none and is not shown as a failure.
    if (!network_available && (reason == Reason::not_found || reason == Reason::no_answer || reason == Reason::other))
        return Reason::offline;
    return reason;
}

std::string page_address(Reason reason, std::string_view wanted, unsigned attempt) {
    std::string out = std::string(asset_scheme) + "://" + asset_host + std::string(page_path) + "?motivo=";
    out += key(reason);
    out += "&endereco=";
    // Component encoding escapes "&" and "=", so a wanted address with its own query stays one
    // parameter and cannot run into "tentativa".
    url_detail::append_percent_encoded(out, wanted, url_detail::EncodeSet::component);
    out += "&tentativa=" + std::to_string(attempt);
    return out;
}

}  // namespace qv::load_failure
