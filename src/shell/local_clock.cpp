/*
 * Reads the clock once through GLib and splits that single instant into fields, so they agree with
 * one another.
 */
#include "shell/local_clock.hpp"

#include <glib.h>

namespace qv::shell {

diagnostics::LocalTime local_now() {
    GDateTime* now = g_date_time_new_now_local();
    if (!now) return {};
    diagnostics::LocalTime t;
    t.year = g_date_time_get_year(now);
    t.month = g_date_time_get_month(now);
    t.day = g_date_time_get_day_of_month(now);
    t.hour = g_date_time_get_hour(now);
    t.minute = g_date_time_get_minute(now);
    t.second = g_date_time_get_second(now);
    // Truncated, not rounded: 999999 gives 999, never 1000.
    t.millisecond = g_date_time_get_microsecond(now) / 1000;
    // GLib gives microseconds, negative west of UTC: -10800000000 becomes -180.
    t.utc_offset_minutes = static_cast<int>(g_date_time_get_utc_offset(now) / G_TIME_SPAN_MINUTE);
    g_date_time_unref(now);
    return t;
}

}  // namespace qv::shell
