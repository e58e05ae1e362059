// Kept on posix_spawn, not GSubprocess: its child-setup hook (to restore SIGPIPE) forces
// fork() over spawn, and its GErrors reword the system's "... (os error N)" texts callers report.
#include "shell/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace qv::shell {
namespace {

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttr {
    posix_spawnattr_t attr;
    SpawnAttr() { posix_spawnattr_init(&attr); }
    ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

Result<std::pair<Fd, Fd>> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Error{os_error_text(errno)};
    return std::pair<Fd, Fd>{Fd(fds[0]), Fd(fds[1])};
}

// Sets up one of the child's standard streams. `ours` receives our end of a pipe.
Status plan_stream(FileActions& fa, int target, Stream how, bool child_reads, Fd& ours, Fd& theirs) {
    switch (how) {
        case Stream::inherit:
            return ok_status();
        case Stream::null:
            posix_spawn_file_actions_addopen(&fa.actions, target, "/dev/null", child_reads ? O_RDONLY : O_WRONLY, 0);
            return ok_status();
        case Stream::pipe: {
            auto p = make_pipe();
            if (!p) return Error{p.error()};
            auto& [read_end, write_end] = p.value();
            ours = std::move(child_reads ? write_end : read_end);
            theirs = std::move(child_reads ? read_end : write_end);
            posix_spawn_file_actions_adddup2(&fa.actions, theirs.get(), target);
            return ok_status();
        }
    }
    return ok_status();
}

}  // namespace

Child::~Child() {
    if (pid_ > 0) detach();
}

Result<ExitStatus> Child::wait() {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Error{os_error_text(errno)};
    pid_ = -1;
    ExitStatus s;
    s.exited = WIFEXITED(status);
    s.code = s.exited ? WEXITSTATUS(status) : 0;
    return s;
}

void Child::detach() {
    if (pid_ <= 0) return;
    // GLib reaps the child from the main loop; no thread waits on it.
    g_child_watch_add(
        pid_, [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }, nullptr);
    pid_ = -1;
}

Result<Child> spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty()) return Error{os_error_text(EINVAL)};
    // Arguments reach the child as they are: an embedded NUL would cut one short, so
    // such an argument is refused rather than silently shortened.
    for (const auto& a : argv) {
        if (a.find('\0') != std::string::npos) return Error{os_error_text(EINVAL)};
    }
    Child child;
    Fd child_in, child_out, child_err;
    FileActions fa;
    if (auto s = plan_stream(fa, STDIN_FILENO, options.in, true, child.in, child_in); !s) return Error{s.error()};
    if (auto s = plan_stream(fa, STDOUT_FILENO, options.out, false, child.out, child_out); !s) return Error{s.error()};
    if (auto s = plan_stream(fa, STDERR_FILENO, options.err, false, child.err, child_err); !s) return Error{s.error()};

    SpawnAttr sa;
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&sa.attr, &defaults);
    posix_spawnattr_setsigmask(&sa.attr, &empty);
    posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa.actions, &sa.attr, args.data(), environ);
    if (rc != 0) return Error{os_error_text(rc)};
    child.pid_ = pid;
    return child;
}

Result<Captured> run_and_capture(const std::vector<std::string>& argv) {
    auto started = spawn(argv, {Stream::null, Stream::pipe, Stream::pipe});
    if (!started) return Error{started.error()};
    Child child = std::move(started).value();
    // Both pipes are drained together so that neither can fill up and stall the child.
    Captured captured;
    pollfd fds[2] = {{child.out.get(), POLLIN, 0}, {child.err.get(), POLLIN, 0}};
    char buf[16384];
    int open_streams = 2;
    while (open_streams > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return Error{os_error_text(errno)};
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Error{os_error_text(errno)};
            if (n == 0) {
                fds[k].fd = -1;
                --open_streams;
            } else if (k == 0) {
                captured.out.append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    auto status = child.wait();
    if (!status) return Error{status.error()};
    captured.status = status.value();
    return captured;
}

}  // namespace qv::shell
