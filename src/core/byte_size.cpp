/*
 * Turns a byte count into short text in decimal units, with a comma before the single decimal of
 * small values.
 */
#include "core/byte_size.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace qv::diagnostics {

std::string byte_size(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    // The last unit has no successor, so its number may pass 1000: the largest count gives "18447
    // PB".
    constexpr std::array<std::string_view, 5> units = {"kB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    value /= 1000;
    // Up a unit once the number would read 1000 or more (999 999 bytes are "1,0 MB").
    while (unit + 1 < units.size() && std::llround(value) >= 1000) {
        value /= 1000;
        ++unit;
    }
    const long long tenths = std::llround(value * 10);
    // Tested after rounding, so 9960 bytes (100 tenths) give "10 kB", not "10,0 kB".
    if (tenths < 100) {
        return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " " + std::string(units[unit]);
    }
    return std::to_string(std::llround(value)) + " " + std::string(units[unit]);
}

}  // namespace qv::diagnostics
