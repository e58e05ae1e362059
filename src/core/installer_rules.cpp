/*
 * Limits where an installer may come from, reduces a given file name to its last part and derives
 * the signature's address; refusals come back as Error values.
 */
#include "core/installer_rules.hpp"

#include <algorithm>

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
    // A name that ends in a separator is empty by now, and ".." falls under the leading dot.
    if (name.empty() || name.front() == '.') return Error{"nome de arquivo invalido"};
    return std::string(name);
}

std::string signature_address(const Url& installer) {
    // In a serialised https address "?" and "#" only ever end the path and the query.
    const std::string& href = installer.href();
    // A missing mark gives npos, which min() turns into the end of the text: "x.deb?a=1#f" becomes
    // "x.deb.minisig?a=1".
    const std::size_t path_end = std::min(href.find_first_of("?#"), href.size());
    const std::size_t query_end = std::min(href.find('#'), href.size());
    return href.substr(0, path_end) + ".minisig" + href.substr(path_end, query_end - path_end);
}

}  // namespace qv::installer
