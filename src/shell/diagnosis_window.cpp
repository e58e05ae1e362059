/*
 * Shows the results of the jobs and of the log as lines grouped by section, and saves or copies
 * them as one report. open builds the widgets, then start adds the pending lines, launches the
 * threads and sets one timer. Workers never touch the window: their answers are posted to the
 * user-interface thread and end in settle or log_read, so lines_ and the flags need no lock. The
 * wait ends when nothing is pending or when the timer fires, and either way the requests queued in
 * wanted_ are carried out.
 */
#include "shell/diagnosis_window.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "shell/blocking_job.hpp"
#include "shell/dialog_window.hpp"
#include "shell/local_clock.hpp"
#include "shell/platform.hpp"
#include "shell/report_file.hpp"

namespace qv::shell {
namespace {

using diagnostics::Check;
using diagnostics::Section;
using diagnostics::State;

// The index here is also the index into sections_, so the two arrays must keep the same length.
// Registro must stay last: build puts the box of log events into sections_.back().
constexpr std::array<Section, 6> section_order = {Section::programa,    Section::rede,  Section::impressao,
                                                  Section::atualizacao, Section::dados, Section::registro};
// The job number of the log's own line (not one of the setup's jobs).
constexpr std::size_t log_job = static_cast<std::size_t>(-1);
constexpr char log_slot[] = "registro";

// What a job's thread hands over: every line goes to the window on the user-interface
// thread, where the window (if still open and in time) takes it.
class Lines final : public DiagnosisLines {
public:
    // The job number goes with every answer, so two jobs may use the same slot name without
    // touching each other's lines.
    Lines(WeakRef<DiagnosisWindow> window, std::size_t job) : window_(std::move(window)), job_(job) {}
    void settle(const std::string& slot, Check check, std::vector<DiagnosisAction> actions) override {
        post(slot, std::move(check), std::move(actions));
    }
    // An absent check is what tells the window to remove the line.
    void drop(const std::string& slot) override { post(slot, std::nullopt, {}); }

private:
    void post(const std::string& slot, std::optional<Check> check, std::vector<DiagnosisAction> actions) {
        // At the timer's own priority: an answer that came before the time limit is
        // taken before it.
        run_when_idle(
            [window = window_, job = job_, slot, check = std::move(check), actions = std::move(actions)]() mutable {
                // The weak reference is looked up here, on the user-interface thread, where the
                // window is also destroyed; it therefore can't go away between the test and the
                // call.
                if (DiagnosisWindow* w = window.get()) w->settle(job, slot, std::move(check), std::move(actions));
            },
            G_PRIORITY_DEFAULT);
    }
    WeakRef<DiagnosisWindow> window_;
    std::size_t job_;
};

// A thread that nobody waits for: it holds only what it was given, and whatever it
// finds after the window has gone is dropped.
void start_thread(std::function<void()> work) {
    // Two separate failures are caught: the inner handler keeps an exception from leaving the
    // thread, which would end the program, and the outer one takes the system_error thrown when no
    // thread can be created.
    try {
        std::thread([work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // Its lines stay unsettled and are told as such.
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the same.
    }
}

GtkWidget* wrapping_label(const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    // Long paths have no spaces to break at, so a break inside a word is allowed; without it a
    // path would force the window wider, as it doesn't scroll sideways.
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_set_hexpand(label, TRUE);
    return label;
}

}  // namespace

// The order counts: the destroy handler is connected before anything else can close the window,
// and build must come before start, whose lines go into the section boxes.
WeakRef<DiagnosisWindow> DiagnosisWindow::open(GtkWindow* parent, DiagnosisSetup setup) {
    const std::string title = diagnostics::window_title(setup.program);
    GtkWindow* window = new_dialog_window(parent, title.c_str());
    // Beside the panel, not in its way: the user may go on working while it checks.
    gtk_window_set_modal(window, FALSE);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_default_size(window, 760, 640);
    // Lives as long as the window.
    auto* diagnosis = new DiagnosisWindow(window, std::move(setup));
    connect<&DiagnosisWindow::on_destroyed>(window, "destroy", diagnosis->self_.weak());
    diagnosis->build();
    diagnosis->start();
    gtk_window_present(window);
    return diagnosis->self_.weak();
}

DiagnosisWindow::DiagnosisWindow(GtkWindow* window, DiagnosisSetup setup)
    : window_(window), setup_(std::move(setup)), started_(std::chrono::steady_clock::now()) {}

DiagnosisWindow::~DiagnosisWindow() {
    // timer_ is 0 once the timer has fired or been removed, so a source that no longer exists is
    // not removed again.
    if (timer_) g_source_remove(timer_);
}

void DiagnosisWindow::on_destroyed() {
    // Cleared before the delete, so a posted answer or a button's handler that still holds a weak
    // reference finds no window instead of a freed one.
    self_.clear();
    delete this;
}

void DiagnosisWindow::present() { gtk_window_present(window_); }

// Creates an empty box under each heading, to be filled by add_line, and the buttons below the
// scrolled part, so they stay in view however long the list grows.
void DiagnosisWindow::build() {
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_set_margin_top(content, 18);
    gtk_widget_set_margin_bottom(content, 18);
    gtk_widget_set_margin_start(content, 18);
    gtk_widget_set_margin_end(content, 18);
    for (std::size_t k = 0; k < section_order.size(); ++k) {
        const std::string title(diagnostics::section_title(section_order[k]));
        // A heading for a screen reader (the role is given at construction only).
        GtkWidget* heading = GTK_WIDGET(g_object_new(GTK_TYPE_LABEL, "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING,
                                                     "label", title.c_str(), nullptr));
        gtk_accessible_update_property(GTK_ACCESSIBLE(heading), GTK_ACCESSIBLE_PROPERTY_LEVEL, 2, -1);
        gtk_widget_add_css_class(heading, "heading");
        gtk_label_set_xalign(GTK_LABEL(heading), 0);
        if (k > 0) gtk_widget_set_margin_top(heading, 12);
        gtk_box_append(GTK_BOX(content), heading);
        sections_[k] = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
        gtk_box_append(GTK_BOX(content), sections_[k]);
    }
    // A box of its own keeps the events below the section's lines, since add_line inserts rows
    // only after another row or at the top.
    events_box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_box_append(GTK_BOX(sections_.back()), events_box_);

    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), content);
    gtk_widget_set_vexpand(scrolled, TRUE);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    gtk_widget_set_margin_top(buttons, 12);
    gtk_widget_set_margin_bottom(buttons, 12);
    gtk_widget_set_margin_start(buttons, 18);
    gtk_widget_set_margin_end(buttons, 18);
    GtkWidget* close = gtk_button_new_with_label("Fechar");
    GtkWidget* copy = gtk_button_new_with_label("Copiar diagnóstico");
    save_button_ = gtk_button_new_with_label("Salvar diagnóstico");
    gtk_widget_add_css_class(save_button_, "suggested-action");
    // This destroys the window and with it, through on_destroyed, the object; the handler
    // therefore captures the window pointer and not the object.
    connect(close, "clicked", [window = window_] { gtk_window_destroy(window); });
    connect(copy, "clicked", [self = self_.weak()] {
        if (DiagnosisWindow* w = self.get()) w->want(Wanted::copy);
    });
    connect(save_button_, "clicked", [self = self_.weak()] {
        if (DiagnosisWindow* w = self.get()) w->want(Wanted::save);
    });
    gtk_box_append(GTK_BOX(buttons), close);
    gtk_box_append(GTK_BOX(buttons), copy);
    gtk_box_append(GTK_BOX(buttons), save_button_);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(column), scrolled);
    gtk_box_append(GTK_BOX(column), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    gtk_box_append(GTK_BOX(column), buttons);
    // The overlay lets a notice appear above the content without moving it.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), column);
    notice_ = std::make_unique<Notice>(GTK_OVERLAY(overlay), Notice::Edge::top);
    gtk_window_set_child(window_, overlay);

    // Saving is what the window is for: Enter saves from the start.
    gtk_window_set_default_widget(window_, save_button_);
    gtk_window_set_focus(window_, save_button_);
}

// All pending lines are in place before the first thread starts, so the user sees the whole list
// at once and a quick answer finds its line.
void DiagnosisWindow::start() {
    for (std::size_t job = 0; job < setup_.jobs.size(); ++job) {
        for (auto& [slot, check] : setup_.jobs[job].pending) {
            check.state = State::pending;
            add_line(std::make_unique<Line>(Line{job, slot, check, {}}));
        }
    }
    add_line(std::make_unique<Line>(Line{log_job, log_slot, Check{Section::registro, "leitura do registro"}, {}}));

    for (std::size_t job = 0; job < setup_.jobs.size(); ++job) {
        // A job without a run function leaves its pending lines unanswered until the time limit.
        if (!setup_.jobs[job].run) continue;
        // The closure is const when called, while run needs a Lines it may change; the shared
        // pointer gives that, and keeps the object alive until the thread ends.
        start_thread([run = setup_.jobs[job].run, lines = std::make_shared<Lines>(self_.weak(), job)] { run(*lines); });
    }
    if (setup_.read_log) {
        start_thread([read = setup_.read_log, self = self_.weak()] {
            // Shared so that the closure can be copied, and so that the events can be moved out of
            // it although its captures are const.
            auto events = std::make_shared<Result<std::vector<std::string>>>(read());
            run_when_idle(
                [self, events] {
                    if (DiagnosisWindow* w = self.get()) w->log_read(std::move(*events));
                },
                G_PRIORITY_DEFAULT);
        });
    }
    // One limit for all jobs and the log, counted from here. timer_ is zeroed before time_up, so
    // that neither settle nor the destructor later removes a source that has already fired.
    timer_ = start_timer(setup_.limit, [self = self_.weak()] {
        if (DiagnosisWindow* w = self.get()) {
            w->timer_ = 0;
            w->time_up();
        }
    });
}

// Places a line in lines_ and on the screen at matching positions and creates its widgets. The
// check's section must be one of section_order, since the index found is used on sections_
// directly.
void DiagnosisWindow::add_line(std::unique_ptr<Line> line) {
    const Section section = line->check.section;
    const auto k = static_cast<std::size_t>(std::find(section_order.begin(), section_order.end(), section) -
                                            section_order.begin());
    // After the job's last line in the section; else after the section's last line.
    auto job_last = lines_.end(), section_last = lines_.end();
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if ((*it)->check.section != section) continue;
        section_last = it;
        if ((*it)->job == line->job) job_last = it;
    }
    // With lines A of job 0 and B of job 1 in a section, a new line of job 0 goes between them,
    // and one of job 2 goes after B.
    const auto after = job_last != lines_.end() ? job_last : section_last;

    line->row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    line->text = wrapping_label("");
    gtk_box_append(GTK_BOX(line->row), line->text);
    // A section's first line goes first (the log's events come after Registro's lines).
    gtk_box_insert_child_after(GTK_BOX(sections_[k]), line->row, after == lines_.end() ? nullptr : (*after)->row);
    // The Line is on the heap, so this reference stays good when its pointer moves into the
    // vector.
    Line& shown = *line;
    // Inserting after the same neighbour as on the screen keeps the two orders equal within a
    // section, and report_text takes the checks in this order.
    lines_.insert(after == lines_.end() ? lines_.end() : after + 1, std::move(line));
    show_line(shown);
}

// Writes the whole text anew from the check, so it can be called again whenever the state or
// time_up_ changes. Needs line.text, which add_line creates.
void DiagnosisWindow::show_line(Line& line) {
    const auto running = time_up_ ? setup_.limit : std::chrono::seconds{0};
    // Before the limit a pending line is worded here: the login's, which has no subject, reads as
    // the section's title, then "· login guardado: verificando…". Once time is up the same state
    // goes to check_line, with the limit as the running time.
    std::string text = line.check.state == State::pending && !time_up_
                           ? std::string(diagnostics::section_title(line.check.section)) + " \u00B7 " +
                                 line.check.name + (line.check.subject.empty() ? "" : " " + line.check.subject) +
                                 ": verificando\u2026"
                           : diagnostics::check_line(line.check, running);
    if (!line.check.advice.empty()) text += "\nO que fazer: " + line.check.advice;
    for (const auto& detail : line.check.details) text += "\n    " + detail;
    // The window shows what the report says: secrets hidden here too.
    const std::string shown = diagnostics::redact(text, setup_.secrets);
    gtk_label_set_text(GTK_LABEL(line.text), shown.c_str());
    // What needs the user's eye stands out; the words say it as well.
    const bool trouble = line.check.state == State::problem || line.check.state == State::timed_out ||
                         (line.check.state == State::pending && time_up_);
    // The class is also removed, because a line may be settled more than once and a problem may
    // give way to a good result.
    if (trouble)
        gtk_widget_add_css_class(line.text, "error");
    else
        gtk_widget_remove_css_class(line.text, "error");
}

// Replaces the buttons of a row: whatever follows the text label goes, then one button is made for
// each action.
void DiagnosisWindow::show_actions(Line& line) {
    for (GtkWidget* child = gtk_widget_get_next_sibling(line.text); child;) {
        // Fetched before the removal, after which the child no longer has siblings.
        GtkWidget* next = gtk_widget_get_next_sibling(child);
        gtk_box_remove(GTK_BOX(line.row), child);
        child = next;
    }
    for (std::size_t k = 0; k < line.actions.size(); ++k) {
        const DiagnosisAction& action = line.actions[k];
        GtkWidget* button = gtk_button_new_with_label(action.label.c_str());
        gtk_widget_set_valign(button, GTK_ALIGN_START);
        if (!action.accessible_name.empty()) {
            gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                           action.accessible_name.c_str(), -1);
        }
        // The handler owns a copy of run, so it doesn't depend on line.actions, which a later
        // settle replaces. The answer may come long after the press, hence the second weak look-up
        // before telling the user.
        connect(button, "clicked", [self = self_.weak(), run = action.run] {
            if (!run) return;
            run([self](std::string message) {
                if (DiagnosisWindow* w = self.get()) w->tell(message);
            });
        });
        gtk_box_append(GTK_BOX(line.row), button);
    }
}

// One entry for every outcome, including the log's. No check removes the line, if there is one; an
// unknown slot adds a line; a known one is overwritten in place. Each call then tests whether it
// was the last one awaited.
void DiagnosisWindow::settle(std::size_t job, const std::string& slot, std::optional<Check> check,
                             std::vector<DiagnosisAction> actions) {
    // Too late: the line already says that it did not finish in time.
    if (time_up_) return;
    auto found = std::find_if(lines_.begin(), lines_.end(),
                              [&](const auto& line) { return line->job == job && line->slot == slot; });
    if (!check) {
        if (found != lines_.end()) {
            // The row leaves its box while the Line still holds the pointer to it; erasing first
            // would lose that pointer.
            gtk_box_remove(GTK_BOX(gtk_widget_get_parent((*found)->row)), (*found)->row);
            lines_.erase(found);
        }
    } else if (found == lines_.end()) {
        auto line = std::make_unique<Line>(Line{job, slot, std::move(*check), std::move(actions)});
        Line& added = *line;
        add_line(std::move(line));
        // Must follow add_line, which creates the row and the text label that the buttons are
        // placed after.
        show_actions(added);
    } else {
        // A line stays in its section.
        check->section = (*found)->check.section;
        (*found)->check = std::move(*check);
        (*found)->actions = std::move(actions);
        show_line(**found);
        show_actions(**found);
    }
    if (settled()) {
        // With the timer gone time_up_ stays false, so an answer that comes after this point still
        // updates its line. The exchange makes a second pass through here harmless.
        if (timer_) g_source_remove(std::exchange(timer_, 0));
        carry_out_wanted();
    }
}

// A failed read turns the log's line into a problem; a good one shows the events and removes that
// line, since they speak for themselves. Past the limit the events are dropped from both window
// and report.
void DiagnosisWindow::log_read(Result<std::vector<std::string>> events) {
    if (time_up_) return;
    // Cleared before either call to settle, which ends by asking settled(); left set, the report
    // would wait for the time limit.
    log_pending_ = false;
    if (!events) {
        Check unread{Section::registro, "leitura do registro"};
        unread.state = State::problem;
        unread.cause = "não foi possível ler o registro: " + events.error();
        unread.advice = "Salve este diagnóstico assim mesmo e envie ao suporte.";
        return settle(log_job, log_slot, std::move(unread), {});
    }
    // Kept as read: the copy on the screen is redacted below, and the report's when it is
    // rendered.
    events_ = std::move(events).value();
    for (const auto& event : events_) {
        const std::string shown = diagnostics::redact(diagnostics::one_line(event), setup_.secrets);
        GtkWidget* label = wrapping_label(shown);
        gtk_widget_add_css_class(label, "monospace");
        gtk_box_append(GTK_BOX(events_box_), label);
    }
    if (events_.empty()) gtk_box_append(GTK_BOX(events_box_), wrapping_label("Nenhum evento registrado."));
    settle(log_job, log_slot, std::nullopt, {});
}

bool DiagnosisWindow::settled() const {
    return !log_pending_ && std::none_of(lines_.begin(), lines_.end(),
                                         [](const auto& line) { return line->check.state == State::pending; });
}

// The flag goes up first because show_line words a pending check by it. The checks themselves
// remain pending; the report tells what happened through its running time.
void DiagnosisWindow::time_up() {
    time_up_ = true;
    for (auto& line : lines_) {
        if (line->check.state == State::pending) show_line(*line);
    }
    carry_out_wanted();
}

// The request is queued even when it can be met at once, so both cases go through
// carry_out_wanted. Presses are not merged: saving twice while the checks run saves twice at the
// end.
void DiagnosisWindow::want(Wanted what) {
    wanted_.push_back(what);
    if (time_up_ || settled()) return carry_out_wanted();
    tell(what == Wanted::save ? "O diagnóstico será salvo assim que as verificações terminarem."
                              : "O diagnóstico será copiado assim que as verificações terminarem.");
}

void DiagnosisWindow::carry_out_wanted() {
    // The queue is emptied before the work begins, so a request is carried out once even if settle
    // comes through here again.
    for (Wanted what : std::exchange(wanted_, {})) {
        if (what == Wanted::save)
            save();
        else
            copy();
    }
}

std::string DiagnosisWindow::report_text() const {
    diagnostics::Report report;
    report.program = setup_.program;
    report.made = local_now();
    // Past the limit the running time is the limit itself, however late the user presses the
    // button. Otherwise it is whole seconds since the window was made, cut down: 3.9 becomes 3.
    // The steady clock is not moved by changes to the system's time.
    report.running =
        time_up_ ? setup_.limit
                 : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_);
    for (const auto& line : lines_) report.checks.push_back(line->check);
    report.log = events_;
    return diagnostics::render(report, setup_.secrets);
}

void DiagnosisWindow::save() {
    const std::filesystem::path folder = platform::downloads_folder();
    // The text and the time are taken now, on the user-interface thread, as the captures are
    // built; the blocking part holds only copies and never reads the window.
    run_blocking<std::filesystem::path>(
        [folder, made = local_now(), text = report_text()] { return save_report(folder, made, text); },
        [self = self_.weak(), folder](Result<std::filesystem::path> saved) {
            DiagnosisWindow* w = self.get();
            // Closing the window doesn't stop the save; only the message is left out.
            if (!w) return;
            if (!saved) {
                return w->tell("Não foi possível salvar o diagnóstico em " + folder.string() + ": " + saved.error() +
                               ".");
            }
            const std::filesystem::path file = saved.value();
            w->tell("Diagnóstico salvo em " + file.string(),
                    {{"Mostrar na pasta", [file] { platform::reveal_file(file); }}});
        });
}

void DiagnosisWindow::copy() {
    const std::string text = report_text();
    gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(window_)), text.c_str());
    tell("Diagnóstico copiado. Cole onde o suporte pediu.");
}

void DiagnosisWindow::tell(const std::string& message, std::vector<NoticeAction> actions) {
    notice_->show("diagnostico", message, std::move(actions), std::nullopt);
}

}  // namespace qv::shell
