#include "commands/updates/body_buffer.hpp"

#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qv::updates {
namespace {

// An installer is hundreds of megabytes of fresh memory: faulting it in 2 MiB pages
// instead of 4 KiB ones is most of the gap to writing straight to disk.
char* allocate_large(std::size_t capacity) {
#if defined(__linux__)
    constexpr std::size_t huge = std::size_t{2} << 20;
    if (capacity >= huge) {
        const std::size_t rounded = (capacity + huge - 1) / huge * huge;
        auto* block = static_cast<char*>(std::aligned_alloc(huge, rounded));
        if (block) (void)madvise(block, rounded, MADV_HUGEPAGE);  // a hint; refusal changes nothing
        return block;
    }
#endif
    return static_cast<char*>(std::malloc(capacity));
}

}  // namespace

bool BodyBuffer::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    auto* grown = bytes_ ? static_cast<char*>(std::realloc(bytes_.get(), capacity)) : allocate_large(capacity);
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
