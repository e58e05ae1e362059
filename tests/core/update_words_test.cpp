#include "core/update_words.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::diagnostics;

InstallerFetch fetched() {
    InstallerFetch f;
    f.when = {2026, 3, 5, 14, 3, 12};
    f.address = "https://quorvane.com.br/baixar/quorvane-admin_0.1.8_amd64.deb";
    f.size = 1'234'567;
    f.key_built_in = true;
    f.signature_valid = true;
    return f;
}

TEST(UpdateWords, TheLastInstallerOrNone) {
    auto with = [](auto change) {
        InstallerFetch f = fetched();
        change(f);
        return std::optional<InstallerFetch>(f);
    };
    const struct Case {
        const char* what;
        std::optional<InstallerFetch> last;
        const char* line;
    } cases[] = {
        {"none", std::nullopt, "Atualização · último instalador: ok — nenhum instalador baixado nesta execução"},
        {"kept and signed", fetched(),
         "Atualização · último instalador: ok — quorvane-admin_0.1.8_amd64.deb · 1,2 MB · assinatura válida"},
        {"kept, by a build without a key", with([](InstallerFetch& f) {
             f.key_built_in = false;
             f.signature_valid.reset();
         }),
         "Atualização · último instalador: ok — quorvane-admin_0.1.8_amd64.deb · 1,2 MB · assinatura não conferida "
         "(esta versão não tem chave de atualização)"},
        {"a signature that does not match", with([](InstallerFetch& f) {
             f.signature_valid = false;
             f.error = "assinatura do instalador invalida";
         }),
         "Atualização · último instalador: problema — a assinatura do instalador não confere"},
        {"a fetch that failed", with([](InstallerFetch& f) {
             f.size.reset();
             f.signature_valid.reset();
             f.error = "nao consegui baixar: Could not resolve host";
         }),
         "Atualização · último instalador: problema — o download do instalador falhou"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check_line(installer_check(c.last), std::chrono::seconds{0}), c.line);
    }
}

TEST(UpdateWords, AFailureKeepsWhereFromWhenAndWhy) {
    InstallerFetch f = fetched();
    f.size.reset();
    f.signature_valid.reset();
    f.error = "nao consegui baixar: Could not resolve host";
    const Check check = installer_check(f);
    EXPECT_EQ(check.details,
              (std::vector<std::string>{"quorvane-admin_0.1.8_amd64.deb · assinatura não conferida",
                                        "Endereço: https://quorvane.com.br/baixar/quorvane-admin_0.1.8_amd64.deb",
                                        "Baixado às 14:03:12", "Erro: nao consegui baixar: Could not resolve host"}));
    EXPECT_EQ(check.advice.back(), '.');
}

}  // namespace
