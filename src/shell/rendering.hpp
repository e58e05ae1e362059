#pragma once
// Drawing without GL where GL would run in software: GTK's cairo renderer and WebKit's
// hardware-acceleration policy "never". With a graphics processor both keep their
// defaults.

#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <vector>

#include "core/rendering_rule.hpp"

namespace qv::shell {

// Before GTK starts, from the devices EGL lists (platform::graphics_devices): when
// they mean software, GTK is also told to leave GL aside altogether (on an X display it
// would otherwise load the whole software driver, twice, only to pick a visual), and so
// is WebKit's DMA-BUF renderer, which would want GTK's GL, and WebKit is told there is
// no render node to look for; the path is settled. nullopt leaves the choice to
// set_up_rendering, after gtk_init.
std::optional<rendering::Path> set_up_rendering_before_toolkit(
    const std::optional<std::vector<std::string>>& device_extensions);

// The machine's rendering path, from what the display that GTK has opened reports
// (platform::probe_graphics), with GTK's part of it set: call after gtk_init and
// before the first window.
rendering::Path set_up_rendering(const rendering::GraphicsReport& report);

// WebKit's part of it, for the settings of each web view.
void apply_rendering(WebKitSettings* settings, rendering::Path path);

}  // namespace qv::shell
