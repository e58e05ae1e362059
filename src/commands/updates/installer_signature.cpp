#include "commands/updates/installer_signature.hpp"

#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace qv::updates {
namespace {

// The library sets itself up once per process; later calls only say it is ready.
bool library_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool verifies(const std::array<std::uint8_t, 64>& signature, const unsigned char* message, std::size_t size,
              const minisign::PublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), message, size, key.key.data()) == 0;
}

bool hash_of(int file, std::uint64_t size, std::array<unsigned char, crypto_generichash_BYTES_MAX>& hash) {
    crypto_generichash_state state;
    if (crypto_generichash_init(&state, nullptr, 0, hash.size()) != 0) return false;
    std::vector<unsigned char> block(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
        const ssize_t n = ::pread(file, block.data(), wanted, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        crypto_generichash_update(&state, block.data(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return crypto_generichash_final(&state, hash.data(), hash.size()) == 0;
}

// The older form signs the whole file itself: it is mapped, not copied.
bool verifies_whole(const minisign::Signature& signature, int file, std::uint64_t size,
                    const minisign::PublicKey& key) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    if (mapped == MAP_FAILED) return false;
    const bool good = verifies(signature.signature, static_cast<const unsigned char*>(mapped), size, key);
    ::munmap(mapped, size);
    return good;
}

}  // namespace

Status check_signature(const minisign::PublicKey& key, std::string_view signature_file, int installer,
                       std::uint64_t size) {
    if (!library_ready() || size == 0) return Error{invalid_signature};
    const std::optional<minisign::Signature> signature = minisign::read_signature(signature_file);
    // A signature by another key is no signature of this release.
    if (!signature || signature->key_id != key.key_id) return Error{invalid_signature};

    if (signature->prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        static_assert(crypto_generichash_BYTES_MAX == 64, "the signed hash is BLAKE2b-512");
        if (!hash_of(installer, size, hash)) return Error{invalid_signature};
        if (!verifies(signature->signature, hash.data(), hash.size(), key)) return Error{invalid_signature};
    } else if (!verifies_whole(*signature, installer, size, key)) {
        return Error{invalid_signature};
    }
    // The trusted comment is signed together with the signature it follows.
    std::vector<unsigned char> global(signature->signature.begin(), signature->signature.end());
    global.insert(global.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
    if (!verifies(signature->global_signature, global.data(), global.size(), key)) return Error{invalid_signature};
    return ok_status();
}

}  // namespace qv::updates
