#pragma once
// What the printing system says now of a queue and of a job, asked through its own
// library (libcups). Blocking: run on a worker thread. Nothing comes back when the
// printing system does not answer or does not know the queue; a job it answers it does
// not know is `gone`.

#include <optional>
#include <string>

#include "core/print_watch.hpp"

namespace qv::printing {

std::optional<print_watch::Queue> queue_status(const std::string& printer);

std::optional<print_watch::JobState> job_status(int job_id);

}  // namespace qv::printing
