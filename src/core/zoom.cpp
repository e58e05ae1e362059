#include "core/zoom.hpp"

#include <array>

namespace qv::zoom {
namespace {
constexpr std::array<double, 13> levels = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels set elsewhere (by rounding) count as equal to a step this close.
constexpr double slack = 0.005;
}  // namespace

double step(double level, int direction) {
    if (direction > 0) {
        for (double l : levels) {
            if (l > level + slack) return l;
        }
        return levels.back() > level ? levels.back() : level;
    }
    if (direction < 0) {
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
            if (*it < level - slack) return *it;
        }
        return levels.front() < level ? levels.front() : level;
    }
    return level;
}

}  // namespace qv::zoom
