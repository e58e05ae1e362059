// The printing commands against a real, private CUPS scheduler (qvharness.cups): raw
// queues whose printers are loopback listeners that keep every byte they receive.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "commands/printing/job_status.hpp"
#include "commands/printing/printing.hpp"
#include "core/base64.hpp"
#include "core/printing_rules.hpp"
#include "core/text.hpp"
#include "printing_fixtures.hpp"
#include "shell/file_descriptor.hpp"
#include "shell/process.hpp"

namespace {

using namespace qv::printing::testing;
using qv::base64::encode;
using qv::printing::impressoras;
using qv::printing::imprimir_termica;

// The scheduler fixture of the page tests' harness package (qvharness.cups).
const fs::path harness_dir = fs::path(__FILE__).parent_path().parent_path() / "harness";

// The static members hold one scheduler for the suite, and the two plain members set up the
// process for each test. SetUpTestSuite either fills the description or notes why it could not,
// and SetUp turns that note into a skip or a failure. What the printers received stays in their
// folders from test to test, so a test must count the jobs before it sends and look for new ones
// after that number.
class printWithRealCups : public ::testing::Test {
protected:
    // One scheduler for the whole suite: starting it is the slow part.
    static void SetUpTestSuite() {
        // A machine that lacks what is needed leads to a skip, while a fixture that fails to start
        // is a failure.
        if (::geteuid() != 0 || !fs::exists("/usr/sbin/cupsd")) {
            skip_reason_ = "a private cupsd needs root and the cups package";
            return;
        }
        // The input pipe is held open for as long as the scheduler should live, the output pipe
        // brings the announcement, and errors go straight to the test's own output.
        auto started = qv::shell::spawn(
            {"/usr/bin/env", "PYTHONPATH=" + harness_dir.string(), "/usr/bin/python3", "-m", "qvharness.cups"},
            {qv::shell::Stream::pipe, qv::shell::Stream::pipe, qv::shell::Stream::inherit});
        if (!started) {
            failure_ = "fixture: " + started.error();
            return;
        }
        fixture_.emplace(std::move(started).value());
        // The fixture announces itself with one JSON line once its queues exist.
        std::string line;
        // Read one byte at a time so as to stop right at the newline. If the fixture dies first,
        // the line is empty or cut short and the parse below fails.
        char c;
        while (::read(fixture_->out.get(), &c, 1) == 1 && c != '\n') line += c;
        try {
            description_ = nlohmann::json::parse(line);
        } catch (const std::exception&) {
            failure_ = "the CUPS fixture did not start (" + line + ")";
            return;
        }
        // Set for the whole process, so that the CUPS library and the lp commands started from
        // here talk to the private scheduler and not to the machine's own.
        cups_server_.emplace("CUPS_SERVER", (*description_)["socket"].get<std::string>());
    }

    static void TearDownTestSuite() {
        cups_server_.reset();
        if (fixture_) {
            // Must come before the wait: with its input still open the fixture would go on running
            // and the wait would not end.
            fixture_->in.reset();  // at the end of its input the fixture stops cupsd and cleans up
            (void)fixture_->wait();
        }
        fixture_.reset();
        description_.reset();
        skip_reason_.reset();
        failure_.reset();
    }

    void SetUp() override {
        // Both macros return from SetUp, and the body of the test is then not run.
        if (skip_reason_) GTEST_SKIP() << *skip_reason_;
        if (failure_) FAIL() << *failure_;
    }

    // A queue the fixture did not announce gives a null entry here, and reading it as a string
    // throws.
    static fs::path out_dir(const std::string& queue) { return (*description_)["queues"][queue].get<std::string>(); }

    // The complete jobs a queue's printer has received, oldest first.
    static std::vector<fs::path> jobs(const std::string& queue) {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(out_dir(queue)))
            if (e.path().extension() == ".bin") found.push_back(e.path());
        // A folder is listed in no set order. The callers rely on this one, taking the last entry
        // or all those after a count.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Waits until the printer has received `count` jobs in all; generous, as a loaded
    // machine may be slow (this is no speed test).
    static std::vector<fs::path> wait_for_jobs(const std::string& queue, std::size_t count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        auto found = jobs(queue);
        // When time runs out this returns what there is, so the caller must check the size.
        while (found.size() < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            found = jobs(queue);
        }
        return found;
    }

    // Declared before the loop, so the signal is ignored before the loop's thread starts and is
    // restored after that thread has ended.
    IgnoreBrokenPipe sigpipe;
    MainLoopThread main_loop;

    static inline std::optional<qv::shell::Child> fixture_;
    static inline std::optional<nlohmann::json> description_;
    static inline std::optional<EnvOverride> cups_server_;
    // At most one of these two reasons is set, as the setup returns right after noting either.
    // With neither set, the description is there to use.
    static inline std::optional<std::string> skip_reason_;
    static inline std::optional<std::string> failure_;
};

const std::string receipt_queue = "Caixa_TM-T20";
const std::string default_queue = "Escritorio";

TEST_F(printWithRealCups, ImpressorasListsTheQueuesWithDefaultAndReceiptPrinter) {
    auto list = impressoras();
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list.value().lista, (std::vector<std::string>{receipt_queue, default_queue}));
    EXPECT_EQ(list.value().padrao, default_queue);
    EXPECT_EQ(list.value().termica, receipt_queue);
}

TEST_F(printWithRealCups, JobsArriveByteForByte) {
    // A lone escape byte, then all 256 values with NUL and newline among them, then 2,097,152
    // bytes. Any conversion on the way would change at least one of them.
    const std::string cases[] = {
        std::string(1, '\x1B'), all_byte_values(), patterned_bytes(2 * 1024 * 1024, 3),  // the largest job there may be
    };
    for (const auto& data : cases) {
        const std::size_t before = jobs(receipt_queue).size();
        // The blanks around the queue must be trimmed, and a title that starts with a hyphen must
        // not be taken for an option of lp.
        auto sent = imprimir_termica(" " + receipt_queue + " ", encode(data), std::string("-Recibo 1"));
        ASSERT_TRUE(sent) << data.size() << " bytes: " << sent.error();
        EXPECT_EQ(sent.value().bytes, data.size());
        EXPECT_TRUE(sent.value().job);
        const auto arrived = wait_for_jobs(receipt_queue, before + 1);
        // Stops here on a missing job, before back() is called on what may be an empty list.
        ASSERT_EQ(arrived.size(), before + 1) << data.size() << " bytes did not arrive";
        const std::string printed = read_file(arrived.back());
        EXPECT_EQ(printed.size(), data.size());
        EXPECT_TRUE(printed == data) << data.size() << " bytes arrived altered";
    }
}

TEST_F(printWithRealCups, UnknownQueueIsRefusedWithLpsOwnMessage) {
    // What lp itself says about this queue, asked directly.
    auto lp = qv::shell::spawn({"lp", "-d", "Nenhuma", "-o", "raw", "-t", "Quorvane"},
                               {qv::shell::Stream::pipe, qv::shell::Stream::null, qv::shell::Stream::pipe});
    ASSERT_TRUE(lp) << lp.error();
    ASSERT_TRUE(qv::shell::write_all(lp.value().in.get(), "x", 1));
    // Closing the input tells lp that the document is complete.
    lp.value().in.reset();
    // Read to the end before waiting, so that lp can never be stuck on a full pipe.
    auto complaint = qv::shell::read_all(lp.value().err.get());
    ASSERT_TRUE(complaint);
    ASSERT_TRUE(lp.value().wait());
    const std::string message(qv::text::trim(complaint.value()));
    // An empty text would make the comparison below prove nothing about the reason given.
    ASSERT_FALSE(message.empty());

    auto sent = imprimir_termica("Nenhuma", encode("x"), std::nullopt);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), "a impressora recusou: " + message);
}

TEST_F(printWithRealCups, TwentyJobsAtOnceAllArriveIntact) {
    const std::size_t before = jobs(default_queue).size();
    std::vector<std::string> payloads;
    // Sizes run from 40,000 to 58,943 bytes and each job has its own seed, so jobs that were cut,
    // mixed or sent twice cannot pass for one another.
    for (unsigned i = 0; i < 20; ++i) payloads.push_back(patterned_bytes(40'000 + i * 997, 100 + i));

    // Each thread writes to its own element, so no lock is needed, and the list is read after all
    // have been joined.
    std::vector<std::string> errors(payloads.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        threads.emplace_back([&, i] {
            auto sent = imprimir_termica(default_queue, encode(payloads[i]), "Pedido " + std::to_string(i));
            if (!sent)
                errors[i] = sent.error();
            else if (sent.value().bytes != payloads[i].size())
                errors[i] = "wrong count " + std::to_string(sent.value().bytes);
        });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i], "") << "job " << i;

    const auto arrived = wait_for_jobs(default_queue, before + payloads.size());
    ASSERT_EQ(arrived.size(), before + payloads.size());
    std::vector<std::string> printed;
    // The jobs are sorted oldest first, so those from this index on are the ones sent here.
    for (std::size_t i = before; i < arrived.size(); ++i) printed.push_back(read_file(arrived[i]));
    // Jobs sent at once may arrive in any order, so both sides are sorted and compared as sets of
    // contents.
    std::sort(printed.begin(), printed.end());
    std::sort(payloads.begin(), payloads.end());
    EXPECT_TRUE(printed == payloads) << "the jobs that arrived differ from the ones sent";
}

// Runs a printing-system tool of cups-client (cupsdisable, cancel...) and waits for it.
void run_tool(std::vector<std::string> argv) {
    auto tool = qv::shell::spawn(std::move(argv), {qv::shell::Stream::null, qv::shell::Stream::null,
                                                   qv::shell::Stream::null});
    // A failed check leaves this helper but not the test that called it, which goes on with the
    // failure recorded.
    ASSERT_TRUE(tool) << tool.error();
    auto status = tool.value().wait();
    ASSERT_TRUE(status && status.value().success());
}

// Sends `data` with lp as the page's print does; the job's number from lp's answer.
std::optional<int> send_with_lp(const std::string& queue, const std::string& data) {
    auto lp = qv::shell::spawn({"lp", "-d", queue, "-o", "raw", "-t", "Quorvane"},
                               {qv::shell::Stream::pipe, qv::shell::Stream::pipe, qv::shell::Stream::null});
    if (!lp || !qv::shell::write_all(lp.value().in.get(), data.data(), data.size())) return std::nullopt;
    // Without this lp would keep waiting for more of the document, and the read below would wait
    // for lp.
    lp.value().in.reset();
    auto answer = qv::shell::read_all(lp.value().out.get());
    (void)lp.value().wait();
    return answer ? qv::printing::lp_job_id(answer.value(), queue) : std::nullopt;
}

// Asks until the job is in `wanted` (or a few minutes have gone: a loaded machine).
std::optional<qv::print_watch::JobState> wait_for_job(int job, qv::print_watch::JobState wanted) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    auto state = qv::printing::job_status(job);
    // A query with no answer also differs from the wanted state, so it is tried again. A job that
    // ends in another state is waited on until the time is up, and that state is then returned for
    // the failure message.
    while (state != wanted && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = qv::printing::job_status(job);
    }
    return state;
}

TEST_F(printWithRealCups, TheLibrarySaysWhatBecomesOfAJobAndItsQueue) {
    using qv::print_watch::JobState;
    using qv::print_watch::PrinterState;
    using qv::printing::job_status;
    using qv::printing::queue_status;

    auto queue = queue_status(receipt_queue);
    ASSERT_TRUE(queue);
    // Not compared with idle, since the queue may still be busy with an earlier test's job.
    EXPECT_NE(queue->state, PrinterState::stopped);
    EXPECT_TRUE(queue->accepting);
    // Queues that do not exist, whatever their names hold, and jobs that do not.
    for (const std::string name : {"Nenhuma", "Caixa \"2\"", "../printers/Escritorio", "Caixa#1", "a\u00e7a\u00ed"})
        EXPECT_FALSE(queue_status(name)) << name;
    // A number that no job has is answered with a state, while 0, which is no valid job number,
    // gives no answer at all.
    EXPECT_EQ(job_status(999999), JobState::gone);
    EXPECT_FALSE(job_status(0));

    // A job that prints.
    const auto printed = send_with_lp(receipt_queue, "cupom\n");
    ASSERT_TRUE(printed);
    EXPECT_EQ(wait_for_job(*printed, JobState::completed), JobState::completed);

    // A paused queue keeps its jobs; a cancelled one is said so.
    run_tool({"cupsdisable", receipt_queue});
    // The queue is shared by the suite, so it must print again even when a check below ends the
    // test early. The destructor sees to that on every way out.
    struct Enable {
        ~Enable() { run_tool({"cupsenable", receipt_queue}); }
    } enable_again;
    queue = queue_status(receipt_queue);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->state, PrinterState::stopped);
    EXPECT_NE(std::find(queue->reasons.begin(), queue->reasons.end(), "paused"), queue->reasons.end());
    // Pausing stops the printing but not the accepting, so lp still takes the job and gives it a
    // number.
    const auto waiting = send_with_lp(receipt_queue, "cupom\n");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(job_status(*waiting), JobState::pending);
    // Cancelled while the queue is still paused; once it is enabled again the job could print
    // first.
    run_tool({"cancel", std::to_string(*waiting)});
    EXPECT_EQ(wait_for_job(*waiting, JobState::cancelled), JobState::cancelled);
}

}  // namespace
