// Logins a server or the network's proxy asks for (HTTP authentication): the window's
// decision first, so that a site in a frame never gets to ask for a password, then the
// program's own dialog.
#include "shell/web_window.hpp"

#include "shell/login_dialog.hpp"

namespace qv::shell {
namespace {

// The protection space as an address, "scheme://host:port/": its scheme is https only
// where the server side is.
std::optional<Url> space_address(WebKitAuthenticationRequest* request) {
    // The origin's texts live as long as the origin: everything is read while it is held.
    const UnrefPtr<WebKitSecurityOrigin, webkit_security_origin_unref> origin(
        webkit_authentication_request_get_security_origin(request));
    if (!origin) return std::nullopt;
    const char* scheme = webkit_security_origin_get_protocol(origin.get());
    const char* host = webkit_security_origin_get_host(origin.get());
    if (!scheme || !host || !*host) return std::nullopt;
    const std::string h = host;
    std::string text = std::string(scheme) + "://";
    text += h.find(':') != std::string::npos && !h.starts_with('[') ? "[" + h + "]" : h;
    if (const guint16 port = webkit_security_origin_get_port(origin.get())) text += ":" + std::to_string(port);
    text += "/";
    return Url::parse(text);
}

}  // namespace

bool WebWindow::on_authenticate(WebKitAuthenticationRequest* request) {
    // Every request is answered here: the engine's own dialog would show words the
    // asking site chose.
    switch (webkit_authentication_request_get_scheme(request)) {
        case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
        case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
        case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
            break;
        case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
            // The program has no certificate to give: the load goes on without one.
            webkit_authentication_request_authenticate(request, nullptr);
            return true;
        default:
            // A certificate's PIN, a server's certificate to accept: never asked for.
            webkit_authentication_request_cancel(request);
            return true;
    }
    trust::Request asked;
    asked.kind = trust::Kind::login;
    asked.proxy = webkit_authentication_request_is_for_proxy(request);
    const auto address = space_address(request);
    if (address) asked.address = *address;
    // Refused, the load goes on without a login: the frame or page shows the server's
    // refusal, as it would had nobody been asked.
    if (!address || !window_ || decide(asked) != trust::Answer::allow) {
        if (address && window_) record_refusal(asked);
        webkit_authentication_request_authenticate(request, nullptr);
        return true;
    }
    // One dialog at a time: the same login asked again meanwhile shares its answer.
    if (LoginDialog* open = login_.get()) {
        if (!open->join(request)) webkit_authentication_request_authenticate(request, nullptr);
        return true;
    }
    login_ = LoginDialog::ask(window_, request);
    return true;
}

}  // namespace qv::shell
