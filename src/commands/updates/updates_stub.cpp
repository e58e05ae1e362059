// Stand-in until the installer download lands.
#include "commands/updates/updates.hpp"

namespace qv::updates {

Result<DownloadJob> prepare_download(const std::string&, const std::string&, const Result<std::filesystem::path>&) {
    return Error{"atualizacao ainda nao disponivel"};
}
Result<std::string> run_download(const DownloadJob&) { return Error{"atualizacao ainda nao disponivel"}; }

}  // namespace qv::updates
