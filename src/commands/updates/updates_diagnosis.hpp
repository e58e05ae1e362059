#pragma once
// The Diagnóstico window's Atualização section: the last installer this run fetched.

#include <memory>
#include <optional>

#include "core/update_words.hpp"
#include "shell/diagnosis.hpp"

namespace qv::updates {

// Kept on the user-interface thread as each fetch ends.
using LastInstaller = std::optional<diagnostics::InstallerFetch>;

shell::DiagnosisSource updates_diagnosis(std::shared_ptr<const LastInstaller> last);

}  // namespace qv::updates
