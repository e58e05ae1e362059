#pragma once
// Decoding of a call's named arguments. Every argument is a JSON string.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace qv::commands {

// Present and a string.
Result<std::string> required_text(const nlohmann::json& args, const char* key);
// Absent or null gives nullopt; otherwise it must be a string.
Result<std::optional<std::string>> optional_text(const nlohmann::json& args, const char* key);

}  // namespace qv::commands
