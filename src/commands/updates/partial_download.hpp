#pragma once
// What a cut-off installer fetch leaves for the next one: the bytes that arrived, in a
// hidden file of the updates folder (an installer's name never begins with "."), and
// beside it a record of what they are the start of (the address, the validator, the
// announced length). Both are the user's alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/updates/http_get.hpp"
#include "core/resume_rule.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::updates {

inline constexpr char partial_name[] = ".instalador-parcial";
inline constexpr char partial_record_name[] = ".instalador-parcial.json";

struct Partial {
    std::uint64_t size = 0;
    resume::Validator validator;
};

// The bytes an earlier fetch of `address` left in `folder`, when they may be continued:
// a record that reads, for the same address, last written within resume::max_age of
// `now`, and the bytes no more than the record allows.
std::optional<Partial> find_partial(const std::filesystem::path& folder, const std::string& address,
                                    std::filesystem::file_time_type now);

// Removes the bytes and their record.
void discard_partial(const std::filesystem::path& folder);

// Writes a body into the partial file as it arrives: after what `resuming` holds when
// the answer is the rest of the same file, from the start on a whole answer (with a new
// record, when the answer has a validator). At most `limit` bytes in all.
class PartialFileSink final : public BodySink {
public:
    PartialFileSink(std::filesystem::path folder, std::string address, std::optional<Partial> resuming,
                    std::uint64_t limit);

    bool begin(const AnswerHead& head) override;
    Taken take(const char* data, std::size_t size) override;
    [[nodiscard]] std::string failure() const override { return failure_; }

    // The answer was not the rest of the file that was kept: it has to be asked again.
    [[nodiscard]] bool start_over() const { return start_over_; }
    // What is on disk may be continued by a later fetch.
    [[nodiscard]] bool resumable() const { return resumable_; }
    // Bytes in the partial file.
    [[nodiscard]] std::uint64_t size() const { return size_; }

private:
    bool start_whole(const AnswerHead& head);
    bool go_on();
    bool fail(const std::string& why);

    std::filesystem::path folder_;
    std::string address_;
    std::optional<Partial> resuming_;
    std::uint64_t limit_;
    shell::Fd file_;
    std::uint64_t size_ = 0;
    bool resumable_;
    bool start_over_ = false;
    std::string failure_;
};

}  // namespace qv::updates
