#pragma once
// Child processes: arguments as a vector (no shell), found through PATH, with the
// broken-pipe signal back at its default in the child.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::shell {

enum class Stream { inherit, null, pipe };

struct SpawnOptions {
    Stream in = Stream::null;
    Stream out = Stream::null;
    Stream err = Stream::null;
};

// How a waited-for child ended.
struct ExitStatus {
    bool exited = false;  // ended normally (not by a signal)
    int code = 0;         // exit code when exited
    [[nodiscard]] bool success() const { return exited && code == 0; }
};

class Child {
public:
    Child() = default;
    // The process belongs to one object only: a moved-from Child no longer owns it (or
    // it would hand it to the background reaper while the new owner waits for it).
    Child(Child&& o) noexcept
        : in(std::move(o.in)), out(std::move(o.out)), err(std::move(o.err)), pid_(std::exchange(o.pid_, -1)) {}
    Child& operator=(Child&& o) noexcept {
        if (this != &o) {
            detach();
            in = std::move(o.in);
            out = std::move(o.out);
            err = std::move(o.err);
            pid_ = std::exchange(o.pid_, -1);
        }
        return *this;
    }
    Child(const Child&) = delete;
    // A child that was never waited for is reaped in the background.
    ~Child();

    Fd in, out, err;  // our ends of the pipes asked for
    [[nodiscard]] pid_t pid() const { return pid_; }
    // Waits for the child to end (retrying after interruptions).
    Result<ExitStatus> wait();
    // Leaves the child to run on; it is reaped when it ends.
    void detach();

private:
    friend Result<Child> spawn(const std::vector<std::string>&, const SpawnOptions&);
    pid_t pid_ = -1;
};

// Starts argv[0], looked up in PATH. The error text is the system's ("... (os error N)").
Result<Child> spawn(const std::vector<std::string>& argv, const SpawnOptions& options);

struct Captured {
    ExitStatus status;
    std::string out;
};

// Runs a program with no input, collects its standard output (standard error is
// read and dropped) and waits for it.
Result<Captured> run_and_capture(const std::vector<std::string>& argv);

}  // namespace qv::shell
