#pragma once
// A file that a page hands over (an export, an attachment): saved in the user's
// downloads folder under a name no other file has, written under a partial name until
// it is complete.

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>

#include "core/result.hpp"

namespace qv::shell {

// Called once on the user-interface thread: the saved file, or why there is none.
// Nothing is called for a download that was cancelled before it had a file.
using DownloadDone = std::function<void(Result<std::filesystem::path>)>;

// Takes the download over from the engine's first word about it.
void save_download(WebKitDownload* download, std::filesystem::path folder, DownloadDone done);

// Gives the complete file at `partial` the first free name of the `name` series in
// `folder` ("relatorio.csv", "relatorio (1).csv", ...). An existing file is never
// replaced, also when another program makes one at the same moment.
Result<std::filesystem::path> settle_download(const std::filesystem::path& partial, const std::filesystem::path& folder,
                                              const std::string& name);

// Makes an empty file with the first free partial name for `name` in `folder`.
Result<std::filesystem::path> reserve_partial(const std::filesystem::path& folder, const std::string& name);

// Removes the partial files that a run which ended while saving left in `folder`: those
// last written before `started`, the start of this run (the program's one instance, so
// no other run is saving). Gives how many went; a missing folder has none.
Result<unsigned> remove_leftover_partials(const std::filesystem::path& folder, std::filesystem::file_time_type started);

}  // namespace qv::shell
