#pragma once
// The Diagnóstico window: every check of every section started at once, each on a
// worker thread of its own, each line shown as it settles; after the time limit what
// is left reads "não terminou em 10 s" and late answers are dropped. Its buttons save
// the report in the downloads folder and copy it; a queue's line can have a button of
// its own. A dialog for a screen reader, closed by Esc; closing never waits for a worker.

#include <gtk/gtk.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/diagnostic_report.hpp"
#include "core/redaction.hpp"
#include "core/result.hpp"
#include "shell/callbacks.hpp"
#include "shell/diagnosis.hpp"
#include "shell/notice.hpp"

namespace qv::shell {

struct DiagnosisSetup {
    std::string program;  // "Quorvane Administrador"
    diagnostics::Secrets secrets;
    std::vector<DiagnosisJob> jobs;  // each on a thread of its own
    // The log's last events; blocking, on a thread of its own too.
    std::function<Result<std::vector<std::string>>()> read_log;
    std::chrono::seconds limit{10};
};

class DiagnosisWindow {
public:
    // Opens the window over `parent` and starts every check.
    static WeakRef<DiagnosisWindow> open(GtkWindow* parent, DiagnosisSetup setup);
    void present();

    DiagnosisWindow(const DiagnosisWindow&) = delete;
    DiagnosisWindow& operator=(const DiagnosisWindow&) = delete;

    // What a job found (on the user-interface thread); nothing takes a line away.
    void settle(std::size_t job, const std::string& slot, std::optional<diagnostics::Check> check,
                std::vector<DiagnosisAction> actions);

private:
    struct Line {
        std::size_t job;
        std::string slot;
        diagnostics::Check check;
        std::vector<DiagnosisAction> actions;
        GtkWidget* row = nullptr;  // owned by its section's box
        GtkWidget* text = nullptr;
    };
    enum class Wanted { save, copy };

    DiagnosisWindow(GtkWindow* window, DiagnosisSetup setup);
    ~DiagnosisWindow();
    void build();
    void start();
    void add_line(std::unique_ptr<Line> line);
    void show_line(Line& line);
    void show_actions(Line& line);
    void log_read(Result<std::vector<std::string>> events);
    void time_up();
    [[nodiscard]] bool settled() const;
    // Saving or copying waits, within the time limit, for every check to settle.
    void want(Wanted what);
    void carry_out_wanted();
    [[nodiscard]] std::string report_text() const;
    void save();
    void copy();
    void tell(const std::string& message, std::vector<NoticeAction> actions = {});
    void on_destroyed();

    GtkWindow* window_;
    DiagnosisSetup setup_;
    std::array<GtkWidget*, 6> sections_{};
    GtkWidget* events_box_ = nullptr;
    GtkWidget* save_button_ = nullptr;
    std::unique_ptr<Notice> notice_;
    std::vector<std::unique_ptr<Line>> lines_;
    std::vector<std::string> events_;
    bool log_pending_ = true;
    std::chrono::steady_clock::time_point started_;
    bool time_up_ = false;
    guint timer_ = 0;
    std::vector<Wanted> wanted_;
    SelfRef<DiagnosisWindow> self_{this};
};

}  // namespace qv::shell
