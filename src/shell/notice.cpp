#include "shell/notice.hpp"

#include <memory>

namespace qv::shell {
namespace {

// Hidden, it must not take the page's clicks, nor be read out by a screen reader (a
// concealed child is still "visible" to it): once slid away it is hidden whole.
void on_child_revealed(GtkRevealer* revealer, GParamSpec*) {
    if (!gtk_revealer_get_reveal_child(revealer) && !gtk_revealer_get_child_revealed(revealer))
        gtk_widget_set_visible(GTK_WIDGET(revealer), FALSE);
}

}  // namespace

Notice::Notice(GtkOverlay* overlay, Edge edge) {
    revealer_ = gtk_revealer_new();
    gtk_widget_set_halign(revealer_, GTK_ALIGN_CENTER);
    if (edge == Edge::top) {
        gtk_revealer_set_transition_type(GTK_REVEALER(revealer_), GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
        gtk_widget_set_valign(revealer_, GTK_ALIGN_START);
        gtk_widget_set_margin_top(revealer_, 12);
    } else {
        gtk_revealer_set_transition_type(GTK_REVEALER(revealer_), GTK_REVEALER_TRANSITION_TYPE_SLIDE_UP);
        gtk_widget_set_valign(revealer_, GTK_ALIGN_END);
        gtk_widget_set_margin_bottom(revealer_, 18);
    }
    // The role is given at construction only.
    box_ = GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, "orientation",
                                   GTK_ORIENTATION_HORIZONTAL, "spacing", 12, nullptr));
    gtk_widget_add_css_class(box_, "app-notification");
    gtk_widget_add_css_class(box_, "osd");
    gtk_revealer_set_child(GTK_REVEALER(revealer_), box_);
    gtk_overlay_add_overlay(overlay, revealer_);
    gtk_widget_set_can_target(revealer_, FALSE);
    gtk_widget_set_visible(revealer_, FALSE);
    connect<&on_child_revealed>(revealer_, "notify::child-revealed");
}

Notice::~Notice() { stop_timer(); }

void Notice::stop_timer() {
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
}

void Notice::show(const std::string& key, const std::string& message, std::vector<NoticeAction> actions,
                  std::optional<std::chrono::seconds> visible) {
    key_ = key;
    while (GtkWidget* child = gtk_widget_get_first_child(box_)) gtk_box_remove(GTK_BOX(box_), child);

    GtkWidget* label = gtk_label_new(message.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    // As wide as the text wants, up to that: a wrapping label otherwise asks for its
    // narrowest and a short notice breaks after every word.
    gtk_label_set_natural_wrap_mode(GTK_LABEL(label), GTK_NATURAL_WRAP_NONE);
    gtk_widget_set_margin_start(label, 6);
    gtk_box_append(GTK_BOX(box_), label);
    for (auto& action : actions) {
        GtkWidget* button = gtk_button_new_with_label(action.label.c_str());
        connect(button, "clicked", [self = self_.weak(), run = std::move(action.run)] {
            // Hidden first: what the button does may show a notice of its own.
            if (Notice* notice = self.get()) notice->hide();
            if (run) {
                const auto task = run;  // a new notice replaces this button and what it holds
                task();
            }
        });
        gtk_box_append(GTK_BOX(box_), button);
    }
    GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
    gtk_widget_add_css_class(close, "flat");
    gtk_widget_set_tooltip_text(close, "Fechar");
    gtk_accessible_update_property(GTK_ACCESSIBLE(close), GTK_ACCESSIBLE_PROPERTY_LABEL, "Fechar", -1);
    connect<&Notice::hide>(close, "clicked", self_.weak());
    gtk_box_append(GTK_BOX(box_), close);

    // The alert is named by what it says; a screen reader reads that out as it shows
    // (GTK 4.14 and later also announce it outright).
    gtk_accessible_update_property(GTK_ACCESSIBLE(box_), GTK_ACCESSIBLE_PROPERTY_LABEL, message.c_str(), -1);
    gtk_widget_set_can_target(revealer_, TRUE);
    gtk_widget_set_visible(revealer_, TRUE);
    gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), TRUE);
    // The alert itself turning visible is what a screen reader hears (the revealer
    // around it is no alert): shown anew each time, once the toolkit has told that it
    // was hidden, a notice that replaces another is heard too.
    gtk_widget_set_visible(box_, FALSE);
    run_when_idle([self = self_.weak()] {
        if (Notice* notice = self.get()) gtk_widget_set_visible(notice->box_, TRUE);
    });
#if GTK_CHECK_VERSION(4, 14, 0)
    gtk_accessible_announce(GTK_ACCESSIBLE(box_), message.c_str(), GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_MEDIUM);
#endif
    stop_timer();
    if (!visible) return;
    timer_ = start_timer(*visible, [self = self_.weak()] {
        if (Notice* notice = self.get()) {
            notice->timer_ = 0;
            notice->hide();
        }
    });
}

std::vector<GtkWidget*> Notice::controls() const {
    std::vector<GtkWidget*> buttons;
    if (!gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return buttons;
    for (GtkWidget* child = gtk_widget_get_first_child(box_); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_BUTTON(child)) buttons.push_back(child);
    }
    return buttons;
}

void Notice::hide_for(const std::string& key) {
    if (key == key_) hide();
}

void Notice::hide() {
    key_.clear();
    stop_timer();
    gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), FALSE);
    gtk_widget_set_can_target(revealer_, FALSE);
}

}  // namespace qv::shell
