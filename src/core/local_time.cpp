/*
 * Formats the given fields with zero padding; the forms that carry a date also end with the UTC
 * offset.
 */
#include "core/local_time.hpp"

#include <cstdio>
#include <cstdlib>

namespace qv::diagnostics {
namespace {

std::string offset(int minutes) {
    char out[40];
    // The sign is written apart from the digits, since -30 / 60 is 0 and would lose it: -30 gives
    // "-00:30".
    std::snprintf(out, sizeof out, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
    return out;
}

}  // namespace

std::string date_and_time(const LocalTime& t) {
    char out[96];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return out + offset(t.utc_offset_minutes);
}

std::string clock_time(const LocalTime& t) {
    char out[40];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return out;
}

std::string iso8601(const LocalTime& t) {
    char out[96];
    // Milliseconds need three digits: 45 must read ".045", because ".45" would mean 450.
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return out + offset(t.utc_offset_minutes);
}

}  // namespace qv::diagnostics
