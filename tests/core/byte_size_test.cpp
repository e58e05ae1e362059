/*
 * Checks the rounding and wording of byte counts in decimal units up to PB.
 */
#include "core/byte_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(ByteSize, DecimalUnitsWithACommaAndOneDecimalBelowTen) {
    // The unit is settled after rounding: 999,999 rounds to 1000 kB and so moves up to 1,0 MB,
    // while 999,499 stays 999 kB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1,0 kB"},
        {1234, "1,2 kB"},
        {9949, "9,9 kB"},
        {9960, "10 kB"},  // rounded up to ten: no decimal then
        {35'400'000, "35 MB"},
        {999'499, "999 kB"},
        {999'999, "1,0 MB"},  // never "1000 kB"
        {12'345'678'901, "12 GB"},
        {1'500'000'000'000, "1,5 TB"},
        {18'000'000'000'000'000'000u, "18000 PB"},
    };
    for (const auto& [bytes, words] : cases) EXPECT_EQ(qv::diagnostics::byte_size(bytes), words) << bytes;
}

}  // namespace
