#pragma once
// Drawing without GL where GL would run in software: GTK's cairo renderer and WebKit's
// hardware-acceleration policy "never". With a graphics processor both keep their
// defaults.

#include <webkit/webkit.h>

#include "core/rendering_rule.hpp"

namespace qv::shell {

// The machine's rendering path, from what the display that GTK has opened reports
// (platform::probe_graphics), with GTK's part of it set: call after gtk_init and
// before the first window.
rendering::Path set_up_rendering(const rendering::GraphicsReport& report);

// WebKit's part of it, for the settings of each web view.
void apply_rendering(WebKitSettings* settings, rendering::Path path);

}  // namespace qv::shell
