#pragma once
// Whether the machine draws with a graphics processor or in software, judged from
// what its GL reports. On software GL, the toolkit's and the engine's GL paths cost
// more memory and start time than drawing without GL at all.

#include <string>
#include <string_view>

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

std::string_view path_name(Path path);

}  // namespace qv::rendering
