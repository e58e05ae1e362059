#include "shell/login_dialog.hpp"

#include <algorithm>
#include <utility>

#include "core/login_prompt.hpp"
#include "shell/dialog_window.hpp"

namespace qv::shell {
namespace {

// Who asks (server or proxy, scheme, host and port) and for which area.
std::string space_of(WebKitAuthenticationRequest* request) {
    const UnrefPtr<WebKitSecurityOrigin, webkit_security_origin_unref> origin(
        webkit_authentication_request_get_security_origin(request));
    const GCharPtr where(origin ? webkit_security_origin_to_string(origin.get()) : nullptr);
    const char* realm = webkit_authentication_request_get_realm(request);
    return std::string(webkit_authentication_request_is_for_proxy(request) ? "proxy " : "server ") +
           (where ? where.get() : "") + " " + (realm ? realm : "");
}

GtkWidget* text_label(const std::string& text) {
    // Plain text: gtk_label_new never reads markup.
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 44);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return label;
}

GtkWidget* field_label(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 1);
    return label;
}

}  // namespace

LoginDialog::LoginDialog(GtkWindow* dialog, WebKitAuthenticationRequest* request)
    : dialog_(dialog), space_(space_of(request)) {
    requests_.push_back(GObjectPtr<WebKitAuthenticationRequest>::share(request));
}

WeakRef<LoginDialog> LoginDialog::ask(GtkWindow* parent, WebKitAuthenticationRequest* request) {
    GtkWindow* window = new_dialog_window(parent, "Usuário e senha");
    // Lives as long as the dialog.
    auto* dialog = new LoginDialog(window, request);
    connect<&LoginDialog::on_destroyed>(window, "destroy", dialog->self_.weak());
    connect<&LoginDialog::on_cancelled>(request, "cancelled", dialog->self_.weak());
    dialog->build();
    return dialog->self_.weak();
}

bool LoginDialog::join(WebKitAuthenticationRequest* request) {
    if (requests_.empty() || space_of(request) != space_) return false;
    requests_.push_back(GObjectPtr<WebKitAuthenticationRequest>::share(request));
    connect<&LoginDialog::on_cancelled>(request, "cancelled", self_.weak());
    return true;
}

void LoginDialog::build() {
    WebKitAuthenticationRequest* request = requests_.front().get();
    login_prompt::Challenge challenge;
    const char* host = webkit_authentication_request_get_host(request);
    challenge.host = host ? host : "";
    challenge.port = webkit_authentication_request_get_port(request);
    challenge.proxy = webkit_authentication_request_is_for_proxy(request);
    challenge.retry = webkit_authentication_request_is_retry(request);
    const char* realm = webkit_authentication_request_get_realm(request);
    const std::string area = login_prompt::area(realm ? realm : "");

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_top(box, 24);
    gtk_widget_set_margin_bottom(box, 18);
    gtk_widget_set_margin_start(box, 24);
    gtk_widget_set_margin_end(box, 24);
    gtk_box_append(GTK_BOX(box), text_label(login_prompt::question(challenge)));
    if (!area.empty()) gtk_box_append(GTK_BOX(box), text_label(area));

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_widget_set_margin_top(grid, 6);
    user_ = gtk_entry_new();
    gtk_entry_set_activates_default(GTK_ENTRY(user_), TRUE);
    gtk_widget_set_hexpand(user_, TRUE);
    password_ = gtk_password_entry_new();
    g_object_set(password_, "activates-default", TRUE, nullptr);
    gtk_widget_set_hexpand(password_, TRUE);
    gtk_accessible_update_property(GTK_ACCESSIBLE(user_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Usuário", -1);
    gtk_accessible_update_property(GTK_ACCESSIBLE(password_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Senha", -1);
    gtk_grid_attach(GTK_GRID(grid), field_label("Usuário"), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), user_, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), field_label("Senha"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), password_, 1, 1, 1, 1);
    gtk_box_append(GTK_BOX(box), grid);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    gtk_widget_set_margin_top(buttons, 6);
    GtkWidget* cancel = gtk_button_new_with_label("Cancelar");
    GtkWidget* enter = gtk_button_new_with_label("Entrar");
    gtk_widget_add_css_class(enter, "suggested-action");
    // Cancelling is closing: the request is cancelled as the dialog goes.
    connect(cancel, "clicked", [dialog = dialog_] { gtk_window_destroy(dialog); });
    connect(enter, "clicked", [self = self_.weak()] {
        if (LoginDialog* d = self.get()) d->enter();
    });
    gtk_box_append(GTK_BOX(buttons), cancel);
    gtk_box_append(GTK_BOX(buttons), enter);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(dialog_, box);

    // Enter in either field logs in.
    gtk_window_set_default_widget(dialog_, enter);
    gtk_window_set_focus(dialog_, user_);
    gtk_window_present(dialog_);
}

void LoginDialog::enter() {
    const char* user = gtk_editable_get_text(GTK_EDITABLE(user_));
    const char* password = gtk_editable_get_text(GTK_EDITABLE(password_));
    WebKitCredential* credential =
        webkit_credential_new(user ? user : "", password ? password : "", WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    answer(credential);
    webkit_credential_free(credential);
    gtk_window_destroy(dialog_);
}

void LoginDialog::on_cancelled(WebKitAuthenticationRequest* request) {
    // The engine gave up on a request (its page went away, its load stopped): nothing
    // is asked for it any more, and once none is left the dialog goes. None held: the
    // dialog has answered already (cancelling emits this too).
    if (requests_.empty()) return;
    std::erase_if(requests_, [request](const auto& held) { return held.get() == request; });
    if (requests_.empty()) gtk_window_destroy(dialog_);
}

void LoginDialog::on_destroyed() {
    // Closed without "Entrar" (Cancelar, Escape, its parent gone): every request held
    // goes on without a login, never left waiting.
    answer(nullptr);
    delete this;
}

void LoginDialog::answer(WebKitCredential* credential) {
    // Taken out first: answering may bring a request's "cancelled" here again.
    const auto held = std::exchange(requests_, {});
    for (const auto& request : held) {
        // Without a login the load goes on and shows the server's refusal; cancelling
        // would leave an empty page.
        webkit_authentication_request_authenticate(request.get(), credential);
    }
}

}  // namespace qv::shell
