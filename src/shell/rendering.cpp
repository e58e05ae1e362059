#include "shell/rendering.hpp"

#include <cstdlib>

namespace qv::shell {

std::optional<rendering::Path> set_up_rendering_before_toolkit(
    const std::optional<std::vector<std::string>>& device_extensions) {
    if (!device_extensions || rendering::path_from_devices(*device_extensions) != rendering::Path::software)
        return std::nullopt;
    // Nothing the user set is overwritten; with a GDK_DEBUG of their own, GTK sets its
    // GL up as usual and draws without it all the same. No other thread reads the
    // environment now: GLib's D-Bus worker and Mesa's threads only wait.
    setenv("GDK_DEBUG", "gl-disable", 0);
    setenv("GSK_RENDERER", "cairo", 0);
    // WebKit's DMA-BUF renderer wants GTK's GL and, finding none, warns at every start
    // that it turned acceleration off; it is off already. Shared memory carries the frames.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    // Before its first web process, WebKit opens an EGL display of its own in this
    // process only to ask it for the GPU's render node, loading the whole software
    // driver (with LLVM: about 20 MiB) where the answer can only be "none". Naming a
    // node that is no GPU answers it; the web processes need none without the
    // DMA-BUF renderer.
    setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", 0);
    return rendering::Path::software;
}

rendering::Path set_up_rendering(const rendering::GraphicsReport& report) {
    const rendering::Path path = rendering::choose_path(report);
    if (path == rendering::Path::software) {
        // GTK has no call that picks a window's renderer: it reads GSK_RENDERER when it
        // makes the first one, as the first window is realised. A renderer the user
        // chose stays (no overwrite). No other thread reads the environment now: GLib's
        // D-Bus worker and Mesa's threads only wait.
        setenv("GSK_RENDERER", "cairo", 0);
    }
    return path;
}

void apply_rendering(WebKitSettings* settings, rendering::Path path) {
    if (path == rendering::Path::software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace qv::shell
