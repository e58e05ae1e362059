#pragma once
// Whether the machine draws with a graphics processor or in software, judged from
// what its GL reports. On software GL, the toolkit's and the engine's GL paths cost
// more memory and start time than drawing without GL at all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::rendering {

// What the display the program draws on says about its GL.
struct GraphicsReport {
    bool gl = false;       // a GL context could be made there
    std::string renderer;  // GL_RENDERER, as reported
    std::string vendor;    // GL_VENDOR, as reported
};

enum class Path {
    hardware,  // a graphics processor: the toolkit's and the engine's defaults
    software,  // software GL or none: drawing without GL
};

// Software when there is no GL, when the renderer says nothing, or when the renderer
// or vendor names a software rasterizer, also behind a layer that forwards to one
// (virgl, zink, D3D12); a graphics processor otherwise.
Path choose_path(const GraphicsReport& report);

// Before any GL is set up, EGL can list the machine's graphics devices, each with its
// extensions, without loading a driver; Mesa marks the device of its software
// rasterizer with EGL_MESA_device_software. When every device listed is such a one,
// GL can only run in software. Any other device, or none listed, leaves the question to
// the GL strings (nullopt).
std::optional<Path> path_from_devices(const std::vector<std::string>& device_extensions);

std::string_view path_name(Path path);

}  // namespace qv::rendering
