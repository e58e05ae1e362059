#include <fcntl.h>

#include <cerrno>

#include "commands/updates/http_get.hpp"
#include "commands/updates/updates.hpp"
#include "commands/updates/updates_folder.hpp"
#include "config/build_config.hpp"
#include "core/installer_rules.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::updates {
namespace {

// Creates or truncates the file and writes every byte. A name the system call would
// cut short at a NUL is refused, so no file ever appears under a shorter name.
Result<std::string> write_whole_file(const std::filesystem::path& path, const BodyBuffer& bytes) {
    const std::string& name = path.native();
    if (name.find('\0') != std::string::npos) return Error{"nao consegui gravar: " + shell::os_error_text(EINVAL)};
    shell::Fd file(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) return Error{"nao consegui gravar: " + shell::os_error_text(errno)};
    if (auto written = shell::write_all(file.get(), bytes.data(), bytes.size()); !written) {
        return Error{"nao consegui gravar: " + written.error()};
    }
    return name;
}

}  // namespace

Result<DownloadJob> prepare_download(const std::string& url, const std::string& name,
                                     const Result<std::filesystem::path>& data_dir) {
    auto address = installer::address(url, config::service_settings().service_host);
    if (!address) return Error{address.error()};
    auto file_name = installer::file_name(name);
    if (!file_name) return Error{file_name.error()};
    auto folder = updates_folder(data_dir);
    if (!folder) return Error{folder.error()};
    return DownloadJob{std::move(folder).value(), std::move(address).value(), std::move(file_name).value()};
}

Result<std::string> run_download(const DownloadJob& job) {
    // Old installers go first, even when this download then fails.
    clean_updates_folder(job.folder);
    auto body = http_get(job.url, installer::max_bytes, job.max_stall);
    if (!body) return Error{body.error()};
    if (body.value().size() < installer::min_bytes) {
        return Error{"o arquivo veio pequeno demais \u2014 download incompleto"};
    }
    return write_whole_file(job.folder / job.file_name, body.value());
}

}  // namespace qv::updates
