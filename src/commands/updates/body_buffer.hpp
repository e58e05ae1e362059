#pragma once
// The bytes of a response body, held once. Growing goes through realloc, which moves
// a large block by remapping its pages instead of copying them, so even a body of
// unannounced length never sits in memory twice.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace qv::updates {

class BodyBuffer {
public:
    // Room for `capacity` bytes in all; false when the memory cannot be had.
    [[nodiscard]] bool reserve(std::size_t capacity);
    // Appends within the room already reserved.
    void append(const char* data, std::size_t size);

    [[nodiscard]] const char* data() const { return bytes_.get(); }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace qv::updates
