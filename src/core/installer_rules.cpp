#include "core/installer_rules.hpp"

namespace qv::installer {

Result<Url> address(std::string_view url, std::string_view service_host) {
    auto parsed = Url::parse(url);
    if (!parsed) return Error{"endereco invalido"};
    if (!belongs_to_service(*parsed, service_host) || parsed->scheme() != "https") {
        return Error{"so baixo instalador do site do Quorvane, por https"};
    }
    return std::move(*parsed);
}

Result<std::string> file_name(std::string_view given) {
    const auto last_separator = given.find_last_of("/\\");
    const auto name = last_separator == std::string_view::npos ? given : given.substr(last_separator + 1);
    if (name.empty() || name.front() == '.') return Error{"nome de arquivo invalido"};
    return std::string(name);
}

}  // namespace qv::installer
