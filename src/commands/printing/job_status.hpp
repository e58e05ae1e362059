#pragma once
// What the printing system says now of a queue and of a job, asked through its own
// library (libcups). Blocking: run on a worker thread. Nothing comes back when the
// printing system does not answer or does not know the queue; a job it answers it does
// not know is `gone`.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/print_watch.hpp"

namespace qv::printing {

std::optional<print_watch::Queue> queue_status(const std::string& printer);

std::optional<print_watch::JobState> job_status(int job_id);

struct QueueReport {
    std::string name;
    print_watch::Queue queue;
    std::size_t jobs_waiting = 0;
    std::chrono::seconds oldest_waiting{0};  // how long the first of them has waited
};

// Every queue the printing system has, with the jobs not yet done in each.
std::optional<std::vector<QueueReport>> all_queues();

}  // namespace qv::printing
