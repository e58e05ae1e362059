#pragma once
// Find in page: a bar over the page's top corner with the text searched for and where
// the shown match stands ("2 de 5"). The window's keys open it and move through the
// matches; Esc in it closes it and gives the page its focus back.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "core/find_position.hpp"
#include "shell/callbacks.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {

class FindBar {
public:
    // Lays the bar over `overlay`'s child, the page of `view`.
    FindBar(GtkOverlay* overlay, WebKitWebView* view);
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;
    ~FindBar();

    // Opens the bar (or, open, selects its text) with the focus in it.
    void open();
    void close();
    // The next or the previous match; with the bar closed, opens it.
    void next();
    void previous();

    // Its field and buttons, in order, while it is open; none while it is closed.
    std::vector<GtkWidget*> controls() const;

private:
    void search();
    void step(bool forward);
    bool on_key(guint key, guint code, GdkModifierType state);
    void on_counted(guint count);
    void on_not_found();
    void show_position();

    WebKitWebView* view_;            // the window's, which outlives the bar's use
    GObjectPtr<WebKitFindController> finder_;  // the view's; held, as the bar may outlive the view
    GtkWidget* revealer_ = nullptr;  // owned by the overlay
    GtkWidget* entry_ = nullptr;
    GtkWidget* position_label_ = nullptr;
    std::vector<GtkWidget*> buttons_;
    find::Position position_;
    gulong handlers_[2] = {0, 0};
    SelfRef<FindBar> self_{this};
};

}  // namespace qv::shell
