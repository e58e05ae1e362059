// The floor for the benchmarks: the least a WebKitGTK window program can be — one
// window, one web view, the address from the command line, nothing else.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    gtk_init();
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1280, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(window, view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    gtk_window_present(window);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
