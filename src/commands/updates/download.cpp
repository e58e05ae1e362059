#include <fcntl.h>

#include <cerrno>

#include "commands/updates/http_get.hpp"
#include "commands/updates/installer_signature.hpp"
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

// The signature from beside the installer, under the installer's own address rule,
// and the check. A signature that is not there (the server says so) is no signature;
// one that cannot be fetched for another reason says why.
Status check_against_signature(const DownloadJob& job, const BodyBuffer& installer_bytes) {
    auto address = installer::address(installer::signature_address(job.url), config::service_settings().service_host);
    if (!address) return Error{invalid_signature};
    long status = 0;
    // One byte past the limit tells a signature too large from one just at it.
    auto signature = http_get(address.value(), minisign::max_signature_file + 1, job.max_stall, &status);
    if (!signature) {
        if (status == 404 || status == 410) return Error{invalid_signature};
        std::string why = signature.error();
        constexpr std::string_view fetch_prefix = "nao consegui baixar: ";
        if (why.starts_with(fetch_prefix)) why.erase(0, fetch_prefix.size());
        return Error{"nao consegui baixar a assinatura: " + why};
    }
    const BodyBuffer& text = signature.value();
    if (text.size() > minisign::max_signature_file) return Error{invalid_signature};
    return check_signature(*job.key, std::string_view(text.data(), text.size()), installer_bytes);
}

}  // namespace

Result<DownloadJob> prepare_download(const std::string& url, const std::string& name,
                                     const Result<std::filesystem::path>& data_dir, std::string_view public_key) {
    auto address = installer::address(url, config::service_settings().service_host);
    if (!address) return Error{address.error()};
    auto file_name = installer::file_name(name);
    if (!file_name) return Error{file_name.error()};
    std::optional<minisign::PublicKey> key;
    if (!public_key.empty()) {
        // A build whose key cannot be read accepts no installer at all.
        key = minisign::read_public_key(public_key);
        if (!key) return Error{invalid_signature};
    }
    auto folder = updates_folder(data_dir);
    if (!folder) return Error{folder.error()};
    return DownloadJob{std::move(folder).value(), std::move(address).value(), std::move(file_name).value(),
                       installer::max_stall, key};
}

Result<std::string> run_download(const DownloadJob& job) {
    // Old installers go first, even when this download then fails.
    clean_updates_folder(job.folder);
    auto body = http_get(job.url, installer::max_bytes, job.max_stall);
    if (!body) return Error{body.error()};
    if (body.value().size() < installer::min_bytes) {
        return Error{"o arquivo veio pequeno demais \u2014 download incompleto"};
    }
    if (job.key) {
        if (auto checked = check_against_signature(job, body.value()); !checked) return Error{checked.error()};
    }
    return write_whole_file(job.folder / job.file_name, body.value());
}

}  // namespace qv::updates
