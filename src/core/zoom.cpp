#include "core/zoom.hpp"

#include <algorithm>
#include <array>
#include <cmath>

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

bool is_level(double level) {
    return std::any_of(levels.begin(), levels.end(), [level](double l) { return std::fabs(l - level) <= slack; });
}

double nearest(double level) {
    return *std::min_element(levels.begin(), levels.end(),
                             [level](double a, double b) { return std::fabs(a - level) < std::fabs(b - level); });
}

}  // namespace qv::zoom
