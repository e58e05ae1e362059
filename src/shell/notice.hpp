#pragma once
// A short notice at the bottom of the window ("relatorio.csv baixado" with its
// buttons), gone after a while or when closed. One at a time: a new one replaces it.
// For a screen reader it is an alert named by its text, announced as it appears.

#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/callbacks.hpp"
#include "shell/shell.hpp"

namespace qv::shell {

class Notice {
public:
    // Where over the page it shows: at the bottom (what just happened), or at the top
    // (what holds for the page shown).
    enum class Edge { bottom, top };
    // Lays the notice over `overlay`'s child.
    explicit Notice(GtkOverlay* overlay, Edge edge = Edge::bottom);
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;
    ~Notice();

    // `key` names what it is about, so that only that notice can be taken away again;
    // without `visible` it stays until closed or taken away.
    void show(const std::string& key, const std::string& message, std::vector<NoticeAction> actions,
              std::optional<std::chrono::seconds> visible);
    void hide();
    // Hides the notice if it is still the one shown for `key`.
    void hide_for(const std::string& key);

    // Its buttons, in order, while it shows; none while it is hidden.
    std::vector<GtkWidget*> controls() const;

private:
    void stop_timer();

    GtkWidget* revealer_ = nullptr;  // owned by the overlay
    GtkWidget* box_ = nullptr;
    guint timer_ = 0;
    std::string key_;
    SelfRef<Notice> self_{this};
};

}  // namespace qv::shell
