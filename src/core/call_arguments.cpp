#include "core/call_arguments.hpp"

namespace qv::arguments {

Result<std::string> required_text(nlohmann::json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return Error{std::string("argumento obrigatorio ausente: ") + key};
    if (!it->is_string()) return Error{std::string("argumento ") + key + " deve ser texto"};
    return std::move(it->get_ref<std::string&>());
}

Result<std::optional<std::string>> optional_text(nlohmann::json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return Error{std::string("argumento ") + key + " deve ser texto"};
    return std::optional<std::string>{std::move(it->get_ref<std::string&>())};
}

}  // namespace qv::arguments
