#include "core/update_words.hpp"

#include "core/byte_size.hpp"

namespace qv::diagnostics {
namespace {

constexpr std::string_view dot = " \u00B7 ";

std::string file_name(const std::string& address) {
    const auto slash = address.rfind('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::string signature_words(const InstallerFetch& f) {
    if (!f.key_built_in) return "assinatura não conferida (esta versão não tem chave de atualização)";
    if (!f.signature_valid) return "assinatura não conferida";
    return *f.signature_valid ? "assinatura válida" : "assinatura não confere";
}

}  // namespace

Check installer_check(const std::optional<InstallerFetch>& last) {
    Check check{Section::atualizacao, "último instalador"};
    if (!last) {
        check.state = State::ok;
        check.summary = "nenhum instalador baixado nesta execução";
        return check;
    }
    const InstallerFetch& f = *last;
    std::string facts = file_name(f.address);
    if (f.size) facts += std::string(dot) + byte_size(*f.size);
    facts += std::string(dot) + signature_words(f);
    check.details.push_back("Endereço: " + f.address);
    check.details.push_back("Baixado às " + clock_time(f.when));
    if (f.signature_valid == false) {
        check.state = State::problem;
        check.cause = "a assinatura do instalador não confere";
        check.advice =
            "O instalador foi descartado e não foi aberto. Tente atualizar mais tarde; se continuar, fale com o "
            "suporte.";
        check.details.insert(check.details.begin(), facts);
    } else if (!f.error.empty()) {
        check.state = State::problem;
        check.cause = "o download do instalador falhou";
        check.advice = "Confira a seção Rede acima e tente atualizar de novo.";
        check.details.insert(check.details.begin(), facts);
        check.details.push_back("Erro: " + f.error);
    } else {
        check.state = State::ok;
        check.summary = facts;
    }
    return check;
}

}  // namespace qv::diagnostics
