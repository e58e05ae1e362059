#pragma once
// Helpers for the printing tests: environment overrides, stand-in programs and files
// that appear later (scratch folders and files come from scratch_files.hpp).

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scratch_files.hpp"

namespace qv::printing::testing {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

// Sets (or, with nullopt, unsets) one environment variable for the life of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;
    ~EnvOverride() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The program ignores the broken-pipe signal from its start; tests of its printing
// path must run the same way.
class IgnoreBrokenPipe {
public:
    IgnoreBrokenPipe() { old_ = std::signal(SIGPIPE, SIG_IGN); }
    IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
    IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;
    ~IgnoreBrokenPipe() { std::signal(SIGPIPE, old_); }

private:
    void (*old_)(int) = SIG_DFL;
};

// The program's main context runs all the time, and children that are left to run on
// are reaped from it; this runs it on a thread of its own for the life of the object.
class MainLoopThread {
public:
    MainLoopThread() : loop_(g_main_loop_new(nullptr, FALSE)), thread_([this] { g_main_loop_run(loop_); }) {}
    MainLoopThread(const MainLoopThread&) = delete;
    MainLoopThread& operator=(const MainLoopThread&) = delete;
    ~MainLoopThread() {
        // Queued on the context, so that it also works if the loop has not started yet.
        g_idle_add(
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
        g_main_loop_unref(loop_);
    }

private:
    GMainLoop* loop_;
    std::thread thread_;
};

// An executable bash script.
inline void write_script(const fs::path& path, const std::string& body) {
    write_file(path, "#!/bin/bash\n" + body);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Waits for a file that another process writes (and renames into place when done).
inline bool wait_for_file(const fs::path& path, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Splits "a\0b\0" into {"a", "b"}.
inline std::vector<std::string> split_nul(const std::string& s) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, '\0')) parts.push_back(part);
    return parts;
}

// Every byte value, `rounds` times over.
inline std::string all_byte_values(int rounds = 1) {
    std::string out;
    for (int r = 0; r < rounds; ++r)
        for (int b = 0; b < 256; ++b) out += static_cast<char>(b);
    return out;
}

// Bytes that differ from one position to the next and from one `seed` to another.
inline std::string patterned_bytes(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

}  // namespace qv::printing::testing
