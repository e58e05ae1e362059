#include "shell/leave_page_dialog.hpp"

#include "shell/callbacks.hpp"
#include "shell/dialog_window.hpp"

#include <memory>
#include <utility>

namespace qv::shell {
namespace {

// The question's answer, given once: the first answer counts, and closing the dialog
// without one (Escape, its close button) is staying, where nothing is lost.
class Question {
public:
    Question(GtkWindow* dialog, std::function<void(bool)> answer) : dialog_(dialog), answer_(std::move(answer)) {}

    void give(bool leave) {
        if (auto a = std::exchange(answer_, nullptr)) a(leave);
        gtk_window_destroy(dialog_);
    }
    void on_destroyed() {
        if (auto a = std::exchange(answer_, nullptr)) a(false);
        delete this;
    }
    WeakRef<Question> weak() const { return self_.weak(); }

private:
    GtkWindow* dialog_;
    std::function<void(bool)> answer_;
    SelfRef<Question> self_{this};
};

GtkWidget* button(Question& question, const char* label, bool leave) {
    GtkWidget* b = gtk_button_new_with_label(label);
    connect(b, "clicked", [q = question.weak(), leave] {
        if (Question* question = q.get()) question->give(leave);
    });
    return b;
}

}  // namespace

void ask_to_leave_page(GtkWindow* parent, std::function<void(bool leave)> answer) {
    constexpr char question_text[] = "Sair desta página? O que você digitou pode ser perdido.";
    GtkWindow* dialog = new_dialog_window(parent, "Sair desta página?");
    // A screen reader reads the question out as the dialog opens.
    gtk_accessible_update_property(GTK_ACCESSIBLE(dialog), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, question_text, -1);
    // Lives as long as the dialog.
    auto* question = new Question(dialog, std::move(answer));
    connect<&Question::on_destroyed>(dialog, "destroy", question->weak());

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_widget_set_margin_top(box, 24);
    gtk_widget_set_margin_bottom(box, 18);
    gtk_widget_set_margin_start(box, 24);
    gtk_widget_set_margin_end(box, 24);
    GtkWidget* text = gtk_label_new(question_text);
    gtk_label_set_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 40);
    gtk_box_append(GTK_BOX(box), text);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    GtkWidget* stay = button(*question, "Ficar", false);
    GtkWidget* leave = button(*question, "Sair", true);
    gtk_widget_add_css_class(leave, "destructive-action");
    gtk_box_append(GTK_BOX(buttons), stay);
    gtk_box_append(GTK_BOX(buttons), leave);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(dialog, box);

    // Staying loses nothing: it has the focus, so Enter stays too.
    gtk_window_set_default_widget(dialog, stay);
    gtk_widget_grab_focus(stay);
    gtk_window_present(dialog);
}

}  // namespace qv::shell
