#pragma once
// What the window keeps of itself between runs (its size, whether it was maximized, the
// page zoom) and how a kept state comes back: anything missing or senseless takes the
// window's defaults, and a size is fitted to the screen it opens on.

#include <optional>

namespace qv::window_state {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// As read back: each value only when it was there and of its type.
struct Saved {
    std::optional<int> width, height;  // the page area, in logical pixels
    std::optional<bool> maximized;
    std::optional<double> zoom;
};

struct State {
    Size size;
    bool maximized = false;
    double zoom = 1.0;
    bool operator==(const State&) const = default;
};

struct Limits {
    Size preferred;  // the size the window opens at when nothing is kept
    Size minimum;
    // The room the screen leaves for the page area; unknown before the window opens
    // on some systems.
    std::optional<Size> room;
};

State restore(const Saved& saved, const Limits& limits);

}  // namespace qv::window_state
