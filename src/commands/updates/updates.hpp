#pragma once
// Downloading a new installer from the service host and handing it to the system.

#include <chrono>
#include <filesystem>
#include <string>

#include "core/installer_rules.hpp"
#include "core/result.hpp"
#include "core/url.hpp"

namespace qv::updates {

// What the blocking job needs: decided on the calling thread before any network use.
struct DownloadJob {
    std::filesystem::path folder;
    Url url;
    std::string file_name;
    // How long the transfer may go without progress (the program always keeps this).
    std::chrono::seconds max_stall = installer::max_stall;
};

// The address and name rules, then the updates folder (created with its parents).
// `data_dir` is the program's per-user data directory, or the shell's error text.
Result<DownloadJob> prepare_download(const std::string& url, const std::string& nome,
                                     const Result<std::filesystem::path>& data_dir);

// Cleans the folder, fetches, checks the size and writes the file. Blocking.
Result<std::string> run_download(const DownloadJob& job);

}  // namespace qv::updates
