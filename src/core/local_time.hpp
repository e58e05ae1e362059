#pragma once
// A moment as the computer's clock shows it, and the ways the diagnostic writes it:
// in the report's header, beside each receipt, in the log and in the report's file
// name. The shell reads the clock; everything here only formats.

#include <string>

namespace qv::diagnostics {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int utc_offset_minutes = 0;  // -180 for Brasília
};

// "2026-03-05 14:03:12 -03:00"
std::string date_and_time(const LocalTime& t);

// "14:03:12"
std::string clock_time(const LocalTime& t);

// "2026-03-05T14:03:12.045-03:00"
std::string iso8601(const LocalTime& t);

}  // namespace qv::diagnostics
