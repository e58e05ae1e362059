// The floor for the benchmarks: the least a WebKitGTK window program can be — one
// window, one web view, the address from the command line, nothing else.
//
//   bare-webview [--program-rendering] [--lever=NAME ...] URL
//
// With --program-rendering it first makes the program's rendering choice, with the
// program's own code (EGL's devices or the display's GL, the rule, GTK's and WebKit's
// settings), and prints the choice on standard output as one line:
//   rendering: software (EGL lists only software devices)
// or, where GTK's display was asked, with its GL strings:
//   rendering: software (llvmpipe (LLVM 15.0.6, 256 bits); Mesa/X.org)
//
// Each --lever=NAME turns on one of the engine's memory settings, so that the working
// day can measure it alone before the program takes it:
//   web-pressure=MB      the page processes' memory limit (pressure thresholds at the
//                        engine's default fractions of it), checked every 5 s
//   network-pressure=MB  the same for the network process
//   cache=viewer|document|browser   the web context's cache model
//   no-page-cache        no back/forward page cache
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform.hpp"
#include "shell/rendering.hpp"

namespace {

struct Levers {
    unsigned web_pressure_mb = 0, network_pressure_mb = 0;
    std::optional<WebKitCacheModel> cache;
    bool no_page_cache = false;
};

WebKitMemoryPressureSettings* pressure(unsigned limit_mb) {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, limit_mb);
    webkit_memory_pressure_settings_set_poll_interval(settings, 5);
    return settings;
}

bool read_lever(std::string_view lever, Levers& levers) {
    auto number = [](std::string_view text) { return static_cast<unsigned>(std::strtoul(std::string(text).c_str(), nullptr, 10)); };
    if (lever.starts_with("web-pressure=")) return (levers.web_pressure_mb = number(lever.substr(13))) > 0;
    if (lever.starts_with("network-pressure=")) return (levers.network_pressure_mb = number(lever.substr(17))) > 0;
    if (lever == "cache=viewer") return levers.cache = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER, true;
    if (lever == "cache=document") return levers.cache = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER, true;
    if (lever == "cache=browser") return levers.cache = WEBKIT_CACHE_MODEL_WEB_BROWSER, true;
    if (lever == "no-page-cache") return levers.no_page_cache = true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool program_rendering = false;
    Levers levers;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--program-rendering")
            program_rendering = true;
        else if (!arg.starts_with("--lever=") || !read_lever(arg.substr(8), levers))
            return 2;
    }
    if (argc < 2) return 2;
    const char* url = argv[argc - 1];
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
    if (levers.no_page_cache) webkit_settings_set_enable_page_cache(settings, FALSE);
    if (levers.network_pressure_mb) {
        WebKitMemoryPressureSettings* network = pressure(levers.network_pressure_mb);
        webkit_network_session_set_memory_pressure_settings(network);
        webkit_memory_pressure_settings_free(network);
    }
    WebKitWebContext* context = nullptr;
    if (levers.web_pressure_mb) {
        WebKitMemoryPressureSettings* web = pressure(levers.web_pressure_mb);
        context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", web, nullptr));
        webkit_memory_pressure_settings_free(web);
    } else {
        context = WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()));
    }
    if (levers.cache) webkit_web_context_set_cache_model(context, *levers.cache);
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1280, 800);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "web-context", context,
                                              "network-session", webkit_network_session_get_default(), nullptr));
    g_object_unref(context);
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
