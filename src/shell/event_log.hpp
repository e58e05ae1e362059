#pragma once
// The program's own log of events, registro.log in its state folder: one line per
// event, for the person who helps when something fails. Events are queued from any
// thread and written by one thread of the log's own, each line with one write as soon
// as it is taken from the queue, so that a program killed a moment later keeps it.
// Before a line would take the file to its limit, the file becomes registro.log.1
// (replacing the older one). A log that cannot be written never holds the program up:
// its lines are dropped, and standard error says so once.

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/redaction.hpp"
#include "core/result.hpp"

namespace qv::shell {

class EventLog {
public:
    // Writes into `folder` (made when the first line comes, the user's alone, with its
    // parents); an error there drops every line. `secrets` are hidden in every line.
    EventLog(Result<std::filesystem::path> folder, diagnostics::Secrets secrets);
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    // Writes what is queued first (close()).
    ~EventLog();

    // Queues one event with the time now. Returns at once, from any thread; dropped
    // after close(), past a long queue, or when the log cannot be written.
    void record(std::string_view kind, std::string_view text);
    // A value learnt at run time that no later line may show: it reads "[oculto]".
    void hide(std::string value);
    // Writes what is queued and ends the writing thread; later events are dropped.
    void close();

private:
    struct Event {
        timespec when;
        std::string kind;
        std::string text;
    };
    class Writer;

    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> queue_;                              // guarded by mutex_
    std::shared_ptr<const diagnostics::Secrets> secrets_;  // guarded by mutex_; replaced, never changed
    bool closing_ = false;                                 // guarded by mutex_
    bool broken_ = false;                                  // guarded by mutex_: the file cannot be opened
    bool said_dropped_ = false;                            // guarded by mutex_
    std::unique_ptr<Writer> writer_;                       // the writing thread's alone
    std::thread thread_;
};

// What this user's and this build's lines never show: the home folder and the app token.
diagnostics::Secrets program_secrets();

}  // namespace qv::shell
