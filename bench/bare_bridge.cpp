// The floor of the bridge benchmark: one window, one web view, the address from the
// command line, and one script message handler with reply ("x", in the page's own
// world) that takes a text message out as a C string, as any native handler must, and
// answers at once with a short text. A page reaches it as
//   await window.webkit.messageHandlers.x.postMessage("...")
// so a round trip here is the engine's own message path with no bridge logic on top;
// with a 2.8 MB text it is the engine's own cost of carrying a receipt's base64.
//
//   bare-bridge [--page-scripts=PAGE_JS,RELAY_JS] [--program-context] URL
//
// With --page-scripts the program's own page scripts are added (the page's bridge in
// the page's world, the relay in an isolated world, as the program installs them) and
// the relay's handler answers every call at once with the answer the program gives
// versao_do_app, echoing the call's number and reading nothing else. A call through
// __QUORVANE__.invoke then costs the program's page-side hops and the engine's message,
// without the program's reading, checks and command: the three timings together say
// where a call's time goes. --program-context runs the page in the program's own web
// context (its memory settings and spelling), made by the program's own code.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/web_context.hpp"

#include <string>
#include <string_view>

namespace {

constexpr char relay_world[] = "quorvane";
constexpr char relay_handler[] = "qvPonte";

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    if (jsc_value_is_string(message)) g_free(jsc_value_to_string(message));
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), "0.1.7");
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

// "<address>\n{"id":N,...": the number is echoed, as the program's answer does.
gboolean answer_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    std::string id = "0";
    if (jsc_value_is_string(message)) {
        char* text = jsc_value_to_string(message);
        const std::string_view view(text);
        const auto start = view.find("\n{\"id\":");
        if (start != std::string_view::npos) {
            const auto digits = view.substr(start + 7, view.find_first_not_of("0123456789", start + 7) - start - 7);
            if (!digits.empty()) id = digits;
        }
        g_free(text);
    }
    const std::string answer_text = "{\"id\":" + id + ",\"ok\":true,\"valor\":\"0.1.7\"}";
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer_text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

void add_script(WebKitUserContentManager* ucm, const char* path, const char* world) {
    gchar* source = nullptr;
    GError* error = nullptr;
    if (!g_file_get_contents(path, &source, nullptr, &error)) g_error("%s", error->message);
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
    g_free(source);
}

}  // namespace

int main(int argc, char** argv) {
    const char* url = nullptr;
    std::string page_js, relay_js;
    bool program_context = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("--page-scripts=")) {
            const auto scripts = arg.substr(15);
            const auto comma = scripts.find(',');
            if (comma == std::string_view::npos) return 2;
            page_js = scripts.substr(0, comma);
            relay_js = scripts.substr(comma + 1);
        } else if (arg == "--program-context") {
            program_context = true;
        } else {
            url = argv[i];
        }
    }
    if (!url) return 2;
    gtk_init();
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "x", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::x", G_CALLBACK(answer), nullptr);
    if (!page_js.empty()) {
        webkit_user_content_manager_register_script_message_handler_with_reply(ucm, relay_handler, relay_world);
        g_signal_connect(ucm, (std::string("script-message-with-reply-received::") + relay_handler).c_str(),
                         G_CALLBACK(answer_call), nullptr);
        add_script(ucm, relay_js.c_str(), relay_world);
        add_script(ucm, page_js.c_str(), nullptr);
    }

    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1280, 800);
    auto context = program_context ? qv::shell::make_web_context() : qv::shell::GObjectPtr<WebKitWebContext>();
    GtkWidget* view = GTK_WIDGET(context ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm,
                                                        "web-context", context.get(), nullptr)
                                         : g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
    g_object_unref(ucm);
    gtk_window_set_child(window, view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    gtk_window_present(window);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
