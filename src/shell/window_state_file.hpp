#pragma once
// The file in which a window keeps its size, maximized state and zoom between runs: a
// key file of the user's own, readable by the user alone.

#include <filesystem>
#include <string>

#include "core/result.hpp"
#include "core/window_state.hpp"

namespace qv::shell {

// What was kept for the window `label`. A missing or unreadable file, and any value
// that is not there or not of its type, leave that value out.
window_state::Saved read_window_state(const std::filesystem::path& file, const std::string& label);

// Replaces what is kept for `label` as one whole: the file is never left half-written.
Status write_window_state(const std::filesystem::path& file, const std::string& label, const window_state::State& state);

}  // namespace qv::shell
