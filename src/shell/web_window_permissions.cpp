// Script dialogs and permission requests of the window's pages (notifications for the
// service's own page; nothing else).
#include "shell/web_window.hpp"

#include "shell/leave_page_dialog.hpp"

namespace qv::shell {
namespace {

// The engine asks the page whether it may be left this soon after a navigation was let
// through (or the page takes longer to answer, and the question is still that one).
constexpr gint64 leave_question_after_navigation_us = 5 * G_USEC_PER_SEC;

}  // namespace

bool WebWindow::on_script_dialog(WebKitScriptDialog* dialog) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    // Neither the user closing nor a navigation: a script's window.close() (any frame's
    // top.close()), which the main window ignores. Nothing to ask the user, and the page
    // stays.
    const bool after_navigation =
        navigation_allowed_us_ && g_get_monotonic_time() - *navigation_allowed_us_ < leave_question_after_navigation_us;
    if (!popup_ && !closing_ && !after_navigation) {
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        return TRUE;
    }
    // The page answered: the user decides now, however long it takes.
    if (close_timer_) g_source_remove(std::exchange(close_timer_, 0));
    webkit_script_dialog_ref(dialog);
    ask_to_leave_page(window_, [self = self_.weak(), dialog](bool leave) {
        webkit_script_dialog_confirm_set_confirmed(dialog, leave);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
        // Staying ends this attempt to close; leaving closes through the view's "close".
        if (WebWindow* w = self.get(); w && !leave) w->closing_ = false;
    });
    return TRUE;
}

trust::Source WebWindow::asked_by(const Url& origin) const {
    // A document of the shown page's own origin can script that page: it counts as it.
    const auto shown = Url::parse(committed_uri_);
    if (!shown || shown->origin() != origin.origin()) return trust::Source::foreign;
    return options_.page_source ? options_.page_source(*shown) : trust::Source::foreign_page;
}

bool WebWindow::permission_granted(WebKitPermissionStateQuery* query) const {
    trust::Request asked;
    asked.kind = trust::Kind::permission;
    asked.user_gesture = true;
    const char* name = webkit_permission_state_query_get_name(query);
    asked.permission =
        name && std::string_view(name) == "notifications" ? trust::Permission::notifications : trust::Permission::other;
    WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
    const GCharPtr text(origin ? webkit_security_origin_to_string(origin) : nullptr);
    const auto address = Url::parse(text ? text.get() : "");
    if (!address) return false;
    asked.address = *address;
    asked.source = asked_by(*address);
    return decide(asked) == trust::Answer::allow;
}

bool WebWindow::on_permission_query(WebKitPermissionStateQuery* query) {
    webkit_permission_state_query_finish(
        query, permission_granted(query) ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
    return true;
}

bool WebWindow::on_permission(WebKitPermissionRequest* request) {
    // Every request gets an answer: one left unanswered gets the engine's default,
    // which grants some kinds.
    auto answer = [](WebKitPermissionRequest* r, bool allow) {
        if (allow)
            webkit_permission_request_allow(r);
        else
            webkit_permission_request_deny(r);
        return true;
    };
    // What the decision refuses goes to the program's log.
    auto decided = [this, &answer](WebKitPermissionRequest* r, const trust::Request& asked) {
        const bool allow = decide(asked) == trust::Answer::allow;
        if (!allow) record_refusal(asked);
        return answer(r, allow);
    };
    trust::Request asked;
    asked.kind = trust::Kind::permission;
    asked.user_gesture = true;
    // The engine does not say which document asks; the asking page is the one shown.
    const auto shown = Url::parse(committed_uri_);
    if (!shown) return answer(request, false);
    asked.address = *shown;
    asked.source = options_.page_source ? options_.page_source(*shown) : trust::Source::foreign_page;
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) || asked.source != trust::Source::service_page)
        return decided(request, asked);
    // The engine asks here only on the user's click (a page that holds the permission
    // learns so without asking): the page tells whether that click was its own or a
    // frame's of another site.
    asked.permission = trust::Permission::notifications;
    RequestSources::ask_page(
        view_, sources_.gather_gesture(std::move(asked)),
        [self = self_.weak(), answer, r = GObjectPtr<WebKitPermissionRequest>::share(request)](GatheredRequest g) {
            WebWindow* w = self.get();
            const bool allow = w && w->decide(g.request) == trust::Answer::allow;
            if (w && !allow) w->record_refusal(g.request);
            answer(r.get(), allow);
        });
    return true;
}

std::optional<Url> WebWindow::notifying_origin() const {
    // The window's start page is its own site's; the decision says whether it may.
    if (!options_.start_url) return std::nullopt;
    auto origin = Url::parse(options_.start_url->origin() + "/");
    if (!origin) return std::nullopt;
    trust::Request asked;
    asked.kind = trust::Kind::permission;
    asked.permission = trust::Permission::notifications;
    asked.user_gesture = true;
    asked.address = *origin;
    asked.source = options_.page_source ? options_.page_source(*origin) : trust::Source::foreign_page;
    if (decide(asked) != trust::Answer::allow) return std::nullopt;
    return origin;
}

}  // namespace qv::shell
