#include "commands/updates/updates_folder.hpp"

#include "commands/updates/partial_download.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::updates {

Result<std::filesystem::path> updates_folder(const Result<std::filesystem::path>& data_dir) {
    if (!data_dir) return Error{"nao achei a pasta do app: " + data_dir.error()};
    auto folder = data_dir.value() / "atualizacoes";
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) return Error{"nao consegui criar a pasta: " + shell::os_error_text(failure.value())};
    return folder;
}

void clean_updates_folder(const std::filesystem::path& folder, bool keep_partial) {
    std::error_code listing;
    for (std::filesystem::directory_iterator it(folder, listing), end; !listing && it != end; it.increment(listing)) {
        std::error_code ignored;
        const auto name = it->path().filename();
        if (keep_partial && (name == partial_name || name == partial_record_name)) continue;
        if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
    }
}

}  // namespace qv::updates
