#include "core/zoom.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Zoom, StepsRetraceEachOtherAndStopAtTheEnds) {
    EXPECT_DOUBLE_EQ(qv::zoom::step(1.0, +1), 1.1);
    EXPECT_DOUBLE_EQ(qv::zoom::step(1.1, -1), 1.0);
    EXPECT_DOUBLE_EQ(qv::zoom::step(1.0, -1), 0.9);
    EXPECT_DOUBLE_EQ(qv::zoom::step(3.0, +1), 3.0);
    EXPECT_DOUBLE_EQ(qv::zoom::step(0.5, -1), 0.5);
    // A level between steps goes to the next step, not a fixed distance.
    EXPECT_DOUBLE_EQ(qv::zoom::step(1.2, +1), 1.25);
    EXPECT_DOUBLE_EQ(qv::zoom::step(1.2, -1), 1.1);
    EXPECT_DOUBLE_EQ(qv::zoom::step(1.0999999, +1), 1.25);
    // Beyond the ends (set elsewhere) it comes back to them.
    EXPECT_DOUBLE_EQ(qv::zoom::step(4.0, -1), 3.0);
    EXPECT_DOUBLE_EQ(qv::zoom::step(0.3, +1), 0.5);
    double level = 1.0;
    for (int i = 0; i < 5; ++i) level = qv::zoom::step(level, +1);
    for (int i = 0; i < 5; ++i) level = qv::zoom::step(level, -1);
    EXPECT_DOUBLE_EQ(level, 1.0);
}

}  // namespace
