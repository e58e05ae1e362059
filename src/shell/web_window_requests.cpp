// What the window's pages ask to load or open: navigations, new windows (pop-ups) and
// responses, each put to the trust decision with the facts gathered for it.
#include "shell/web_window.hpp"

#include <algorithm>

#include "core/event_words.hpp"
#include "shell/platform.hpp"

namespace qv::shell {

trust::Answer WebWindow::decide(const trust::Request& request) const {
    return options_.decide ? options_.decide(request) : trust::Answer::refuse;
}

GtkWidget* WebWindow::on_create(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri ? uri : "";
    if (auto it = std::find(approved_popups_.begin(), approved_popups_.end(), address); it != approved_popups_.end()) {
        approved_popups_.erase(it);
        WebWindow* popup = app_.open_popup(*this, true);
        return popup ? GTK_WIDGET(popup->view_) : nullptr;
    }
    auto gathered = sources_.gather(action, trust::Kind::new_window, committed_uri_,
                                    view_ ? webkit_web_view_get_uri(view_) : nullptr);
    if (!gathered) return nullptr;
    // Only what the service's page itself might open gets a window made for it, which
    // waits for the decision; anything else is decided as it is (the browser, or nothing).
    trust::Request could = gathered->request;
    could.source = trust::Source::service_page;
    if (awaiting_opener_ || decide(could) != trust::Answer::allow) {
        judge(action, trust::Kind::new_window, {});
        return nullptr;
    }
    WebWindow* popup = app_.open_popup(*this, false);
    if (!popup) return nullptr;
    auto verdict = [opener = self_.weak(), popup = popup->self_.weak()](const GatheredRequest& g) {
        WebWindow* w = opener.get();
        const trust::Answer answer = w ? w->decide(g.request) : trust::Answer::refuse;
        if (answer == trust::Answer::open_outside) platform::open_url(g.request.address.href());
        if (w && answer == trust::Answer::refuse) w->record_refusal(g.request);
        if (WebWindow* p = popup.get()) p->approve(answer);
    };
    if (needs_page(*gathered)) {
        RequestSources::ask_page(view_, std::move(*gathered), verdict);
    } else {
        // Not before the engine has the new view: the decision may close it.
        run_when_idle([g = std::move(*gathered), verdict] { verdict(g); }, G_PRIORITY_DEFAULT);
    }
    return GTK_WIDGET(popup->view_);
}

void WebWindow::approve(trust::Answer answer) {
    if (!awaiting_opener_) return;
    awaiting_opener_ = false;
    auto held = std::exchange(held_, {});
    if (answer != trust::Answer::allow) {
        for (auto& d : held) webkit_policy_decision_ignore(d.get());
        close();
        return;
    }
    for (auto& d : held) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d.get()));
        judge(action, trust::Kind::navigation, d);
    }
    if (ready_to_show_) show_popup();
}

void WebWindow::show_popup() {
    if (!window_ || !view_) return;
    // The size the page asked for, if any.
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view_), &geometry);
    if (geometry.width > 0 && geometry.height > 0) {
        options_.width = geometry.width;
        options_.height = geometry.height;
        gtk_window_set_default_size(window_, geometry.width, geometry.height);
    }
    gtk_window_present(window_);
}

void WebWindow::judge(WebKitNavigationAction* action, trust::Kind kind, GObjectPtr<WebKitPolicyDecision> decision) {
    if (awaiting_opener_) {
        // Nothing loads in a pop-up before its opener's decision on it.
        if (decision && kind == trust::Kind::navigation)
            held_.push_back(std::move(decision));
        else if (decision)
            webkit_policy_decision_ignore(decision.get());
        return;
    }
    auto gathered = sources_.gather(action, kind, committed_uri_, view_ ? webkit_web_view_get_uri(view_) : nullptr);
    if (!gathered) {
        if (decision) webkit_policy_decision_ignore(decision.get());
        return;
    }
    if (!needs_page(*gathered)) return carry_out(*gathered, decision.get());
    RequestSources::ask_page(view_, std::move(*gathered), [self = self_.weak(), decision](GatheredRequest g) {
        if (WebWindow* w = self.get()) {
            w->carry_out(g, decision.get());
        } else if (decision) {
            webkit_policy_decision_ignore(decision.get());
        }
    });
}

bool WebWindow::needs_page(const GatheredRequest& g) const {
    if (g.settled) return false;
    // A click, and a link followed (which alone vouches for a download), the page tells.
    if (g.request.user_gesture || g.link) return true;
    // A page's own data may turn into a download, which only the page's own may start.
    const std::string_view scheme = g.request.address.scheme();
    if (scheme == "data" || scheme == "blob") return true;
    // Otherwise only where who asked would change the answer, here or should it turn
    // out to be the top document's load.
    trust::Request as_service = g.request, as_unknown = g.request;
    as_service.source = trust::Source::service_page;
    as_unknown.source = trust::Source::unknown;
    if (decide(as_service) != decide(as_unknown)) return true;
    as_service.target = as_unknown.target = trust::Target::top;
    return decide(as_service) != decide(as_unknown);
}

bool WebWindow::waits_for_rules(const GatheredRequest& g) const {
    // The rules stop web addresses alone.
    const std::string_view scheme = g.request.address.scheme();
    if (rules_ != Rules::compiling || g.request.kind != trust::Kind::navigation ||
        g.request.target == trust::Target::frame || (scheme != "http" && scheme != "https"))
        return false;
    trust::Request at_top = g.request;
    at_top.target = trust::Target::top;
    return decide(at_top) != trust::Answer::allow;
}

void WebWindow::carry_out(const GatheredRequest& g, WebKitPolicyDecision* decision) {
    switch (decide(g.request)) {
        case trust::Answer::allow: {
            if (g.request.kind == trust::Kind::new_window) {
                // The engine now asks for the window itself ("create"), which then opens it.
                if (!decision) return;
                approved_popups_.push_back(g.uri);
                if (approved_popups_.size() > 8) approved_popups_.erase(approved_popups_.begin());
                webkit_policy_decision_use(decision);
                return;
            }
            sources_.remember(g.uri, g.request.source);
            if (g.witnessed) sources_.vouch_for_download(g.uri, g.request.source);
            if (!decision) return;
            navigation_allowed_us_ = g_get_monotonic_time();
            if (waits_for_rules(g)) {
                // Without the rules a top-level load of it would not be stopped before
                // its request: it waits for them.
                waiting_for_rules_.push_back(
                    [d = GObjectPtr<WebKitPolicyDecision>::share(decision), self = self_.weak()] {
                        if (self.get())
                            webkit_policy_decision_use(d.get());
                        else
                            webkit_policy_decision_ignore(d.get());
                    });
                return;
            }
            webkit_policy_decision_use(decision);
            return;
        }
        case trust::Answer::open_outside:
            platform::open_url(g.request.address.href());
            break;
        case trust::Answer::refuse:
            record_refusal(g.request);
            break;
    }
    if (decision) webkit_policy_decision_ignore(decision);
}

void WebWindow::record_refusal(const trust::Request& request) {
    app_.record_event(event_words::trust_kind, event_words::refused(request));
}

void WebWindow::on_rules_settled() {
    // Failed rules leave the top document to the response check alone: a top-level
    // load of another site is then refused once its answer arrives, not before.
    for (auto& waiting : std::exchange(waiting_for_rules_, {})) waiting();
}

bool WebWindow::on_response(WebKitResponsePolicyDecision* decision) {
    // Frames keep the engine's own handling; a download they turn into is decided when
    // it starts (and refused unless a link the top document followed led to it).
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    auto request = request_for(uri, trust::Kind::navigation, trust::Target::top);
    if (request) request->source = sources_.recall(uri).value_or(trust::Source::unknown);
    const trust::Answer answer = request ? decide(*request) : trust::Answer::refuse;
    if (answer == trust::Answer::allow) {
        // Should the engine save it rather than show it, the top document asked for it.
        sources_.vouch_for_download(uri, request->source, sources_.top_level_crossed_plain_http());
        return FALSE;
    }
    if (answer == trust::Answer::open_outside) platform::open_url(request->address.href());
    if (request && answer == trust::Answer::refuse) record_refusal(*request);
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

}  // namespace qv::shell
