#include "shell/report_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/data_words.hpp"
#include "core/report_name.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::shell {
namespace {

// The hidden file goes whatever way the save ends; once it has its final name as well,
// removing the hidden one leaves that.
class HiddenFile {
public:
    explicit HiddenFile(std::string path) : path_(std::move(path)) {}
    HiddenFile(const HiddenFile&) = delete;
    HiddenFile& operator=(const HiddenFile&) = delete;
    ~HiddenFile() { ::unlink(path_.c_str()); }
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

Error failure(int error_number) { return Error{diagnostics::file_error_words(error_number)}; }

// Gives the hidden file `name` unless something has that name already: a second link
// (the hidden one then goes), or, where the file system has no links, a rename that
// refuses to replace. False with errno EEXIST when the name is taken.
bool place(const HiddenFile& hidden, const std::filesystem::path& target) {
    if (::link(hidden.path().c_str(), target.c_str()) == 0) return true;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    return ::renameat2(AT_FDCWD, hidden.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

Result<std::filesystem::path> save_report(const std::filesystem::path& folder, const diagnostics::LocalTime& made,
                                          std::string_view text) {
    std::error_code made_folder;
    std::filesystem::create_directories(folder, made_folder);
    if (made_folder) return failure(made_folder.value());

    std::string pattern = (folder / ".diagnostico-quorvane-XXXXXX").string();
    const Fd file(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!file) return failure(errno);
    const HiddenFile hidden(pattern);
    if (auto written = write_all(file.get(), text.data(), text.size()); !written) return failure(errno ? errno : EIO);
    // Whole on the disk before it has a name anyone reads.
    if (::fsync(file.get()) != 0) return failure(errno);

    int error_number = 0;
    std::filesystem::path saved;
    // A name is taken when something has it already, whether seen beforehand or met as
    // the file is placed: the next number is tried then.
    auto name = diagnostics::free_report_file_name(made, [&](const std::string& candidate) {
        if (error_number != 0) return false;
        const auto target = folder / candidate;
        if (place(hidden, target)) {
            saved = target;
            return false;
        }
        if (errno == EEXIST) return true;
        error_number = errno;
        return false;
    });
    if (error_number != 0) return failure(error_number);
    if (!name) return Error{name.error()};
    return saved;
}

}  // namespace qv::shell
