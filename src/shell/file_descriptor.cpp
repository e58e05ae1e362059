/*
 * Turns error numbers into text, gives a descriptor a single move-only owner, and repeats read,
 * write and poll until the data has gone through. The loops take plain descriptor numbers and
 * leave them open, so closing stays with the caller. An interrupted call is tried again; other
 * failures end the loop with an Error.
 */
#include "shell/file_descriptor.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::shell {

std::string os_error_text(int error_number) {
    char buf[256];
    // GNU strerror_r returns the message, which may not be in buf.
    const char* message = strerror_r(error_number, buf, sizeof buf);
    return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

// The source is left at -1, so its destructor closes nothing.
Fd::Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
Fd& Fd::operator=(Fd&& o) noexcept {
    // Without this test, moving an object onto itself would close its descriptor and leave it
    // empty.
    if (this != &o) {
        reset();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}
Fd::~Fd() { reset(); }
void Fd::reset() {
    // Zero is a valid descriptor; only negative values mean none.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Status write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error{os_error_text(errno)};
        }
        if (n == 0) return Error{"failed to write whole buffer"};
        // After a write that took 4096 of 10000 bytes, the next one starts at byte 4096 with 5904
        // left.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return ok_status();
}

Result<std::string> read_all(int fd) {
    std::string out;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // What was read before the error is discarded.
            return Error{os_error_text(errno)};
        }
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

Result<std::pair<std::string, std::string>> read_both(int first, int second) {
    std::pair<std::string, std::string> read;
    pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    std::string* into[2] = {&read.first, &read.second};
    char buf[16384];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return Error{os_error_text(errno)};
        }
        for (int i = 0; i < 2; ++i) {
            // poll reports a hang-up or an error though only POLLIN was asked for, so a closed
            // pipe still reaches the read that finds its end.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return Error{os_error_text(errno)};
            }
            if (n == 0)
                fds[i].fd = -1;  // ended; poll leaves a negative descriptor alone
            else
                into[i]->append(buf, static_cast<std::size_t>(n));
        }
    }
    return read;
}

}  // namespace qv::shell
