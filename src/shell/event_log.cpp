#include "shell/event_log.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "config/build_config.hpp"
#include "core/event_log.hpp"
#include "core/local_time.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::shell {
namespace {

namespace fs = std::filesystem;

// Far more than a burst of events; past it the program is not to wait on a slow disk.
constexpr std::size_t max_queued = 10000;
constexpr mode_t owner_only_folder = 0700;
constexpr mode_t owner_only_file = 0600;

diagnostics::LocalTime local_time(const timespec& when) {
    tm parts{};
    localtime_r(&when.tv_sec, &parts);
    diagnostics::LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int>(when.tv_nsec / 1000000);
    t.utc_offset_minutes = static_cast<int>(parts.tm_gmtoff / 60);
    return t;
}

// Takes the group's and others' permissions away from what is ours and has them.
Status make_owner_only(int fd, mode_t wanted) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error{os_error_text(errno)};
    if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != wanted && ::fchmod(fd, wanted) != 0)
        return Error{os_error_text(errno)};
    return ok_status();
}

void say_dropped(std::string_view why) {
    std::fprintf(stderr, "aviso: o registro de eventos não está sendo gravado: %.*s\n", static_cast<int>(why.size()),
                 why.data());
}

}  // namespace

// The two files, on the writing thread alone.
class EventLog::Writer {
public:
    explicit Writer(Result<fs::path> folder) : folder_(std::move(folder)) {}

    // Opens the log on first use; an error there means no line can be written.
    Status open() {
        if (file_) return ok_status();
        if (!folder_) return Error{folder_.error()};
        const std::string folder = folder_.value().string();
        if (g_mkdir_with_parents(folder.c_str(), owner_only_folder) != 0) return Error{os_error_text(errno)};
        folder_fd_ = Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder_fd_) return Error{os_error_text(errno)};
        // Made looser by anyone before: the log says what the user did, for the user alone.
        if (auto s = make_owner_only(folder_fd_.get(), owner_only_folder); !s) return s;
        return open_file();
    }

    // Appends one whole line, the file giving way first when the line would take it to
    // its limit.
    Status append(const std::string& line) {
        struct stat st {};
        if (::fstat(file_.get(), &st) != 0) return Error{os_error_text(errno)};
        if (st.st_nlink == 0) {
            // Removed meanwhile (the user cleaning up): a new file takes its place.
            file_.reset();
            if (auto s = open_file(); !s) return s;
            if (::fstat(file_.get(), &st) != 0) return Error{os_error_text(errno)};
        }
        if (diagnostics::rotate_before(static_cast<std::uintmax_t>(st.st_size), line)) {
            if (::renameat(folder_fd_.get(), diagnostics::log_file_name, folder_fd_.get(),
                           diagnostics::older_log_file_name) != 0)
                return Error{os_error_text(errno)};
            file_.reset();
            if (auto s = open_file(); !s) return s;
        }
        ssize_t written;
        do {
            written = ::write(file_.get(), line.data(), line.size());
        } while (written < 0 && errno == EINTR);
        if (written < 0) return Error{os_error_text(errno)};
        // Only a full disk cuts a write to a file short; the rest would not fit either.
        if (static_cast<std::size_t>(written) != line.size()) return Error{os_error_text(ENOSPC)};
        return ok_status();
    }

private:
    Status open_file() {
        // Never through a link: the line goes to this folder's own file or nowhere.
        file_ = Fd(::openat(folder_fd_.get(), diagnostics::log_file_name,
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, owner_only_file));
        if (!file_) return Error{os_error_text(errno)};
        struct stat st {};
        if (::fstat(file_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            file_.reset();
            return Error{std::string(diagnostics::log_file_name) + " não é um arquivo comum"};
        }
        return make_owner_only(file_.get(), owner_only_file);
    }

    Result<fs::path> folder_;
    Fd folder_fd_;
    Fd file_;
};

EventLog::EventLog(Result<fs::path> folder, diagnostics::Secrets secrets)
    : secrets_(std::make_shared<const diagnostics::Secrets>(std::move(secrets))),
      writer_(std::make_unique<Writer>(std::move(folder))),
      thread_([this] { run(); }) {}

EventLog::~EventLog() { close(); }

void EventLog::record(std::string_view kind, std::string_view text) {
    {
        std::lock_guard lock(mutex_);
        if (closing_ || broken_) return;
        if (queue_.size() < max_queued) {
            // Read under the lock: the file's times then run in the order of its lines.
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            queue_.push_back({now, std::string(kind), std::string(text)});
            wake_.notify_one();
            return;
        }
        if (std::exchange(said_dropped_, true)) return;
    }
    say_dropped("eventos demais à espera do disco");
}

void EventLog::hide(std::string value) {
    std::lock_guard lock(mutex_);
    auto more = std::make_shared<diagnostics::Secrets>(*secrets_);
    more->hidden.push_back(std::move(value));
    secrets_ = std::move(more);
}

void EventLog::close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void EventLog::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // closing, and everything written
        const Event event = std::move(queue_.front());
        queue_.pop_front();
        const auto secrets = secrets_;
        lock.unlock();

        const std::string line = diagnostics::log_line(local_time(event.when), event.kind, event.text, *secrets);
        Status written = writer_->open();
        const bool opened = static_cast<bool>(written);
        if (opened) written = writer_->append(line);

        lock.lock();
        if (written) continue;
        // Without a file nothing later can be written either: those lines go at once.
        if (!opened) {
            broken_ = true;
            queue_.clear();
        }
        if (std::exchange(said_dropped_, true)) continue;
        lock.unlock();
        say_dropped(written.error());
        lock.lock();
    }
}

diagnostics::Secrets program_secrets() {
    diagnostics::Secrets secrets;
    const char* home = g_get_home_dir();
    if (home) secrets.home = home;
    secrets.app_token = std::string(config::app_token());
    return secrets;
}

}  // namespace qv::shell
