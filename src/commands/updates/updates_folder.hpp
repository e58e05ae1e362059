#pragma once
// The folder the installer is saved in: `atualizacoes` under the program's data directory.

#include <filesystem>

#include "core/result.hpp"

namespace qv::updates {

// The folder, created with any missing parents. `data_dir` is the program's per-user
// data directory, or the shell's error text.
Result<std::filesystem::path> updates_folder(const Result<std::filesystem::path>& data_dir);

// Deletes every regular file in the folder (a link counts by its target; the link
// itself goes), but for a partial download and its record when `keep_partial`.
// Sub-folders stay; whatever cannot be read or deleted is passed over.
void clean_updates_folder(const std::filesystem::path& folder, bool keep_partial = false);

}  // namespace qv::updates
