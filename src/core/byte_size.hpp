#pragma once
// An amount of bytes as a Brazilian reader expects it: decimal units (as the system's
// file manager counts them) and a decimal comma.

#include <cstdint>
#include <string>

namespace qv::diagnostics {

// "1 byte", "512 bytes", "1,2 kB", "35 MB", "120 GB": one decimal below 10 of a unit.
std::string byte_size(std::uint64_t bytes);

}  // namespace qv::diagnostics
