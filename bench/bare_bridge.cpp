// The floor of the bridge benchmark: one window, one web view, the address from the
// command line, and one script message handler with reply ("x", in the page's own
// world) that takes a text message out as a C string, as any native handler must, and
// answers at once with a short text. A page reaches it as
//   await window.webkit.messageHandlers.x.postMessage("...")
// so a round trip here is the engine's own message path with no bridge logic on top;
// with a 2.8 MB text it is the engine's own cost of carrying a receipt's base64.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    if (jsc_value_is_string(message)) g_free(jsc_value_to_string(message));
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), "0.1.7");
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    gtk_init();
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "x", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::x", G_CALLBACK(answer), nullptr);

    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1280, 800);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
    g_object_unref(ucm);
    gtk_window_set_child(window, view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    gtk_window_present(window);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
