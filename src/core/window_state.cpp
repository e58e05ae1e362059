#include "core/window_state.hpp"

#include <algorithm>
#include <cmath>

#include "core/zoom.hpp"

namespace qv::window_state {
namespace {

// No screen is wider or taller; a larger number is not a size someone left.
constexpr int largest_side = 32768;

bool sensible(const std::optional<int>& side) { return side && *side > 0 && *side <= largest_side; }

int fitted(int side, int minimum, std::optional<int> room) {
    if (room && *room > 0) side = std::min(side, *room);
    return std::max(side, minimum);
}

}  // namespace

State restore(const Saved& saved, const Limits& limits) {
    State state;
    // A size is kept whole or not at all: half of one is no window anybody had.
    state.size = sensible(saved.width) && sensible(saved.height) ? Size{*saved.width, *saved.height}
                                                                   : limits.preferred;
    state.size.width = fitted(state.size.width, limits.minimum.width,
                              limits.room ? std::optional(limits.room->width) : std::nullopt);
    state.size.height = fitted(state.size.height, limits.minimum.height,
                               limits.room ? std::optional(limits.room->height) : std::nullopt);
    state.maximized = saved.maximized.value_or(false);
    if (saved.zoom && std::isfinite(*saved.zoom) && zoom::is_level(*saved.zoom)) state.zoom = zoom::nearest(*saved.zoom);
    return state;
}

}  // namespace qv::window_state
