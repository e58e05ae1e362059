#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "commands/updates/http_get.hpp"
#include "commands/updates/installer_signature.hpp"
#include "commands/updates/partial_download.hpp"
#include "commands/updates/updates.hpp"
#include "commands/updates/updates_folder.hpp"
#include "config/build_config.hpp"
#include "core/installer_rules.hpp"
#include "core/resume_rule.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::updates {
namespace {

namespace fs = std::filesystem;

// The signature from beside the installer, under the installer's own address rule,
// and the check. A signature that is not there (the server says so) is no signature;
// one that cannot be fetched for another reason says why.
Status check_against_signature(const DownloadJob& job, const fs::path& installer, std::uint64_t size) {
    auto address = installer::address(installer::signature_address(job.url), config::service_settings().service_host);
    if (!address) return Error{invalid_signature};
    long status = 0;
    // One byte past the limit tells a signature too large from one just at it.
    auto signature = http_get_text(address.value(), minisign::max_signature_file + 1, job.max_stall, &status);
    if (!signature) {
        if (status == 404 || status == 410) return Error{invalid_signature};
        std::string why = signature.error();
        constexpr std::string_view fetch_prefix = "nao consegui baixar: ";
        if (why.starts_with(fetch_prefix)) why.erase(0, fetch_prefix.size());
        return Error{"nao consegui baixar a assinatura: " + why};
    }
    const std::string& text = signature.value();
    if (text.size() > minisign::max_signature_file) return Error{invalid_signature};
    shell::Fd file(::open(installer.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file) return Error{invalid_signature};
    return check_signature(*job.key, text, file.get(), size);
}

// The fetch into the partial file, continuing what an earlier one left when the
// server still has the same file. A range answer that is not the rest of it is asked
// again once, whole.
Result<std::uint64_t> fetch_into_partial(const DownloadJob& job, std::optional<Partial> partial) {
    for (int attempt = 0;; ++attempt) {
        if (partial && !resume::worth_continuing(partial->validator, partial->size, installer::max_bytes)) {
            partial.reset();
        }
        if (!partial) discard_partial(job.folder);
        PartialFileSink sink(job.folder, job.url.href(), partial, installer::max_bytes);
        GetOptions options;
        options.max_stall = job.max_stall;
        if (partial) {
            options.from = partial->size;
            options.if_range = resume::if_range(partial->validator);
        }
        long status = 0;
        auto fetched = http_get(job.url, sink, options, &status);
        if (fetched) return sink.size();
        // 416: the server has no such range any more (the file shrank).
        if ((sink.start_over() || (partial && status == 416)) && attempt == 0) {
            partial.reset();
            continue;
        }
        // Kept for the next fetch: what arrived of a file the server can name, unless
        // the server says the address has nothing (any more).
        if (!sink.resumable() || status == 404 || status == 410) discard_partial(job.folder);
        return Error{fetched.error()};
    }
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

Result<std::string> run_download(const DownloadJob& job, FetchFacts* facts) {
    FetchFacts ignored;
    FetchFacts& seen = facts ? *facts : ignored;
    // One fetch at a time in the folder: two at once would write the same partial file.
    // The lock is on the folder itself, which no cleaning removes; it goes with the
    // descriptor, whatever way this ends.
    shell::Fd folder_lock(::open(job.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (folder_lock && ::flock(folder_lock.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    auto partial = find_partial(job.folder, job.url.href(), fs::file_time_type::clock::now());
    // Old installers go first, even when this download then fails; only the bytes of an
    // earlier, cut-off fetch of this same address stay, to be continued.
    clean_updates_folder(job.folder, partial.has_value());
    auto fetched = fetch_into_partial(job, std::move(partial));
    if (!fetched) return Error{fetched.error()};

    // From here on the bytes are whole: whatever fails, they are not continued.
    const fs::path received = job.folder / partial_name;
    const std::uint64_t size = fetched.value();
    seen.size = size;
    if (size < installer::min_bytes) {
        discard_partial(job.folder);
        return Error{"o arquivo veio pequeno demais \u2014 download incompleto"};
    }
    if (job.key) {
        auto checked = check_against_signature(job, received, size);
        // A signature that could not be fetched was not checked.
        if (checked || checked.error() == invalid_signature) seen.signature_valid = checked.ok();
        if (!checked) {
            discard_partial(job.folder);
            return Error{checked.error()};
        }
    }
    // Only a whole, checked file ever takes the installer's name, in one step. A name
    // the system call would cut short at a NUL is refused, so no file ever appears
    // under a shorter name.
    const fs::path saved = job.folder / job.file_name;
    int error = 0;
    if (saved.native().find('\0') != std::string::npos) {
        error = EINVAL;
    } else if (::rename(received.c_str(), saved.c_str()) != 0) {
        error = errno;
    }
    discard_partial(job.folder);
    if (error != 0) return Error{"nao consegui gravar: " + shell::os_error_text(error)};
    return saved.native();
}

}  // namespace qv::updates
