#pragma once
// A saved diagnostic: written whole under a hidden name in the destination folder, then
// given the first free report name there in one step that never replaces a file. A
// failure leaves nothing behind, and no other file is ever written over.

#include <filesystem>
#include <string_view>

#include "core/local_time.hpp"
#include "core/result.hpp"

namespace qv::shell {

// The file made in `folder` (created when missing). The error says why in the user's
// words ("o disco está cheio"). Blocking.
Result<std::filesystem::path> save_report(const std::filesystem::path& folder, const diagnostics::LocalTime& made,
                                          std::string_view text);

}  // namespace qv::shell
