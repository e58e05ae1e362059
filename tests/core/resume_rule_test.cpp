/*
 * Checks the rules for continuing a download that broke off. From the first answer from_answer
 * keeps a Validator, worth_continuing weighs the bytes already held against the length and a
 * limit, and if_range gives the value that makes the new request conditional. When the server
 * replies, parse_content_range reads which bytes it sent and judge decides whether to append them,
 * take a whole new body or start over.
 */
#include "core/resume_rule.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using qv::resume::Validator;
using qv::resume::Verdict;

// A strong tag wins over the date, and blanks around it are dropped before it is kept. The date
// serves only when the tag is unusable, and with neither there is no Validator, so the broken
// download has nothing to be conditional on.
TEST(ResumeRule, KeepsOnlyAValidatorARangeCanBeConditionalOn) {
    const struct {
        std::string etag, last_modified;
        bool kept;
        std::string if_range;
    } cases[] = {
        {"\"v1\"", "", true, "\"v1\""},
        {" \"v1\" ", "Tue, 15 Dec 2026 10:00:00 GMT", true, "\"v1\""},
        {"", "Tue, 15 Dec 2026 10:00:00 GMT", true, "Tue, 15 Dec 2026 10:00:00 GMT"},
        // A weak tag may not be used in If-Range; the date still can.
        {"W/\"v1\"", "Tue, 15 Dec 2026 10:00:00 GMT", true, "Tue, 15 Dec 2026 10:00:00 GMT"},
        {"W/\"v1\"", "", false, ""},
        {"v1", "", false, ""},  // not a tag at all
        {"\"a\"b\"", "", false, ""},
        {"", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.etag + " | " + c.last_modified);
        const auto kept = qv::resume::from_answer(c.etag, c.last_modified, 1000);
        ASSERT_EQ(kept.has_value(), c.kept);
        if (kept) {
            EXPECT_EQ(qv::resume::if_range(*kept), c.if_range);
            EXPECT_EQ(kept->length, 1000u);
        }
    }
}

// The second argument is the number of bytes held and the third the limit. With 1000 announced, 1
// and 999 are the ends of the accepted range; without an announced length only the limit bounds
// it, so 4999 of 5000 still passes.
TEST(ResumeRule, ContinuesOnlyWhatIsPartlyThere) {
    const Validator announced{"\"v1\"", "", 1000};
    const Validator unannounced{"\"v1\"", "", std::nullopt};
    EXPECT_TRUE(qv::resume::worth_continuing(announced, 1, 5000));
    EXPECT_TRUE(qv::resume::worth_continuing(announced, 999, 5000));
    EXPECT_FALSE(qv::resume::worth_continuing(announced, 0, 5000));
    EXPECT_FALSE(qv::resume::worth_continuing(announced, 1000, 5000));  // whole: the last step was not taken
    EXPECT_FALSE(qv::resume::worth_continuing(announced, 1200, 5000));  // more than there is
    EXPECT_FALSE(qv::resume::worth_continuing(announced, 800, 800));    // already at the limit
    EXPECT_TRUE(qv::resume::worth_continuing(unannounced, 4999, 5000));
}

TEST(ResumeRule, ReadsContentRange) {
    using qv::resume::ContentRange;
    // The last position is inclusive, so a whole of 1000 bytes ends at 999, and 300-999/999 names
    // a byte that does not exist. The overflow row starts at 2 to the power of 64: wrapped to 64
    // bits it would read as a valid 0-1.
    const struct {
        const char* text;
        std::optional<ContentRange> range;
    } cases[] = {
        {"bytes 300-999/1000", ContentRange{300, 999, 1000}},
        {" bytes 0-0/1 ", ContentRange{0, 0, 1}},
        {"bytes 300-999/*", ContentRange{300, 999, std::nullopt}},
        {"bytes 300-999/999", std::nullopt},  // ends past the whole
        {"bytes 999-300/1000", std::nullopt},
        {"bytes */1000", std::nullopt},  // the 416 form: no range
        {"bytes 300-/1000", std::nullopt},
        {"bytes -300-999/1000", std::nullopt},
        {"bytes 300-999/10x", std::nullopt},
        {"items 300-999/1000", std::nullopt},
        {"bytes 18446744073709551616-18446744073709551617/*", std::nullopt},  // past 64 bits
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto range = qv::resume::parse_content_range(c.text);
        ASSERT_EQ(range.has_value(), c.range.has_value());
        if (range) {
            EXPECT_EQ(range->first, c.range->first);
            EXPECT_EQ(range->last, c.range->last);
            EXPECT_EQ(range->complete, c.range->complete);
        }
    }
}

// Each row holds 300 bytes, so a partial answer has to start at 300; one that starts at 0 would
// repeat what is there. A tag missing from a 206 is accepted, because If-Range has already made
// the range conditional on it, but a different tag, date or length means another file.
TEST(ResumeRule, JoinsOnlyTheRestOfTheSameFile) {
    const Validator by_tag{"\"v1\"", "", 1000};
    const Validator by_date{"", "Tue, 15 Dec 2026 10:00:00 GMT", 1000};
    const Validator unannounced{"\"v1\"", "", std::nullopt};
    const struct {
        const char* what;
        const Validator& kept;
        long status;
        const char *range, *etag, *date;
        Verdict verdict;
    } cases[] = {
        {"the rest", by_tag, 206, "bytes 300-999/1000", "\"v1\"", "", Verdict::go_on},
        {"the rest, no tag repeated", by_tag, 206, "bytes 300-999/1000", "", "", Verdict::go_on},
        {"the rest, length unknown", by_tag, 206, "bytes 300-999/*", "\"v1\"", "", Verdict::go_on},
        {"the rest of a body first sent without a length", unannounced, 206, "bytes 300-999/1000", "", "",
         Verdict::go_on},
        {"by date", by_date, 206, "bytes 300-999/1000", "", "Tue, 15 Dec 2026 10:00:00 GMT", Verdict::go_on},
        // If-Range failed, or the server ignores ranges: the whole new file.
        {"the whole file", by_tag, 200, "", "\"v2\"", "", Verdict::whole_body},
        {"another tag", by_tag, 206, "bytes 300-999/1000", "\"v2\"", "", Verdict::start_over},
        {"another date", by_date, 206, "bytes 300-999/1000", "", "Wed, 16 Dec 2026 10:00:00 GMT", Verdict::start_over},
        {"another length", by_tag, 206, "bytes 300-1199/1200", "\"v1\"", "", Verdict::start_over},
        {"another start", by_tag, 206, "bytes 0-999/1000", "\"v1\"", "", Verdict::start_over},
        {"a range it cannot read (several parts)", by_tag, 206, "", "\"v1\"", "", Verdict::start_over},
        {"nothing there to send", by_tag, 416, "bytes */1000", "", "", Verdict::start_over},
        {"some other success", by_tag, 204, "", "", "", Verdict::start_over},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qv::resume::judge(c.kept, 300, c.status, c.range, c.etag, c.date), c.verdict);
    }
}

}  // namespace
