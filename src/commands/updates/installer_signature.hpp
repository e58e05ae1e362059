#pragma once
// The installer's signature, checked against the release key built into the program
// before the installer is kept (libsodium's Ed25519 and BLAKE2b).

#include <string_view>

#include "commands/updates/body_buffer.hpp"
#include "core/minisign.hpp"
#include "core/result.hpp"

namespace qv::updates {

inline constexpr char invalid_signature[] = "assinatura do instalador invalida";

// Whether `signature_file` (a .minisig text) is `key`'s signature of `installer`, trusted
// comment included. Error: invalid_signature, whatever is wrong with it.
Status check_signature(const minisign::PublicKey& key, std::string_view signature_file, const BodyBuffer& installer);

}  // namespace qv::updates
