/*
 * Runs is_granted over a table of command, window, page origin and optional address, then checks
 * the glob matcher by itself. Each row becomes a test of its own, and the refused rows stand
 * beside close relatives that are granted, so a change in the built permissions fails under the
 * name of the row it moved. The rows are written for one service host, which the test asserts
 * before it judges the grant.
 */
#include "core/permissions.hpp"

#include <gtest/gtest.h>

#include "config/build_config.hpp"

namespace {

using qv::permissions::PageOrigin;

// Leaves embedded at its default, so only the URL can earn the page a grant.
PageOrigin remote(const char* href) {
    PageOrigin o;
    o.url = qv::Url::parse(href);
    return o;
}
// Leaves the url at its default: this origin is known by its flag, not by an address.
PageOrigin embedded() {
    PageOrigin o;
    o.embedded = true;
    return o;
}

struct Case {
    const char* what;
    const char* command;
    const char* window;
    PageOrigin origin;
    // Empty means that the call carries no address. abrir_url must be refused in that case, even
    // to an embedded page.
    std::optional<const char*> address;
    bool granted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class PermissionTable : public testing::TestWithParam<Case> {};

TEST_P(PermissionTable, GrantsExactlyTheTable) {
    const auto& c = GetParam();
    std::optional<std::string_view> address;
    if (c.address) address = *c.address;
    // The table the program is built with, for its default service host.
    ASSERT_EQ(qv::config::service_settings().service_host, "quorvane.com.br");
    // Reached only if the host matched, since ASSERT_EQ leaves the test on a mismatch.
    EXPECT_EQ(
        qv::permissions::is_granted(qv::config::build_config().permissions, c.command, c.window, c.origin, address),
        c.granted)
        << c.what;
}

// Shared by rows where the page itself is in order and the window, the command's spelling or the
// kind of command decides.
const char* service = "https://quorvane.com.br/app/administrador/";

INSTANTIATE_TEST_SUITE_P(
    Table, PermissionTable,
    testing::Values(
        Case{"service page, program command", "versao_do_app", "main", remote(service), {}, true},
        Case{"service page with query", "imprimir_termica", "main", remote("https://quorvane.com.br/x?y=1"), {}, true},
        Case{"www page", "impressoras", "main", remote("https://www.quorvane.com.br/"), {}, true},
        Case{"embedded page", "baixar_atualizacao", "main", embedded(), {}, true},
        Case{"other sub-domain", "versao_do_app", "main", remote("https://loja.quorvane.com.br/"), {}, false},
        Case{"plain http", "versao_do_app", "main", remote("http://quorvane.com.br/"), {}, false},
        Case{"explicit port", "versao_do_app", "main", remote("https://quorvane.com.br:8443/"), {}, false},
        Case{"credentials", "versao_do_app", "main", remote("https://a@quorvane.com.br/"), {}, false},
        Case{"look-alike host", "versao_do_app", "main", remote("https://quorvane.com.br.evil.example/"), {}, false},
        Case{"foreign host", "abrir_fila", "main", remote("https://evil.example/"), {}, false},
        Case{"another window", "versao_do_app", "outra", remote(service), {}, false},
        Case{"window label case", "versao_do_app", "Main", remote(service), {}, false},
        Case{"command name case", "Versao_do_app", "main", remote(service), {}, false},
        Case{"unknown command", "fechar_janela", "main", embedded(), {}, false},
        Case{"no origin at all", "versao_do_app", "main", PageOrigin{}, {}, false},
        // The components' commands are for the program's own pages only.
        Case{"deep-link query, embedded", "deep-link:links_iniciais", "main", embedded(), {}, true},
        Case{"deep-link query, service", "deep-link:links_iniciais", "main", remote(service), {}, false},
        Case{"reveal, embedded", "abridor:mostrar_na_pasta", "main", embedded(), {}, true},
        Case{"reveal, service", "abridor:mostrar_na_pasta", "main", remote(service), {}, false},
        Case{"open https, embedded", "abridor:abrir_url", "main", embedded(), "https://x.example/", true},
        Case{"open mailto, embedded", "abridor:abrir_url", "main", embedded(), "mailto:a@b.example", true},
        Case{"open tel, embedded", "abridor:abrir_url", "main", embedded(), "tel:+5511", true},
        Case{"open http, embedded", "abridor:abrir_url", "main", embedded(), "http://x.example/", true},
        Case{"open ftp, embedded", "abridor:abrir_url", "main", embedded(), "ftp://x.example/", false},
        Case{"open file, embedded", "abridor:abrir_url", "main", embedded(), "file:///etc/passwd", false},
        Case{"open without address", "abridor:abrir_url", "main", embedded(), {}, false},
        Case{"open https, service", "abridor:abrir_url", "main", remote(service), "https://x.example/", false}));

TEST(GlobMatch, StarMatchesAnyRun) {
    using qv::permissions::glob_match;
    EXPECT_TRUE(glob_match("https://h/*", "https://h/"));
    EXPECT_TRUE(glob_match("https://h/*", "https://h/a/b?c#d"));
    EXPECT_FALSE(glob_match("https://h/*", "https://h"));
    EXPECT_FALSE(glob_match("https://h/*", "https://h.evil/"));
    EXPECT_TRUE(glob_match("*", ""));
    // The second star has to run past a "b": with X for the first star, it takes "YbZ" before the
    // final "c".
    EXPECT_TRUE(glob_match("a*b*c", "aXbYbZc"));
    EXPECT_FALSE(glob_match("a*b*c", "aXbYbZ"));
}

}  // namespace
