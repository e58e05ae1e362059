#pragma once
// A file that a page hands over (an export, an attachment): saved in the user's
// downloads folder under a name no other file has, written under a partial name until
// it is complete.

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/result.hpp"

namespace qv::shell {

// Called once on the user-interface thread: the saved file, or why there is none.
// Nothing is called for a download that was cancelled before it had a file.
using DownloadDone = std::function<void(Result<std::filesystem::path>)>;

class DownloadTask;

// The files being saved. When the program ends in the middle of one (Quit with an
// export running), the half-written file goes with it: the engine's own processes
// stop with the program and would leave it behind.
class Downloads {
public:
    Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;
    ~Downloads();

    // Takes the download over from the engine's first word about it.
    void save(WebKitDownload* download, std::filesystem::path folder, DownloadDone done);

    // Stops every download still running and removes its partial files; nobody is told.
    // Waits a moment for the engine to let go of them.
    void abandon_all();

    // For the task that the engine reports finished.
    void forget(DownloadTask* task);

private:
    std::vector<std::unique_ptr<DownloadTask>> tasks_;
};

// How a complete file takes a name without replacing a file of that name: the system's
// exclusive rename, falling back to a hard link (and the partial name's removal) on a
// file system that has no such rename; or the hard link at once.
enum class ExclusiveMove { rename, link };

// Gives the complete file at `partial` the first free name of the `name` series in
// `folder` ("relatorio.csv", "relatorio (1).csv", ...). An existing file is never
// replaced, also when another program makes one at the same moment.
Result<std::filesystem::path> settle_download(const std::filesystem::path& partial, const std::filesystem::path& folder,
                                              const std::string& name, ExclusiveMove move = ExclusiveMove::rename);

// Makes an empty file with the first free partial name for `name` in `folder`.
Result<std::filesystem::path> reserve_partial(const std::filesystem::path& folder, const std::string& name);

// Removes the partial files (and the engine's own files beside them) that a run which
// ended while saving left in `folder`: those last written before `started`, the start of this run (the program's one instance, so
// no other run is saving). Gives how many went; a missing folder has none.
Result<unsigned> remove_leftover_partials(const std::filesystem::path& folder, std::filesystem::file_time_type started);

}  // namespace qv::shell
