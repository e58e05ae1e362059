#include "shell/leave_page_dialog.hpp"

#include <memory>
#include <utility>

namespace qv::shell {
namespace {

struct Question {
    GtkWindow* dialog;
    std::function<void(bool)> answer;

    // The first answer counts; the dialog then goes.
    void give(bool leave) {
        if (auto a = std::exchange(answer, nullptr)) a(leave);
        gtk_window_destroy(dialog);
    }
};

GtkWidget* button(Question* question, const char* label, bool leave) {
    GtkWidget* b = gtk_button_new_with_label(label);
    g_object_set_data(G_OBJECT(b), "leave", GINT_TO_POINTER(leave ? 1 : 0));
    g_signal_connect(b, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer q) {
                         static_cast<Question*>(q)->give(g_object_get_data(G_OBJECT(b), "leave") != nullptr);
                     }),
                     question);
    return b;
}

}  // namespace

void ask_to_leave_page(GtkWindow* parent, std::function<void(bool leave)> answer) {
    GtkWindow* dialog = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(dialog, "Sair desta pagina?");
    gtk_window_set_modal(dialog, TRUE);
    gtk_window_set_transient_for(dialog, parent);
    gtk_window_set_destroy_with_parent(dialog, TRUE);
    gtk_window_set_resizable(dialog, FALSE);
    auto* question = new Question{dialog, std::move(answer)};
    // Closing the dialog (Escape, its close button) is staying: nothing is lost.
    g_object_set_data_full(G_OBJECT(dialog), "question", question, [](gpointer q) {
        auto* question = static_cast<Question*>(q);
        if (auto a = std::exchange(question->answer, nullptr)) a(false);
        delete question;
    });

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_widget_set_margin_top(box, 24);
    gtk_widget_set_margin_bottom(box, 18);
    gtk_widget_set_margin_start(box, 24);
    gtk_widget_set_margin_end(box, 24);
    GtkWidget* text = gtk_label_new("Sair desta pagina? O que voce digitou pode ser perdido.");
    gtk_label_set_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 40);
    gtk_box_append(GTK_BOX(box), text);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    GtkWidget* stay = button(question, "Ficar", false);
    GtkWidget* leave = button(question, "Sair", true);
    gtk_widget_add_css_class(leave, "destructive-action");
    gtk_box_append(GTK_BOX(buttons), stay);
    gtk_box_append(GTK_BOX(buttons), leave);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(dialog, box);

    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape"),
                                                          gtk_callback_action_new(
                                                              +[](GtkWidget* w, GVariant*, gpointer) -> gboolean {
                                                                  gtk_window_close(GTK_WINDOW(w));
                                                                  return TRUE;
                                                              },
                                                              nullptr, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(dialog), keys);
    // Staying loses nothing: it has the focus, so Enter stays too.
    gtk_window_set_default_widget(dialog, stay);
    gtk_widget_grab_focus(stay);
    gtk_window_present(dialog);
}

}  // namespace qv::shell
