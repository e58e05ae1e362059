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

// The engine writes beside the destination it was given, under this added suffix, and
// renames at the end; a run that dies leaves that file too.
constexpr std::string_view engine_suffix = ".wkdownload";

// How long the end of the program waits for the engine to stop what it is saving.
constexpr gint64 abandon_wait_us = 3 * G_USEC_PER_SEC;

}  // namespace

struct DownloadTask {
    Downloads* owner;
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
        if (partial.empty()) return;
        ::unlink(partial.c_str());
        ::unlink((partial.string() + std::string(engine_suffix)).c_str());
        partial.clear();
    }

    void disconnect() { g_signal_handlers_disconnect_by_data(download.get(), this); }
};

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* task = static_cast<DownloadTask*>(data);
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
    auto* task = static_cast<DownloadTask*>(data);
    task->failed = true;
    task->forget_partial();
    // A download cancelled before it had a file was refused, not lost.
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) && task->name.empty()) {
        task->done = nullptr;
        return;
    }
    task->finish(Error{error ? error->message : "falha desconhecida"});
}

void on_finished(WebKitDownload*, gpointer data) {
    auto* task = static_cast<DownloadTask*>(data);
    if (!task->failed) {
        auto saved = settle_download(task->partial, task->folder, task->name);
        if (!saved) task->forget_partial();
        task->finish(std::move(saved));
    }
    // The engine says nothing more about this download.
    task->owner->forget(task);
}

bool is_leftover_name(std::string_view file_name) {
    if (file_name.size() > engine_suffix.size() &&
        file_name.substr(file_name.size() - engine_suffix.size()) == engine_suffix)
        file_name.remove_suffix(engine_suffix.size());
    return downloads::is_partial_name(file_name);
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
                                              const std::string& name, ExclusiveMove move) {
    for (unsigned n = 0; n < max_numbered; ++n) {
        const std::filesystem::path final_path = folder / downloads::numbered(name, n);
        if (move == ExclusiveMove::rename) {
            if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0)
                return final_path;
            if (errno == EEXIST) continue;
            if (errno != EINVAL && errno != ENOSYS) return Error{os_error_text(errno)};
            move = ExclusiveMove::link;
        }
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
        if (!is_leftover_name(entry.path().filename().string())) continue;
        const auto written = entry.last_write_time(error);
        if (error || written >= started) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

Downloads::Downloads() = default;
Downloads::~Downloads() { abandon_all(); }

void Downloads::save(WebKitDownload* download, std::filesystem::path folder, DownloadDone done) {
    auto task = std::make_unique<DownloadTask>(
        DownloadTask{this, GObjectPtr<WebKitDownload>::share(download), std::move(folder), std::move(done), {}, {}});
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), task.get());
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), task.get());
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), task.get());
    tasks_.push_back(std::move(task));
}

void Downloads::forget(DownloadTask* task) {
    task->disconnect();
    std::erase_if(tasks_, [task](const auto& t) { return t.get() == task; });
}

void Downloads::abandon_all() {
    if (tasks_.empty()) return;
    // A cancel may be answered at once, which takes the task off the list.
    std::vector<GObjectPtr<WebKitDownload>> running;
    for (auto& task : tasks_) {
        task->done = nullptr;
        running.push_back(task->download);
    }
    for (auto& download : running) webkit_download_cancel(download.get());
    // The engine answers a cancel with "failed" then "finished" once its network process
    // has closed the file; until then it might still write one.
    GMainContext* context = g_main_context_default();
    const gint64 deadline = g_get_monotonic_time() + abandon_wait_us;
    while (!tasks_.empty() && g_get_monotonic_time() < deadline) {
        if (!g_main_context_iteration(context, FALSE)) g_usleep(10000);
    }
    for (auto& task : tasks_) {
        task->disconnect();
        task->forget_partial();
    }
    tasks_.clear();
}

}  // namespace qv::shell
