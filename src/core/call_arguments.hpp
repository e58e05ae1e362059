#pragma once
// Decoding of a call's named arguments. Every argument is a JSON string.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace qv::arguments {

// Arguments are moved out of the call's object (a receipt's data can be megabytes).
// Present and a string.
Result<std::string> required_text(nlohmann::json& args, const char* key);
// Absent or null gives nullopt; otherwise it must be a string.
Result<std::optional<std::string>> optional_text(nlohmann::json& args, const char* key);

}  // namespace qv::arguments
