// When a page cannot be shown: the program's failure page standing in for the
// address wanted, reloading it, and a page process that dies.
#include "shell/web_window.hpp"

#include <utility>

#include "core/event_words.hpp"
#include "core/shell_origins.hpp"
#include "shell/platform.hpp"

namespace qv::shell {
namespace {

// What is wrong with a certificate, as the log says it.
std::string certificate_problems(GTlsCertificateFlags errors) {
    static constexpr std::pair<GTlsCertificateFlags, const char*> words[] = {
        {G_TLS_CERTIFICATE_UNKNOWN_CA, "emitido por autoridade desconhecida"},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, "feito para outro nome"},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, "ainda não válido"},
        {G_TLS_CERTIFICATE_EXPIRED, "vencido"},
        {G_TLS_CERTIFICATE_REVOKED, "revogado"},
        {G_TLS_CERTIFICATE_INSECURE, "com algoritmo inseguro"},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, "com erro"},
    };
    std::string out;
    for (const auto& [flag, text] : words) {
        if (!(errors & flag)) continue;
        if (!out.empty()) out += ", ";
        out += text;
    }
    return out;
}

}  // namespace

bool WebWindow::may_stand_in_for(const Url& address) const {
    const std::string_view scheme = address.scheme();
    if (scheme != "http" && scheme != "https") return false;
    trust::Request request;
    request.address = address;
    request.source = trust::Source::program;
    request.target = trust::Target::top;
    return decide(request) == trust::Answer::allow;
}

std::string WebWindow::wanted_address() const {
    const auto shown = Url::parse(committed_uri_);
    if (shown && is_failure_page(*shown) && standing_in_for_) return standing_in_for_->href();
    return committed_uri_;
}

void WebWindow::reload(bool bypass_cache) {
    // On the program's failure page a reload is another attempt at the wanted page:
    // a web page of the service or of this machine, and nothing else.
    const auto shown = Url::parse(committed_uri_);
    if (shown && is_failure_page(*shown)) {
        if (standing_in_for_ && may_stand_in_for(*standing_in_for_)) load(standing_in_for_->href());
        return;
    }
    if (bypass_cache) {
        webkit_web_view_reload_bypass_cache(view_);
    } else {
        webkit_web_view_reload(view_);
    }
}

bool WebWindow::on_certificate_failed(const char* failing_uri, GTlsCertificate*, GTlsCertificateFlags errors) {
    // The session never accepts a certificate it cannot verify; this only says so.
    const std::string uri = failing_uri ? failing_uri : "";
    app_.record_event(event_words::load_kind,
                      event_words::load_failed(load_failure::Reason::certificate, uri, certificate_problems(errors)));
    show_failure(load_failure::Reason::certificate, uri);
    return true;
}

bool WebWindow::on_load_failed(WebKitLoadEvent, const char* failing_uri, GError* error) {
    const std::string uri = failing_uri ? failing_uri : "";
    const auto reason = load_failure::classify(error ? g_quark_to_string(error->domain) : "", error ? error->code : 0,
                                               platform::network_available());
    switch (reason) {
        case load_failure::Reason::none:
            return TRUE;
        case load_failure::Reason::blocked: {
            // A top-level load the content rules stopped before its request: decided
            // again as the top document's, by whoever asked for it.
            auto request = request_for(uri.c_str(), trust::Kind::navigation, trust::Target::top);
            if (!request) return TRUE;
            request->source = sources_.recall(uri).value_or(trust::Source::unknown);
            const trust::Answer answer = decide(*request);
            if (answer == trust::Answer::open_outside) platform::open_url(request->address.href());
            if (answer == trust::Answer::refuse)
                app_.record_event(event_words::trust_kind, event_words::refused(*request));
            return TRUE;
        }
        default:
            break;
    }
    app_.record_event(event_words::load_kind, event_words::load_failed(reason, uri, error ? error->message : ""));
    const auto address = Url::parse(uri);
    // The program's own pages do not fail for the network; nothing to stand in for.
    if (!address || address->scheme() == asset_scheme) return FALSE;
    show_failure(reason, uri);
    return TRUE;
}

void WebWindow::show_failure(load_failure::Reason reason, const std::string& wanted) {
    failed_attempts_ = wanted == failed_uri_ ? failed_attempts_ + 1 : 1;
    failed_uri_ = wanted;
    standing_in_for_ = Url::parse(wanted);
    load(load_failure::page_address(reason, wanted, failed_attempts_));
}

void WebWindow::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !view_) return;
    const auto now = std::chrono::steady_clock::now();
    const bool again = last_crash_ && now - *last_crash_ < load_failure::crash_window;
    last_crash_ = now;
    app_.record_event(event_words::process_kind,
                      event_words::process_ended(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                     ? event_words::ProcessEnd::memory
                                                     : event_words::ProcessEnd::crashed,
                                                 again));
    // Once is an accident: the page comes back at once. Twice in a row, the user
    // decides when to try again instead of watching it loop.
    if (again) {
        show_failure(load_failure::Reason::page_crashed, wanted_address());
    } else {
        // The engine loads the page again in a new process as a load of its own, not as
        // a reload from the history: it is the program's.
        sources_.program_loads(committed_uri_);
        reload(false);
    }
}

}  // namespace qv::shell
