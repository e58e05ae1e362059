#include "shell/download_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/download_name.hpp"
#include "shell/file_descriptor.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

// Enough for any folder a person keeps; past it something else is wrong.
constexpr unsigned max_numbered = 10000;

struct Task {
    GObjectPtr<WebKitDownload> download;
    std::filesystem::path folder;
    DownloadDone done;
    std::string name;               // the cleaned name the final file takes
    std::filesystem::path partial;  // where the engine writes, once decided
    bool failed = false;

    void finish(Result<std::filesystem::path> outcome) {
        if (done) done(std::move(outcome));
        done = nullptr;
    }

    void forget_partial() {
        if (!partial.empty()) ::unlink(partial.c_str());
        partial.clear();
    }
};

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* task = static_cast<Task*>(data);
    task->name = downloads::clean_file_name(suggested ? suggested : "");
    std::error_code ignored;
    std::filesystem::create_directories(task->folder, ignored);
    auto partial = reserve_partial(task->folder, task->name);
    if (!partial) {
        task->failed = true;
        task->finish(Error{partial.error()});
        webkit_download_cancel(download);
        return TRUE;
    }
    task->partial = std::move(partial).value();
    // The empty file is ours: the engine may write over it.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, task->partial.c_str());
    return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* task = static_cast<Task*>(data);
    task->failed = true;
    task->forget_partial();
    // A download cancelled before it had a file was refused, not lost.
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) && task->name.empty()) {
        task->done = nullptr;
        return;
    }
    task->finish(Error{error ? error->message : "falha desconhecida"});
}

void on_finished(WebKitDownload* download, gpointer data) {
    auto* task = static_cast<Task*>(data);
    if (!task->failed) {
        auto saved = settle_download(task->partial, task->folder, task->name);
        if (!saved) task->forget_partial();
        task->finish(std::move(saved));
    }
    // The engine says nothing more about this download.
    g_signal_handlers_disconnect_by_data(download, task);
    delete task;
}

}  // namespace

Result<std::filesystem::path> reserve_partial(const std::filesystem::path& folder, const std::string& name) {
    for (unsigned n = 0; n < max_numbered; ++n) {
        const std::filesystem::path candidate = folder / downloads::partial_name(name, n);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) return Error{os_error_text(errno)};
    }
    return Error{os_error_text(EEXIST)};
}

Result<std::filesystem::path> settle_download(const std::filesystem::path& partial, const std::filesystem::path& folder,
                                              const std::string& name) {
    for (unsigned n = 0; n < max_numbered; ++n) {
        const std::filesystem::path final_path = folder / downloads::numbered(name, n);
        if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0)
            return final_path;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return Error{os_error_text(errno)};
        // File systems without an exclusive rename: a hard link is just as exclusive.
        if (::link(partial.c_str(), final_path.c_str()) == 0) {
            ::unlink(partial.c_str());
            return final_path;
        }
        if (errno != EEXIST) return Error{os_error_text(errno)};
    }
    return Error{os_error_text(EEXIST)};
}

Result<unsigned> remove_leftover_partials(const std::filesystem::path& folder,
                                          std::filesystem::file_time_type started) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error == std::errc::no_such_file_or_directory) return 0u;
    if (error) return Error{os_error_text(error.value())};
    unsigned removed = 0;
    for (const auto& entry : entries) {
        // Only regular files of the program's naming; a link is never followed.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        if (!downloads::is_partial_name(entry.path().filename().string())) continue;
        const auto written = entry.last_write_time(error);
        if (error || written >= started) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

void save_download(WebKitDownload* download, std::filesystem::path folder, DownloadDone done) {
    auto* task = new Task{GObjectPtr<WebKitDownload>::share(download), std::move(folder), std::move(done), {}, {}};
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), task);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), task);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), task);
}

}  // namespace qv::shell
