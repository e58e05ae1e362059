#include "commands/updates/updates_diagnosis.hpp"

namespace qv::updates {

shell::DiagnosisSource updates_diagnosis(std::shared_ptr<const LastInstaller> last) {
    return [last = std::move(last)] {
        // Taken now, on the thread that keeps it.
        const diagnostics::Check check = diagnostics::installer_check(last ? *last : std::nullopt);
        shell::DiagnosisJob job;
        job.pending.emplace_back("instalador", diagnostics::Check{check.section, check.name});
        job.run = [check](shell::DiagnosisLines& lines) { lines.settle("instalador", check); };
        return job;
    };
}

}  // namespace qv::updates
