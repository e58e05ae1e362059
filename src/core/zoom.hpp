#pragma once
// Page zoom in the steps browsers use, so that in and out retrace each other.

namespace qv::zoom {

// The next step from `level` (1.0 is 100%) in the direction of `direction` (> 0 in,
// < 0 out); at either end the level stays where it is.
double step(double level, int direction);

// Whether `level` is one of the steps (give or take the rounding of a level read back).
bool is_level(double level);
// The step closest to `level`.
double nearest(double level);

}  // namespace qv::zoom
