#pragma once
// File descriptors: one owner for each, whole reads and writes, and the system's text
// for an error number. Child processes' pipes and the files the program writes use them.

#include <cstddef>
#include <string>
#include <utility>

#include "core/result.hpp"

namespace qv::shell {

// "<system message> (os error N)".
std::string os_error_text(int error_number);

// A file descriptor owned by one object.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept;
    Fd& operator=(Fd&& o) noexcept;
    ~Fd();
    [[nodiscard]] int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset();

private:
    int fd_ = -1;
};

// Writes all of data, continuing after partial and interrupted writes. A write that
// takes nothing gives "failed to write whole buffer".
Status write_all(int fd, const char* data, std::size_t size);

// Reads until end of file.
Result<std::string> read_all(int fd);

// Reads two descriptors (a child's output and its errors) until both end, taking from
// whichever has something, so that neither writer waits on a full pipe.
Result<std::pair<std::string, std::string>> read_both(int first, int second);

}  // namespace qv::shell
