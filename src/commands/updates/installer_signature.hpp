#pragma once
// The installer's signature, checked against the release key built into the program
// before the installer is kept (libsodium's Ed25519 and BLAKE2b).

#include <cstdint>
#include <string_view>

#include "core/minisign.hpp"
#include "core/result.hpp"

namespace qv::updates {

inline constexpr char invalid_signature[] = "assinatura do instalador invalida";

// Whether `signature_file` (a .minisig text) is `key`'s signature of the first `size`
// bytes of the open file `installer`, trusted comment included. The file is read, not
// held in memory, where the signature is of its hash. Error: invalid_signature,
// whatever is wrong with it.
Status check_signature(const minisign::PublicKey& key, std::string_view signature_file, int installer,
                       std::uint64_t size);

}  // namespace qv::updates
