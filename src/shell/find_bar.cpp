/*
 * Lays a search bar over the page, passes the typed text to WebKit's find controller and shows
 * where the user stands among the matches. Typing starts a count and a search; the count comes
 * back by signal and is handed to the position, which later steps move along with the engine. The
 * revealer's reveal state is the open flag that opening, closing, stepping and listing the
 * controls all rely on.
 */
#include "shell/find_bar.hpp"

#include <string>

namespace qv::shell {
namespace {

// Wrapping lets a step past the last match go on at the first. Count and search take the same
// options, so the total fits the matches being stepped through.
constexpr guint32 find_options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// An icon has no words for a screen reader: the button is named as its tooltip says.
GtkWidget* icon_button(const char* icon, const char* name) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon);
    gtk_widget_add_css_class(button, "flat");
    gtk_widget_set_tooltip_text(button, name);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
    // A click on the button leaves the keyboard focus in the field, so the user can go on typing.
    gtk_widget_set_focus_on_click(button, FALSE);
    return button;
}

}  // namespace

FindBar::FindBar(GtkOverlay* overlay, WebKitWebView* view)
    : view_(view), finder_(GObjectPtr<WebKitFindController>::share(webkit_web_view_get_find_controller(view))) {
    revealer_ = gtk_revealer_new();
    gtk_revealer_set_transition_type(GTK_REVEALER(revealer_), GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    gtk_widget_set_halign(revealer_, GTK_ALIGN_END);
    gtk_widget_set_valign(revealer_, GTK_ALIGN_START);
    gtk_widget_set_margin_end(revealer_, 18);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_add_css_class(box, "osd");
    gtk_widget_add_css_class(box, "toolbar");
    entry_ = gtk_search_entry_new();
    g_object_set(entry_, "placeholder-text", "Procurar na página", nullptr);
    gtk_editable_set_width_chars(GTK_EDITABLE(entry_), 24);
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_PROPERTY_LABEL, "Procurar na página", -1);
    position_label_ = gtk_label_new("");
    // Room for nine characters, as in "12 de 345", keeps the buttons from shifting while the text
    // changes length.
    gtk_label_set_width_chars(GTK_LABEL(position_label_), 9);
    // "2 de 5" says how the search in the field stands.
    gtk_accessible_update_relation(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY, position_label_,
                                   nullptr, -1);
    gtk_box_append(GTK_BOX(box), entry_);
    gtk_box_append(GTK_BOX(box), position_label_);
    GtkWidget* up = icon_button("go-up-symbolic", "Anterior");
    GtkWidget* down = icon_button("go-down-symbolic", "Próximo");
    GtkWidget* shut = icon_button("window-close-symbolic", "Fechar");
    connect<&FindBar::previous>(up, "clicked", self_.weak());
    connect<&FindBar::next>(down, "clicked", self_.weak());
    connect<&FindBar::close>(shut, "clicked", self_.weak());
    for (GtkWidget* button : {up, down, shut}) gtk_box_append(GTK_BOX(box), button);
    // Kept in their order on screen, which controls() passes on.
    buttons_ = {up, down, shut};
    gtk_revealer_set_child(GTK_REVEALER(revealer_), box);
    gtk_overlay_add_overlay(overlay, revealer_);
    // Hidden, it must not take the page's clicks.
    gtk_widget_set_can_target(revealer_, FALSE);
    gtk_widget_set_visible(revealer_, FALSE);

    // The search entry emits this a short moment after the last keystroke, so a quickly typed word
    // does not start a search for each letter.
    connect<&FindBar::search>(entry_, "search-changed", self_.weak());
    // Enter and Ctrl+G go on; Ctrl+Shift+G goes back; Esc closes.
    connect<&FindBar::next>(entry_, "activate", self_.weak());
    connect<&FindBar::next>(entry_, "next-match", self_.weak());
    connect<&FindBar::previous>(entry_, "previous-match", self_.weak());
    connect<&FindBar::close>(entry_, "stop-search", self_.weak());
    GtkEventController* keys = gtk_event_controller_key_new();
    // In the capture phase on_key sees the key before the text widget inside the entry can handle
    // it.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect<&FindBar::on_key>(keys, "key-pressed", self_.weak());
    gtk_widget_add_controller(entry_, keys);

    // The engine's word on the text searched for: how many matches, or none.
    handlers_[0] = connect<&FindBar::on_counted>(finder_.get(), "counted-matches", self_.weak());
    handlers_[1] = connect<&FindBar::on_not_found>(finder_.get(), "failed-to-find-text", self_.weak());
}

// The finder belongs to the web view and may live longer than the bar, so the handlers are taken
// off by their ids.
FindBar::~FindBar() {
    for (gulong handler : handlers_) {
        if (handler) g_signal_handler_disconnect(finder_.get(), handler);
    }
}

void FindBar::open() {
    // Made visible first, since a hidden widget cannot take the focus given below.
    gtk_widget_set_visible(revealer_, TRUE);
    gtk_widget_set_can_target(revealer_, TRUE);
    gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), TRUE);
    gtk_widget_grab_focus(entry_);
    // Text left from an earlier search is selected, so typing replaces it.
    gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::close() {
    // A second close stops here; otherwise it would pull the focus to the page from wherever the
    // user had moved it.
    if (!gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return;
    gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), FALSE);
    gtk_widget_set_can_target(revealer_, FALSE);
    // Gone from the screen and from what a screen reader lists.
    gtk_widget_set_visible(revealer_, FALSE);
    // Takes the engine's match highlighting off the page; the field keeps its text.
    webkit_find_controller_search_finish(finder_.get());
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

std::vector<GtkWidget*> FindBar::controls() const {
    // A closed bar lists nothing, so callers never get controls that are hidden.
    if (!gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return {};
    std::vector<GtkWidget*> controls{entry_};
    controls.insert(controls.end(), buttons_.begin(), buttons_.end());
    return controls;
}

void FindBar::next() { step(true); }

void FindBar::previous() { step(false); }

void FindBar::step(bool forward) {
    // A step asked for while the bar is closed only opens it and moves to no match.
    if (!gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return open();
    if (gtk_editable_get_text(GTK_EDITABLE(entry_))[0] == '\0') return;
    if (forward) {
        webkit_find_controller_search_next(finder_.get());
        // The count signal brings a total but no current match, so the place is tracked here, one
        // move for each step of the engine.
        position_.next();
    } else {
        webkit_find_controller_search_previous(finder_.get());
        position_.previous();
    }
    show_position();
}

void FindBar::search() {
    const char* text = gtk_editable_get_text(GTK_EDITABLE(entry_));
    // An emptied field ends the search and clears the position, so no old "2 de 5" stays beside
    // it.
    if (text[0] == '\0') {
        webkit_find_controller_search_finish(finder_.get());
        position_.clear();
        show_position();
        return;
    }
    // Counting gives the total and the search selects a match, so both are needed; G_MAXUINT sets
    // no practical limit on either. The label waits for the answer, which arrives in on_counted or
    // on_not_found.
    webkit_find_controller_count_matches(finder_.get(), text, find_options, G_MAXUINT);
    webkit_find_controller_search(finder_.get(), text, find_options, G_MAXUINT);
}

bool FindBar::on_key(guint key, guint, GdkModifierType state) {
    // Shift+Enter goes back, as in a browser's find bar.
    if ((key != GDK_KEY_Return && key != GDK_KEY_KP_Enter) || !(state & GDK_SHIFT_MASK)) return false;
    previous();
    // Returning true stops the key here, so the entry does not handle it as well. Plain Enter is
    // let through above and arrives as "activate".
    return true;
}

void FindBar::on_counted(guint count) {
    position_.found(count);
    show_position();
}

// No match is treated as a count of zero, so the position and label are updated the same way as
// for any other count.
void FindBar::on_not_found() { on_counted(0); }

void FindBar::show_position() {
    const std::string text = position_.text();
    gtk_label_set_text(GTK_LABEL(position_label_), text.c_str());
    // GTK 4.8 does not make a description out of the relation: the field says it too.
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text.c_str(), -1);
}

}  // namespace qv::shell
