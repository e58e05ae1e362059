#include "commands/updates/partial_download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

namespace qv::updates {
namespace {

namespace fs = std::filesystem;

// The partial file and its record are opened without following a link: they are
// this program's own, never something put in their place.
constexpr int own_file = O_CLOEXEC | O_NOFOLLOW;
constexpr mode_t owner_only = 0600;

std::optional<resume::Validator> read_record(const fs::path& file, const std::string& address) {
    shell::Fd fd(::open(file.c_str(), O_RDONLY | own_file));
    if (!fd) return std::nullopt;
    auto text = shell::read_all(fd.get());
    if (!text) return std::nullopt;
    const auto record = nlohmann::json::parse(text.value(), nullptr, false);
    if (!record.is_object()) return std::nullopt;
    const auto string_at = [&](const char* key) -> std::optional<std::string> {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto kept_address = string_at("address");
    const auto etag = string_at("etag");
    const auto last_modified = string_at("last_modified");
    if (!kept_address || *kept_address != address || !etag || !last_modified) return std::nullopt;
    resume::Validator validator{*etag, *last_modified, std::nullopt};
    if (const auto length = record.find("length"); length != record.end() && length->is_number_unsigned()) {
        validator.length = length->get<std::uint64_t>();
    }
    if (validator.etag.empty() && validator.last_modified.empty()) return std::nullopt;
    return validator;
}

// Written beside and renamed over the old record, so that a record is always whole.
Status write_record(const fs::path& folder, const std::string& address, const resume::Validator& validator) {
    nlohmann::json record{{"address", address},
                          {"etag", validator.etag},
                          {"last_modified", validator.last_modified},
                          {"length", validator.length ? nlohmann::json(*validator.length) : nlohmann::json(nullptr)}};
    const std::string text = record.dump();
    const fs::path fresh = folder / (std::string(partial_record_name) + ".novo");
    shell::Fd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | own_file, owner_only));
    if (!fd) return Error{shell::os_error_text(errno)};
    if (auto written = shell::write_all(fd.get(), text.data(), text.size()); !written) return written;
    fd.reset();
    if (::rename(fresh.c_str(), (folder / partial_record_name).c_str()) != 0) {
        const int error = errno;
        ::unlink(fresh.c_str());
        return Error{shell::os_error_text(error)};
    }
    return ok_status();
}

}  // namespace

std::optional<Partial> find_partial(const fs::path& folder, const std::string& address, fs::file_time_type now) {
    const auto validator = read_record(folder / partial_record_name, address);
    if (!validator) return std::nullopt;
    std::error_code failure;
    const fs::path data = folder / partial_name;
    if (!fs::is_regular_file(fs::symlink_status(data, failure))) return std::nullopt;
    const auto size = fs::file_size(data, failure);
    if (failure) return std::nullopt;
    const auto written = fs::last_write_time(data, failure);
    if (failure || now - written > resume::max_age) return std::nullopt;
    if (validator->length && size > *validator->length) return std::nullopt;
    return Partial{size, *validator};
}

void discard_partial(const fs::path& folder) {
    ::unlink((folder / partial_record_name).c_str());
    ::unlink((folder / partial_name).c_str());
}

PartialFileSink::PartialFileSink(fs::path folder, std::string address, std::optional<Partial> resuming,
                                 std::uint64_t limit)
    : folder_(std::move(folder)),
      address_(std::move(address)),
      resuming_(std::move(resuming)),
      limit_(limit),
      resumable_(resuming_.has_value()) {}

bool PartialFileSink::fail(const std::string& why) {
    failure_ = "nao consegui gravar: " + why;
    return false;
}

bool PartialFileSink::begin(const AnswerHead& head) {
    if (!resuming_) return start_whole(head);
    switch (resume::judge(resuming_->validator, resuming_->size, head.status, head.content_range, head.etag,
                          head.last_modified)) {
        case resume::Verdict::go_on:
            return go_on();
        case resume::Verdict::whole_body:
            return start_whole(head);
        case resume::Verdict::start_over:
            start_over_ = true;
            return false;
    }
    return false;
}

bool PartialFileSink::go_on() {
    file_ = shell::Fd(::open((folder_ / partial_name).c_str(), O_WRONLY | O_APPEND | own_file));
    if (!file_) return fail(shell::os_error_text(errno));
    struct stat st {};
    // Changed since it was looked at (another fetch at the same time): not to be joined.
    if (::fstat(file_.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != resuming_->size) {
        file_.reset();
        start_over_ = true;
        return false;
    }
    size_ = resuming_->size;
    return true;
}

bool PartialFileSink::start_whole(const AnswerHead& head) {
    // The old record goes first: new bytes never sit beside a record of other ones.
    ::unlink((folder_ / partial_record_name).c_str());
    resumable_ = false;
    file_ = shell::Fd(::open((folder_ / partial_name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | own_file, owner_only));
    if (!file_) return fail(shell::os_error_text(errno));
    size_ = 0;
    if (const auto validator = resume::from_answer(head.etag, head.last_modified, head.length)) {
        // Without a record the bytes are simply not continued later.
        resumable_ = write_record(folder_, address_, *validator).ok();
    }
    return true;
}

BodySink::Taken PartialFileSink::take(const char* data, std::size_t size) {
    const std::uint64_t room = limit_ - size_;
    const std::size_t taken = size < room ? size : static_cast<std::size_t>(room);
    if (auto written = shell::write_all(file_.get(), data, taken); !written) {
        fail(written.error());
        return Taken::failed;
    }
    size_ += taken;
    return size_ < limit_ ? Taken::all : Taken::enough;
}

}  // namespace qv::updates
