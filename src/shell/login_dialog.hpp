#pragma once
// The program's own login dialog, for a server's or the network's proxy's request for a
// user name and password that the window's decision lets through. It names who asks in
// its own words; what the server says (its realm) is shown as plain text only.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "shell/callbacks.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {

class LoginDialog {
public:
    // Asks over `parent` (modal); the request is answered exactly once: "Entrar" with
    // the user name and password for this session; "Cancelar", Escape or closing let
    // it go on without them (the page shows the server's refusal). The dialog goes once answered, with its parent, or
    // when the engine gives up on the request; the reference empties then.
    static WeakRef<LoginDialog> ask(GtkWindow* parent, WebKitAuthenticationRequest* request);

    // Another request for the same server (or proxy) and area while the dialog is open
    // gets the same answer, instead of a second dialog; false for any other request.
    bool join(WebKitAuthenticationRequest* request);

    LoginDialog(const LoginDialog&) = delete;
    LoginDialog& operator=(const LoginDialog&) = delete;

private:
    LoginDialog(GtkWindow* dialog, WebKitAuthenticationRequest* request);
    ~LoginDialog() = default;
    void build();
    void enter();
    void on_cancelled(WebKitAuthenticationRequest* request);
    void on_destroyed();
    // Answers every request held: with a credential, or without a login when null.
    void answer(WebKitCredential* credential);

    GtkWindow* dialog_;
    GtkWidget* user_ = nullptr;
    GtkWidget* password_ = nullptr;
    std::string space_;  // who asks and for which area, to recognise the same request
    std::vector<GObjectPtr<WebKitAuthenticationRequest>> requests_;  // held until answered
    SelfRef<LoginDialog> self_{this};
};

}  // namespace qv::shell
