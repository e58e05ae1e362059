/*
 * Checks three text forms of a LocalTime against fixed values, so the outcome does not depend on
 * the clock or zone of the machine.
 */
#include "core/local_time.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qv::diagnostics;

TEST(LocalTime, EachFormatKeepsItsWidthAndTheOffsetsSign) {
    const struct Case {
        // Year, month, day, hour, minute, second, milliseconds, then the offset from UTC in
        // minutes: -180 prints as -03:00. For -30 the hour part is zero, so the sign must come
        // from the whole offset to give -00:30.
        LocalTime t;
        const char* date_and_time;
        const char* clock;
        const char* iso;
    } cases[] = {
        {{2026, 3, 5, 14, 3, 2, 45, -180}, "2026-03-05 14:03:02 -03:00", "14:03:02", "2026-03-05T14:03:02.045-03:00"},
        {{2027, 12, 31, 23, 59, 59, 999, 0}, "2027-12-31 23:59:59 +00:00", "23:59:59", "2027-12-31T23:59:59.999+00:00"},
        {{2026, 1, 1, 0, 0, 0, 0, 330}, "2026-01-01 00:00:00 +05:30", "00:00:00", "2026-01-01T00:00:00.000+05:30"},
        {{2026, 1, 1, 0, 0, 0, 0, -30}, "2026-01-01 00:00:00 -00:30", "00:00:00", "2026-01-01T00:00:00.000-00:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(date_and_time(c.t), c.date_and_time);
        EXPECT_EQ(clock_time(c.t), c.clock);
        EXPECT_EQ(iso8601(c.t), c.iso);
    }
}

}  // namespace
