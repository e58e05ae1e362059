#pragma once
// The Atualização section: the last installer this run fetched — where from, how big,
// what its signature said — or that none was.

#include <cstdint>
#include <optional>
#include <string>

#include "core/diagnostic_report.hpp"
#include "core/local_time.hpp"

namespace qv::diagnostics {

struct InstallerFetch {
    LocalTime when{};
    std::string address{};                  // without its query or fragment
    std::optional<std::uint64_t> size{};    // the bytes received, when the fetch got that far
    bool key_built_in = false;              // the build checks installers' signatures
    std::optional<bool> signature_valid{};  // nothing: not checked
    std::string error{};                    // empty: the installer was kept
};

// "último instalador": "nenhum instalador baixado nesta execução", the installer kept
// with its size and signature, or what went wrong.
Check installer_check(const std::optional<InstallerFetch>& last);

}  // namespace qv::diagnostics
