// Linux: before GDK starts, the devices EGL lists (no driver is loaded for that); once
// it has opened the display, the display's GL, asked through GDK, which sets its GL up
// while it opens the display, so that asking adds little to that.
//
// X11's headers define Status as a macro, so the program's own headers come first.
#include "shell/gobject_ptr.hpp"
#include "shell/platform.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#ifdef GDK_WINDOWING_X11
#include <epoxy/glx.h>
#include <gdk/x11/gdkx.h>
#endif

namespace qv::platform {
namespace {

std::string gl_text(const GLubyte* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

#ifdef GDK_WINDOWING_X11
// Where GDK draws through GLX and the GL is Mesa's, Mesa names the screen's renderer
// without a context: a tenth of a millisecond instead of the tens a software context
// takes to make.
std::optional<rendering::GraphicsReport> ask_mesa_glx(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display) || gdk_x11_display_get_egl_display(display)) return std::nullopt;
    Display* x = gdk_x11_display_get_xdisplay(display);
    const int screen = gdk_x11_screen_get_screen_number(gdk_x11_display_get_screen(display));
    if (!epoxy_has_glx_extension(x, screen, "GLX_MESA_query_renderer")) return std::nullopt;
    const char* renderer = glXQueryRendererStringMESA(x, screen, 0, GLX_RENDERER_DEVICE_ID_MESA);
    if (!renderer) return std::nullopt;
    const char* vendor = glXQueryRendererStringMESA(x, screen, 0, GLX_RENDERER_VENDOR_ID_MESA);
    return rendering::GraphicsReport{true, renderer, vendor ? vendor : ""};
}
#endif

// Anywhere else: a context of GDK's own, current just long enough to read its strings.
rendering::GraphicsReport ask_context(GdkDisplay* display) {
    // Why there is no context does not matter here: no GL is a report without GL.
    auto context = shell::GObjectPtr<GdkGLContext>::adopt(gdk_display_create_gl_context(display, nullptr));
    if (!context || !gdk_gl_context_realize(context.get(), nullptr)) return {};
    gdk_gl_context_make_current(context.get());
    rendering::GraphicsReport report{true, gl_text(glGetString(GL_RENDERER)), gl_text(glGetString(GL_VENDOR))};
    gdk_gl_context_clear_current();
    return report;
}

}  // namespace

std::optional<std::vector<std::string>> graphics_devices() {
    if (!epoxy_has_egl() || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") ||
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_query"))
        return std::nullopt;
    // Looked up by hand: libepoxy resolves extension functions against the current
    // display, and there is none.
    const auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    const auto query_string =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!query_devices || !query_string) return std::nullopt;
    EGLint count = 0;
    if (!query_devices(0, nullptr, &count) || count <= 0) return std::nullopt;
    std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
    if (!query_devices(count, devices.data(), &count)) return std::nullopt;
    std::vector<std::string> extensions;
    for (EGLint i = 0; i < count; ++i) {
        const char* text = query_string(devices[static_cast<std::size_t>(i)], EGL_EXTENSIONS);
        extensions.emplace_back(text ? text : "");
    }
    return extensions;
}

rendering::GraphicsReport probe_graphics() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    if (!gdk_display_prepare_gl(display, nullptr)) return {};
#ifdef GDK_WINDOWING_X11
    if (auto report = ask_mesa_glx(display)) return *report;
#endif
    return ask_context(display);
}

}  // namespace qv::platform
