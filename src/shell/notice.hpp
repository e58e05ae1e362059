#pragma once
// A short notice at the bottom of the window ("relatorio.csv baixado" with its
// buttons), gone after a while or when closed. One at a time: a new one replaces it.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::shell {

struct NoticeAction {
    std::string label;
    std::function<void()> run;
};

class Notice {
public:
    // Lays the notice over `overlay`'s child.
    explicit Notice(GtkOverlay* overlay);
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;
    ~Notice();

    void show(const std::string& message, std::vector<NoticeAction> actions);
    void hide();

private:
    void stop_timer();

    GtkWidget* revealer_ = nullptr;  // owned by the overlay
    GtkWidget* box_ = nullptr;
    guint timer_ = 0;
};

}  // namespace qv::shell
