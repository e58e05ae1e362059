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
    box_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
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

    gtk_widget_set_can_target(revealer_, TRUE);
    gtk_widget_set_visible(revealer_, TRUE);
    gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), TRUE);
    stop_timer();
    if (!visible) return;
    timer_ = start_timer(*visible, [self = self_.weak()] {
        if (Notice* notice = self.get()) {
            notice->timer_ = 0;
            notice->hide();
        }
    });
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
