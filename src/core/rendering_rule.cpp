#include "core/rendering_rule.hpp"

#include <algorithm>
#include <array>

namespace qv::rendering {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_ignoring_case(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [](char a, char b) { return ascii_lower(a) == ascii_lower(b); }) != text.end();
}

// Names that software rasterizers give themselves in GL_RENDERER or GL_VENDOR, in
// lower case. Layers that forward to another driver (virgl, zink, D3D12 on WSL) put
// that driver's name in brackets, so a search anywhere in the text finds it there too.
constexpr std::array software_names = {
    std::string_view("llvmpipe"),                       // Mesa's LLVM rasterizer
    std::string_view("softpipe"),                       // Mesa's reference rasterizer
    std::string_view("swrast"),                         // Mesa's classic one, by its driver name
    std::string_view("software rasterizer"),            // how the classic one reports itself
    std::string_view("lavapipe"),                       // Mesa's Vulkan rasterizer, under zink
    std::string_view("swiftshader"),                    // Google's
    std::string_view("apple software renderer"),        // macOS
    std::string_view("microsoft basic render driver"),  // WARP, under D3D12
    std::string_view("gdi generic"),                    // Windows' GL 1.1
};

}  // namespace

Path choose_path(const GraphicsReport& report) {
    if (!report.gl) return Path::software;
    // A context that names no renderer proves no graphics processor.
    if (report.renderer.find_first_not_of(" \t") == std::string::npos) return Path::software;
    for (std::string_view name : software_names) {
        if (contains_ignoring_case(report.renderer, name) || contains_ignoring_case(report.vendor, name))
            return Path::software;
    }
    return Path::hardware;
}

std::optional<Path> path_from_devices(const std::vector<std::string>& device_extensions) {
    // Extension names are separated by blanks; a name is matched whole.
    const auto has_extension = [](std::string_view list, std::string_view name) {
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = std::min(list.find(' ', start), list.size());
            if (list.substr(start, end - start) == name) return true;
            start = end + 1;
        }
        return false;
    };
    if (device_extensions.empty()) return std::nullopt;
    for (const auto& extensions : device_extensions) {
        if (!has_extension(extensions, "EGL_MESA_device_software")) return std::nullopt;
    }
    return Path::software;
}

std::string_view path_name(Path path) { return path == Path::hardware ? "hardware" : "software"; }

}  // namespace qv::rendering
