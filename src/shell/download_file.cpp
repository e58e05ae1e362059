#include "shell/download_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/download_name.hpp"
#include "shell/callbacks.hpp"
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

class DownloadTask {
public:
    DownloadTask(Downloads& owner, WebKitDownload* download, std::filesystem::path folder, DownloadDone done)
        : owner_(owner),
          download_(GObjectPtr<WebKitDownload>::share(download)),
          folder_(std::move(folder)),
          done_(std::move(done)) {
        handlers_[0] = connect<&DownloadTask::on_decide_destination>(download, "decide-destination", self_.weak());
        handlers_[1] = connect<&DownloadTask::on_failed>(download, "failed", self_.weak());
        handlers_[2] = connect<&DownloadTask::on_finished>(download, "finished", self_.weak());
    }
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;
    ~DownloadTask() {
        for (gulong handler : handlers_) g_signal_handler_disconnect(download_.get(), handler);
    }

    WebKitDownload* download() const { return download_.get(); }
    // Nobody waits for the file any more (the program is ending).
    void abandon() { done_ = nullptr; }
    void forget_partial() {
        if (partial_.empty()) return;
        ::unlink(partial_.c_str());
        ::unlink((partial_.string() + std::string(engine_suffix)).c_str());
        partial_.clear();
    }

private:
    void finish(Result<std::filesystem::path> outcome) {
        if (auto done = std::exchange(done_, nullptr)) done(std::move(outcome));
    }

    bool on_decide_destination(const char* suggested) {
        name_ = downloads::clean_file_name(suggested ? suggested : "");
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        auto partial = reserve_partial(folder_, name_);
        if (!partial) {
            failed_ = true;
            finish(Error{partial.error()});
            webkit_download_cancel(download_.get());
            return true;
        }
        partial_ = std::move(partial).value();
        // The empty file is ours: the engine may write over it.
        webkit_download_set_allow_overwrite(download_.get(), TRUE);
        webkit_download_set_destination(download_.get(), partial_.c_str());
        return true;
    }

    void on_failed(GError* error) {
        failed_ = true;
        forget_partial();
        // A download cancelled before it had a file was refused, not lost.
        if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) && name_.empty()) {
            done_ = nullptr;
            return;
        }
        finish(Error{error ? error->message : "falha desconhecida"});
    }

    void on_finished() {
        if (!failed_) {
            auto saved = settle_download(partial_, folder_, name_);
            if (!saved) forget_partial();
            finish(std::move(saved));
        }
        // The engine says nothing more about this download.
        owner_.forget(this);
    }

    Downloads& owner_;
    GObjectPtr<WebKitDownload> download_;
    std::filesystem::path folder_;
    DownloadDone done_;
    std::string name_;               // the cleaned name the final file takes
    std::filesystem::path partial_;  // where the engine writes, once decided
    bool failed_ = false;
    gulong handlers_[3] = {0, 0, 0};
    SelfRef<DownloadTask> self_{this};
};

namespace {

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
    tasks_.push_back(std::make_unique<DownloadTask>(*this, download, std::move(folder), std::move(done)));
}

void Downloads::forget(DownloadTask* task) {
    std::erase_if(tasks_, [task](const auto& t) { return t.get() == task; });
}

void Downloads::abandon_all() {
    if (tasks_.empty()) return;
    // A cancel may be answered at once, which takes the task off the list.
    std::vector<GObjectPtr<WebKitDownload>> running;
    for (auto& task : tasks_) {
        task->abandon();
        running.push_back(GObjectPtr<WebKitDownload>::share(task->download()));
    }
    for (auto& download : running) webkit_download_cancel(download.get());
    // The engine answers a cancel with "failed" then "finished" once its network process
    // has closed the file; until then it might still write one.
    GMainContext* context = g_main_context_default();
    const gint64 deadline = g_get_monotonic_time() + abandon_wait_us;
    while (!tasks_.empty() && g_get_monotonic_time() < deadline) {
        if (!g_main_context_iteration(context, FALSE)) g_usleep(10000);
    }
    for (auto& task : tasks_) task->forget_partial();
    tasks_.clear();
}

}  // namespace qv::shell
