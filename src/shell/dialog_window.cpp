/*
 * Builds a modal, fixed-size window tied to its parent and gives it a single shortcut, Escape. It
 * comes back without content and unshown, so the caller fills and presents it.
 */
#include "shell/dialog_window.hpp"

namespace qv::shell {

GtkWindow* new_dialog_window(GtkWindow* parent, const char* title) {
    // The role is given at construction only.
    auto* dialog = GTK_WINDOW(g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
    gtk_window_set_title(dialog, title);
    gtk_window_set_modal(dialog, TRUE);
    gtk_window_set_transient_for(dialog, parent);
    // A parent destroyed first takes the dialog with it.
    gtk_window_set_destroy_with_parent(dialog, TRUE);
    gtk_window_set_resizable(dialog, FALSE);
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape"),
                                                          gtk_callback_action_new(
                                                              +[](GtkWidget* w, GVariant*, gpointer) -> gboolean {
                                                                  // This emits close-request instead of destroying the
                                                                  // window outright, so a handler connected there also
                                                                  // hears of Escape.
                                                                  gtk_window_close(GTK_WINDOW(w));
                                                                  return TRUE;
                                                              },
                                                              nullptr, nullptr)));
    // The widget takes ownership of the controller, as the controller did of the shortcut, so
    // nothing is unreferenced here.
    gtk_widget_add_controller(GTK_WIDGET(dialog), keys);
    return dialog;
}

}  // namespace qv::shell
