/*
 * Prepares the window's own checks as two jobs and a log reader. What the calling thread can
 * gather at once is taken when a job is built, and the pending lines are made from it; the
 * closures own copies of what they need and do the disk work later, on the thread that runs them.
 * Slots tie the two halves together: each result is settled under the slot its pending line was
 * given.
 */
#include "shell/diagnosis_checks.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <cerrno>
#include <cstring>

#include "core/data_words.hpp"
#include "core/event_log.hpp"
#include "core/program_words.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::shell {
namespace {

using diagnostics::Check;
using diagnostics::FolderFacts;
using diagnostics::Section;

std::string version(unsigned major, unsigned minor, unsigned micro) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

// The kind of display by the toolkit's own class for it, without the headers of each
// windowing system: "GdkX11Display", "GdkWaylandDisplay".
std::string display_kind(GdkDisplay* display) {
    if (!display) return {};
    const std::string type = G_OBJECT_TYPE_NAME(display);
    if (type.find("X11") != std::string::npos) return "X11";
    if (type.find("Wayland") != std::string::npos) return "Wayland";
    if (type.find("Broadway") != std::string::npos) return "Broadway";
    return type;
}

// Gathers facts and leaves the judging to folder_check. A path that can't be examined, or isn't a
// folder, returns early, so the write and free-space fields keep their defaults.
FolderFacts look_at(const DataFolder& folder) {
    FolderFacts f;
    f.name = folder.name;
    f.path = folder.path.string();
    f.required = folder.required;
    f.private_expected = folder.private_expected;
    struct stat seen {};
    if (::stat(f.path.c_str(), &seen) != 0) {
        // ENOENT also covers a missing parent folder; any other failure, such as EACCES on the way
        // there, counts as unreadable.
        f.found = errno == ENOENT ? FolderFacts::Found::missing : FolderFacts::Found::unreadable;
        f.error_number = errno;
        return f;
    }
    if (!S_ISDIR(seen.st_mode)) {
        f.found = FolderFacts::Found::not_folder;
        return f;
    }
    // Drops the file-type bits and keeps the permissions with setuid, setgid and sticky: 040700
    // becomes 0700.
    f.mode = seen.st_mode & 07777;
    f.owned_by_user = seen.st_uid == ::geteuid();
    // Writable is what a file made and removed there says, whatever the bits say (a
    // read-only disk, a full one, another owner's rules).
    std::string probe = (folder.path / ".qv-escrita-XXXXXX").string();
    // mkostemp writes the name it chose over the X's, so probe must be a writable buffer, and
    // unlink below then removes the right file. O_CLOEXEC keeps the descriptor out of any program
    // started meanwhile.
    const Fd made(::mkostemp(probe.data(), O_CLOEXEC));
    if (!made) {
        f.write_error = errno;
        f.write_error_text = os_error_text(errno);
    } else {
        ::unlink(probe.c_str());
    }
    struct statvfs room {};
    // f_bavail counts the blocks open to an ordinary user, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4,096,000. Widening before the product keeps it from overflowing where those
    // types are 32 bits. On failure free_bytes keeps its default.
    if (::statvfs(f.path.c_str(), &room) == 0)
        f.free_bytes = static_cast<std::uint64_t>(room.f_bavail) * static_cast<std::uint64_t>(room.f_frsize);
    return f;
}

// A file of the log, at most a little over the size it is kept under; nothing when
// there is none yet.
Result<std::string> read_log_file(const std::filesystem::path& path) {
    // With O_NOFOLLOW a symbolic link in the file's place is an error, not something to read
    // through.
    const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file) {
        if (errno == ENOENT) return std::string();
        return Error{diagnostics::file_error_words(errno)};
    }
    // The newest events are at the end: a file grown past its limit is read from there.
    struct stat seen {};
    const auto keep = static_cast<off_t>(2 * diagnostics::log_file_limit);
    // With a file of five times the limit, reading starts at three times the limit, so the first
    // line may be cut. If the size can't be had, reading starts at the top.
    if (::fstat(file.get(), &seen) == 0 && seen.st_size > keep) ::lseek(file.get(), seen.st_size - keep, SEEK_SET);
    std::string text;
    char buffer[65536];
    // The bound also ends the loop when the file keeps growing while it is read. It is tested
    // before each read, so the text can pass it by less than one buffer.
    while (text.size() < 2 * diagnostics::log_file_limit) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Error{diagnostics::file_error_words(errno)};
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

// The display and version facts are read here, on the caller's thread; only the system's name is
// left to the worker. program_checks runs twice, first for the pending lines and then for the
// results, and a check's name is its slot both times, so a name must not depend on facts.system.
DiagnosisJob program_job(const config::BuildConfig& config, rendering::Path path, GdkDisplay* display) {
    diagnostics::ProgramFacts facts;
    facts.version = std::string(config.version);
    facts.service_host = std::string(config::service_settings().service_host);
    facts.update_key = !config::service_settings().update_public_key.empty();
    facts.app_token = std::string(config::app_token());
    facts.gtk = version(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version());
    facts.webkit = version(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
    facts.software_rendering = path == rendering::Path::software;
    facts.display = display_kind(display);

    DiagnosisJob job;
    for (const auto& check : diagnostics::program_checks(facts)) job.pending.emplace_back(check.name, check);
    // mutable, because the worker completes its own copy of the facts.
    job.run = [facts](DiagnosisLines& lines) mutable {
        // The distribution's own name for itself (os-release's PRETTY_NAME).
        if (gchar* name = g_get_os_info(G_OS_INFO_KEY_PRETTY_NAME)) {
            facts.system = name;
            g_free(name);
        }
        for (auto& check : diagnostics::program_checks(facts)) {
            // Copied before the check is moved from, which would take the name with it.
            const std::string slot = check.name;
            lines.settle(slot, std::move(check));
        }
    };
    return job;
}

// The pending lines are made before the folders move into the closure. The worker then looks at
// one folder after another, so a disk that hangs also holds back the lines after it and the
// login's.
DiagnosisJob data_job(std::vector<DataFolder> folders, std::optional<std::string> cookie_problem) {
    DiagnosisJob job;
    for (const auto& folder : folders)
        job.pending.emplace_back(folder.slot, Check{Section::dados, folder.name, folder.path.string()});
    job.pending.emplace_back("login", Check{Section::dados, "login guardado"});
    job.run = [folders = std::move(folders), cookie_problem = std::move(cookie_problem)](DiagnosisLines& lines) {
        for (const auto& folder : folders) lines.settle(folder.slot, diagnostics::folder_check(look_at(folder)));
        lines.settle("login", diagnostics::login_check(cookie_problem));
    };
    return job;
}

std::function<Result<std::vector<std::string>>()> log_reader(Result<std::filesystem::path> state_dir) {
    return [state_dir = std::move(state_dir)]() -> Result<std::vector<std::string>> {
        // No state folder means no log to read: an empty list, not an error.
        if (!state_dir) return std::vector<std::string>{};
        // Either file may be absent and reads as empty text, but a failure in one gives up the
        // whole read.
        auto older = read_log_file(state_dir.value() / diagnostics::older_log_file_name);
        if (!older) return Error{older.error()};
        auto current = read_log_file(state_dir.value() / diagnostics::log_file_name);
        if (!current) return Error{current.error()};
        return diagnostics::last_events(older.value(), current.value());
    };
}

}  // namespace qv::shell
