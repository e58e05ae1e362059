#include "core/trust_rule.hpp"

#include <array>

#include "core/navigation_rule.hpp"
#include "core/request_source.hpp"
#include "core/shell_origins.hpp"

namespace qv::trust {
namespace {

bool is_web(const Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

bool is_internal(const Url& url) {
    const std::string host = url.hostname();
    return is_web(url) && url.has_host() && (host == "localhost" || host == "127.0.0.1");
}

// Schemes that render in the window (or are refused by the engine) and never go to
// the system's opener.
bool is_local(std::string_view scheme) {
    constexpr std::array<std::string_view, 4> local = {"data", "blob", "about", "file"};
    for (auto s : local) {
        if (scheme == s) return true;
    }
    return false;
}

// Script addresses run in the page that follows them; handed to another program they
// would run there.
bool is_script(std::string_view scheme) { return scheme == "javascript" || scheme == "vbscript"; }

bool trusted(Source source) { return source == Source::program || source == Source::service_page; }

Answer navigation(const Request& r, std::string_view service_host) {
    const Url& url = r.address;
    const std::string_view scheme = url.scheme();
    if (scheme == asset_scheme) return r.source == Source::program && !r.redirect ? Answer::allow : Answer::refuse;
    if (is_script(scheme)) return Answer::refuse;
    if (scheme == "about") {
        // An about: document is its maker's: as the top document it would be a foreign
        // page in the window, and the engine offers nothing that keeps it out there.
        if (r.target == Target::top) return Answer::refuse;
        // A frame's own srcdoc; the engine never loads one as the top document.
        if (url.pathname() == "srcdoc") return Answer::allow;
        // A new frame keeps its first empty document when this is refused.
        return trusted(r.source) || r.target == Target::frame ? Answer::allow : Answer::refuse;
    }
    if (is_local(scheme)) {
        // Rendered where it was asked for; a foreign document never becomes the top one.
        if (r.target != Target::top) return Answer::allow;
        return trusted(r.source) ? Answer::allow : Answer::refuse;
    }
    if (!is_web(url)) {
        // Mail, telephone and other applications. A server's redirect is no one's click.
        return trusted(r.source) && !r.redirect ? Answer::open_outside : Answer::refuse;
    }
    // Inside the service's https page, a plain-http address cannot load in a frame (the
    // engine blocks it as mixed content): asked for by anything but the page itself it
    // could only be for the top document, and its request would cross the network in
    // the clear, cookies and all.
    if (plain_http(url) && !trusted(r.source) && r.source != Source::foreign_page) return Answer::refuse;
    if (navigation::stays_in_window(url, service_host)) {
        // A foreign top page moves only itself: the service's page is not there to lose.
        // Nothing that cannot be accounted for replaces the service's page, not even with
        // a page of the service: a frame would choose what the panel shows (or show a
        // plain-http page in its place).
        return r.target != Target::top || trusted(r.source) || r.source == Source::foreign_page ? Answer::allow
                                                                                                : Answer::refuse;
    }
    if (belongs_to_service(url, service_host)) {
        // Marked abrir_fora=1: the service sends it to the browser, wherever it was to load.
        return trusted(r.source) ? Answer::open_outside : Answer::refuse;
    }
    // Another site: frames keep it; the top document goes to the browser instead.
    if (r.target != Target::top) return Answer::allow;
    return trusted(r.source) ? Answer::open_outside : Answer::refuse;
}

Answer new_window(const Request& r, std::string_view service_host) {
    // Web addresses the page asked for with the user's click: the service's own https
    // pages open in a window of the program (they keep the login there), anything else
    // goes to the browser; nothing else opens.
    const Url& url = r.address;
    if (!trusted(r.source) || !r.user_gesture || !is_web(url) || !url.has_host() || is_internal(url))
        return Answer::refuse;
    if (url.scheme() == "https" && navigation::stays_in_window(url, service_host) &&
        belongs_to_service(url, service_host))
        return Answer::allow;
    return Answer::open_outside;
}

// The service's files, this machine's, and the page's own data; never bytes that
// crossed a network in the clear.
bool downloadable(const Url& url, std::string_view service_host) {
    const std::string_view scheme = url.scheme();
    if (scheme == "data" || scheme == asset_scheme) return true;
    if (scheme == "blob") {
        // A blob's address carries the origin that made it.
        const auto inner = Url::parse(url.pathname());
        return inner && is_web(*inner) && downloadable(*inner, service_host);
    }
    return is_web(url) && !plain_http(url) && (is_internal(url) || belongs_to_service(url, service_host));
}

}  // namespace

Answer decide(const Request& r, std::string_view service_host) {
    if (r.address.href().size() > max_address_bytes) return Answer::refuse;
    switch (r.kind) {
        case Kind::navigation:
            return navigation(r, service_host);
        case Kind::new_window:
            return new_window(r, service_host);
        case Kind::download:
            return trusted(r.source) && !r.plain_http_hop && downloadable(r.address, service_host) ? Answer::allow
                                                                                                   : Answer::refuse;
        case Kind::permission:
            // The service's page may show notifications; nothing else holds a permission:
            // the window has nothing to ask the user with.
            return r.permission == Permission::notifications && r.source == Source::service_page &&
                           page_source(r.address, service_host) == Source::service_page
                       ? Answer::allow
                       : Answer::refuse;
        case Kind::login:
            // The user types a password only for the service, over https, or for the
            // office's proxy (which the dialog names as such); a site in a frame never
            // gets to ask.
            if (r.proxy) return Answer::allow;
            return r.address.scheme() == "https" && belongs_to_service(r.address, service_host) ? Answer::allow
                                                                                                : Answer::refuse;
    }
    return Answer::refuse;
}

Source page_source(const Url& address, std::string_view service_host) {
    if (address.scheme() == asset_scheme) return Source::program;
    if (address.scheme() == "https" && belongs_to_service(address, service_host)) return Source::service_page;
    return Source::foreign_page;
}

}  // namespace qv::trust
