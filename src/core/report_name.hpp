#pragma once
// The name a saved diagnostic takes in the downloads folder, from the moment it was
// made, and a numbered one beside it when that name is taken: no earlier report is
// ever written over.

#include <functional>
#include <string>

#include "core/local_time.hpp"
#include "core/result.hpp"

namespace qv::diagnostics {

// "diagnostico-quorvane-2026-03-05-140312.txt" for n = 1 (or 0); "…-140312-2.txt",
// "…-140312-3.txt" for the next.
std::string report_file_name(const LocalTime& made, unsigned n = 1);

inline constexpr unsigned report_name_tries = 100;

// The first of those names that `taken` says is free; an error when the first
// report_name_tries all are. Another program may take the name in between: the file is
// still created only if absent, and on "exists" the next n is tried.
Result<std::string> free_report_file_name(const LocalTime& made, const std::function<bool(const std::string&)>& taken);

}  // namespace qv::diagnostics
