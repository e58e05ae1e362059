#include "core/rendering_rule.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qv::rendering::choose_path;
using qv::rendering::GraphicsReport;
using qv::rendering::Path;

struct Case {
    std::string renderer;
    std::string vendor;
    Path expected;
};

// GL_RENDERER and GL_VENDOR as drivers report them.
const Case reported[] = {
    // Software rasterizers.
    {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa/X.org", Path::software},    // Debian 12
    {"llvmpipe (LLVM 10.0.0, 256 bits)", "VMware, Inc.", Path::software},  // older Mesa
    {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", "VMware, Inc.", Path::software},
    {"softpipe", "Mesa/X.org", Path::software},
    {"Gallium 0.4 on softpipe", "VMware, Inc.", Path::software},
    {"Software Rasterizer", "Mesa Project", Path::software},  // classic swrast
    {"Apple Software Renderer", "Apple Computer, Inc.", Path::software},
    {"GDI Generic", "Microsoft Corporation", Path::software},
    {"D3D12 (Microsoft Basic Render Driver)", "Microsoft Corporation", Path::software},  // WSL without a GPU
    {"Google SwiftShader", "Google Inc.", Path::software},
    // Layers over a software rasterizer name it.
    {"virgl (llvmpipe (LLVM 15.0.6, 256 bits))", "Mesa", Path::software},
    {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", "Mesa", Path::software},
    // Graphics processors, also virtual ones that the host's processor serves.
    {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", Path::hardware},
    {"Mesa DRI Intel(R) HD Graphics 520 (Skylake GT2)", "Intel Open Source Technology Center", Path::hardware},
    {"Intel(R) Iris(TM) Plus Graphics 655", "Intel Inc.", Path::hardware},  // macOS
    {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", "AMD", Path::hardware},
    {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", "NVIDIA Corporation", Path::hardware},
    {"NV136", "nouveau", Path::hardware},
    {"Mali-G52 (Panfrost)", "Panfrost", Path::hardware},
    {"V3D 4.2", "Broadcom", Path::hardware},
    {"Apple M1", "Apple", Path::hardware},
    {"virgl (Mesa Intel(R) UHD Graphics 620 (KBL GT2))", "Mesa", Path::hardware},
    {"virgl", "Red Hat", Path::hardware},                                          // older Mesa: host unnamed
    {"SVGA3D; build: RELEASE;  LLVM;", "VMware, Inc.", Path::hardware},            // VMware with 3D on
    {"D3D12 (NVIDIA GeForce RTX 3070)", "Microsoft Corporation", Path::hardware},  // WSL
    {"zink Vulkan 1.3(NVIDIA GeForce RTX 3060 (NVIDIA_PROPRIETARY))", "Mesa", Path::hardware},
};

TEST(renderingPath, ReportedRenderers) {
    for (const auto& c : reported) {
        EXPECT_EQ(choose_path(GraphicsReport{true, c.renderer, c.vendor}), c.expected)
            << c.renderer << " / " << c.vendor;
    }
}

TEST(renderingPath, NothingToGoOnMeansSoftware) {
    // No GL on the display at all, whatever strings came along.
    EXPECT_EQ(choose_path(GraphicsReport{false, "", ""}), Path::software);
    EXPECT_EQ(choose_path(GraphicsReport{false, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", "NVIDIA Corporation"}),
              Path::software);
    // A context that names no renderer.
    EXPECT_EQ(choose_path(GraphicsReport{true, "", "Intel"}), Path::software);
    EXPECT_EQ(choose_path(GraphicsReport{true, "  ", ""}), Path::software);
}

TEST(renderingPath, SoftwareNamesMatchInAnyCase) {
    EXPECT_EQ(choose_path(GraphicsReport{true, "LLVMPIPE (LLVM 16.0.6, 256 bits)", "Mesa"}), Path::software);
    EXPECT_EQ(choose_path(GraphicsReport{true, "software rasterizer", "Mesa Project"}), Path::software);
}

// EGL's device list, before any driver is loaded: only a machine whose every device is
// Mesa's software one is settled there; anything else is left to the GL strings.
TEST(renderingPath, DevicesSettleOnlyAllSoftware) {
    const std::string software = "EGL_MESA_device_software";
    const std::string drm = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
    const struct {
        const char* what;
        std::vector<std::string> devices;
        std::optional<Path> path;
    } cases[] = {
        {"Mesa's software device alone", {software}, Path::software},
        {"two software devices", {software, "EGL_EXT_device_query " + software}, Path::software},
        {"a graphics processor beside it", {drm, software}, std::nullopt},
        {"NVIDIA's device", {"EGL_NV_device_cuda EGL_EXT_device_drm"}, std::nullopt},
        {"no device listed", {}, std::nullopt},
        {"a device without extensions", {""}, std::nullopt},
        {"a name that only begins alike", {software + "_x"}, std::nullopt},
        {"a name that only ends alike", {"X" + software}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qv::rendering::path_from_devices(c.devices), c.path);
    }
}

}  // namespace
