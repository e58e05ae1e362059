#include "commands/updates/body_buffer.hpp"

#include <cstring>

namespace qv::updates {

bool BodyBuffer::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    auto* grown = static_cast<char*>(std::realloc(bytes_.get(), capacity));
    if (!grown) return false;  // the old block is still there, and still ours
    (void)bytes_.release();
    bytes_.reset(grown);
    capacity_ = capacity;
    return true;
}

void BodyBuffer::append(const char* data, std::size_t size) {
    if (size == 0) return;
    std::memcpy(bytes_.get() + size_, data, size);
    size_ += size;
}

}  // namespace qv::updates
