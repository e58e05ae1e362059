#pragma once
// Downloading a new installer from the service host and handing it to the system.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/installer_rules.hpp"
#include "core/minisign.hpp"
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
    // The release key the installer must be signed with; none: not checked.
    std::optional<minisign::PublicKey> key;
};

// The address and name rules, then the updates folder (created with its parents).
// `data_dir` is the program's per-user data directory, or the shell's error text.
// `public_key` is the build's release key (its base64 line; empty: none).
Result<DownloadJob> prepare_download(const std::string& url, const std::string& name,
                                     const Result<std::filesystem::path>& data_dir, std::string_view public_key);

// What a fetch got to, kept for the Diagnóstico window whatever its outcome.
struct FetchFacts {
    std::optional<std::uint64_t> size;    // the installer's bytes, once whole
    std::optional<bool> signature_valid;  // nothing: not checked
};

// Cleans the folder, fetches into a hidden partial file (continuing one that an
// earlier, cut-off fetch of the same address left), checks the size and, with a key,
// the signature fetched from beside the installer; only then does the file take its
// name. A fetch cut off midway keeps its bytes for the next one; nothing else failing
// leaves a file behind. Blocking.
Result<std::string> run_download(const DownloadJob& job, FetchFacts* facts = nullptr);

}  // namespace qv::updates
