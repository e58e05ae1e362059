// The floor for the benchmarks: the least a WebKitGTK window program can be — one
// window, one web view, the address from the command line, nothing else.
//
//   bare-webview [--program-rendering] URL
//
// With --program-rendering it first makes the program's rendering choice, with the
// program's own code (EGL's devices or the display's GL, the rule, GTK's and WebKit's
// settings), and prints the choice on standard output as one line:
//   rendering: software (EGL lists only software devices)
// or, where GTK's display was asked, with its GL strings:
//   rendering: software (llvmpipe (LLVM 15.0.6, 256 bits); Mesa/X.org)
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "shell/platform.hpp"
#include "shell/rendering.hpp"

int main(int argc, char** argv) {
    const bool program_rendering = argc > 2 && std::strcmp(argv[1], "--program-rendering") == 0;
    const char* url = argv[argc - 1];
    if (argc < 2 || (argc > 2 && !program_rendering)) return 2;
    // The program's choice is made in two steps, as the program makes it: before GTK
    // starts when EGL lists only software devices, else from GTK's display.
    std::optional<qv::rendering::Path> early;
    if (program_rendering) early = qv::shell::set_up_rendering_before_toolkit(qv::platform::graphics_devices());
    gtk_init();
    WebKitSettings* settings = webkit_settings_new();
    if (program_rendering) {
        std::string seen = "EGL lists only software devices";
        qv::rendering::Path path = early.value_or(qv::rendering::Path::software);
        if (!early) {
            const auto report = qv::platform::probe_graphics();
            path = qv::shell::set_up_rendering(report);
            seen = report.gl ? report.renderer + "; " + report.vendor : std::string("no GL");
        }
        qv::shell::apply_rendering(settings, path);
        std::printf("rendering: %s (%s)\n", std::string(qv::rendering::path_name(path)).c_str(), seen.c_str());
        std::fflush(stdout);
    }
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1280, 800);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
    g_object_unref(settings);
    gtk_window_set_child(window, view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    gtk_window_present(window);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
