#pragma once
// The computer's clock as the diagnostic writes it (core/local_time.hpp).

#include "core/local_time.hpp"

namespace qv::shell {

// Now, in the computer's time zone.
diagnostics::LocalTime local_now();

}  // namespace qv::shell
