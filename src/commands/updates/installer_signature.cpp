#include "commands/updates/installer_signature.hpp"

#include <sodium.h>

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

}  // namespace

Status check_signature(const minisign::PublicKey& key, std::string_view signature_file, const BodyBuffer& installer) {
    if (!library_ready()) return Error{invalid_signature};
    const std::optional<minisign::Signature> signature = minisign::read_signature(signature_file);
    // A signature by another key is no signature of this release.
    if (!signature || signature->key_id != key.key_id) return Error{invalid_signature};

    const auto* bytes = reinterpret_cast<const unsigned char*>(installer.data());
    if (signature->prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        static_assert(crypto_generichash_BYTES_MAX == 64, "the signed hash is BLAKE2b-512");
        if (crypto_generichash(hash.data(), hash.size(), bytes, installer.size(), nullptr, 0) != 0)
            return Error{invalid_signature};
        if (!verifies(signature->signature, hash.data(), hash.size(), key)) return Error{invalid_signature};
    } else if (!verifies(signature->signature, bytes, installer.size(), key)) {
        return Error{invalid_signature};
    }
    // The trusted comment is signed together with the signature it follows.
    std::vector<unsigned char> global(signature->signature.begin(), signature->signature.end());
    global.insert(global.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
    if (!verifies(signature->global_signature, global.data(), global.size(), key)) return Error{invalid_signature};
    return ok_status();
}

}  // namespace qv::updates
