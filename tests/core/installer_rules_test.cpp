/*
 * Runs three functions of qv::installer through tables of input and expected output. address()
 * admits or refuses a download URL for a given host, signature_address() derives the address of
 * the signature from a parsed installer URL, and file_name() reduces a path to its last component.
 * address() and file_name() return either a value or an error text, so the tests assert which of
 * the two is there before reading it. The tests share no changing state and can run in any order.
 */
#include "core/installer_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

constexpr std::string_view host = "quorvane.com.br";
// Expected for text that parses as a URL but has the wrong scheme or host. Text that is no
// absolute URL at all, such as "/baixar/x.dmg", gets "endereco invalido" instead.
const std::string wrong_place = "so baixo instalador do site do Quorvane, por https";

struct AddressCase {
    std::string url;
    std::optional<std::string> href;  // what is fetched; nullopt when refused
    // Compared only for refused addresses; the empty text in the accepted rows is not looked at.
    std::string error;
};

TEST(InstallerAddress, AcceptsHttpsOnTheServiceHostOnly) {
    // A host passes when it equals the service host or ends in a dot followed by it:
    // cdn.baixar.quorvane.com.br does, xquorvane.com.br and the form with a trailing dot do not.
    // The port is free. The expected href is the parser's spelling, so capitals in scheme and host
    // are folded, a space becomes %20 and a NUL %00. That row needs the s suffix, because a plain
    // literal would end at the NUL.
    const AddressCase cases[] = {
        {"https://quorvane.com.br/baixar/Instalador.dmg", "https://quorvane.com.br/baixar/Instalador.dmg", ""},
        {"https://www.quorvane.com.br/x.dmg", "https://www.quorvane.com.br/x.dmg", ""},
        {"https://cdn.baixar.quorvane.com.br/x.dmg", "https://cdn.baixar.quorvane.com.br/x.dmg", ""},
        {"https://quorvane.com.br:8443/x.dmg", "https://quorvane.com.br:8443/x.dmg", ""},
        {"HTTPS://QUORVANE.COM.BR/x.dmg", "https://quorvane.com.br/x.dmg", ""},
        {"https://quorvane.com.br/a b\0c.dmg"s, "https://quorvane.com.br/a%20b%00c.dmg", ""},
        {"http://quorvane.com.br/x.dmg", std::nullopt, wrong_place},
        {"ftp://quorvane.com.br/x.dmg", std::nullopt, wrong_place},
        {"https://exemplo.com/x.dmg", std::nullopt, wrong_place},
        {"https://xquorvane.com.br/x.dmg", std::nullopt, wrong_place},
        {"https://quorvane.com.br.exemplo.com/x.dmg", std::nullopt, wrong_place},
        {"https://quorvane.com.br./x.dmg", std::nullopt, wrong_place},
        {"file:///quorvane.com.br/x.dmg", std::nullopt, wrong_place},
        {"", std::nullopt, "endereco invalido"},
        {"/baixar/x.dmg", std::nullopt, "endereco invalido"},
        {"quorvane.com.br/x.dmg", std::nullopt, "endereco invalido"},
        {"https://", std::nullopt, "endereco invalido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto got = qv::installer::address(c.url, host);
        if (c.href) {
            // ASSERT leaves the test here, so value() is not read from a refused address.
            ASSERT_TRUE(got) << got.error();
            EXPECT_EQ(got.value().href(), *c.href);
        } else {
            ASSERT_FALSE(got) << got.value().href();
            EXPECT_EQ(got.error(), c.error);
        }
    }
}

TEST(InstallerSignature, BesideTheInstallerWithItsQuery) {
    // The suffix goes at the end of the path, before the query, and the fragment is dropped. A
    // question mark after the # belongs to the fragment: a.deb?v=1#x?y gives a.deb.minisig?v=1. An
    // empty query keeps its question mark.
    const std::pair<const char*, const char*> cases[] = {
        {"https://quorvane.com.br/baixar/Quorvane-0.1.8.deb", "https://quorvane.com.br/baixar/Quorvane-0.1.8.deb.minisig"},
        {"https://arquivos.quorvane.com.br:8443/a.deb?v=2&t=x", "https://arquivos.quorvane.com.br:8443/a.deb.minisig?v=2&t=x"},
        {"https://quorvane.com.br/a.deb?", "https://quorvane.com.br/a.deb.minisig?"},
        {"https://quorvane.com.br/a.deb#parte", "https://quorvane.com.br/a.deb.minisig"},
        {"https://quorvane.com.br/a.deb?v=1#x?y", "https://quorvane.com.br/a.deb.minisig?v=1"},
        {"https://quorvane.com.br/", "https://quorvane.com.br/.minisig"},
    };
    for (const auto& [installer, signature] : cases) {
        const auto url = qv::Url::parse(installer);
        ASSERT_TRUE(url) << installer;
        EXPECT_EQ(qv::installer::signature_address(*url), signature) << installer;
    }
}

TEST(InstallerFileName, KeepsWhatFollowsTheLastSeparator) {
    // Slash and backslash both separate, on any platform, and the later one wins whichever it is:
    // a/b\c.pkg and a\b/c.pkg both give c.pkg.
    const std::pair<std::string, std::string> cases[] = {
        {"Instalador.dmg", "Instalador.dmg"},
        {"pasta/Instalador.dmg", "Instalador.dmg"},
        {"a\\b.pkg", "b.pkg"},
        {"a/b\\c.pkg", "c.pkg"},
        {"a\\b/c.pkg", "c.pkg"},
        {"/abs/olute/x.dmg", "x.dmg"},
        {"Instalador 0.1.8 (mac).dmg", "Instalador 0.1.8 (mac).dmg"},
        {"x.", "x."},
        {"nome:com*sinais?.dmg", "nome:com*sinais?.dmg"},
        // The rule does not look inside the name: the file system refuses this one later.
        {"Instalador\0.dmg"s, "Instalador\0.dmg"s},
    };
    for (const auto& [nome, expected] : cases) {
        SCOPED_TRACE(nome);
        const auto got = qv::installer::file_name(nome);
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(got.value(), expected);
    }
}

TEST(InstallerFileName, RefusesEmptyAndHiddenNames) {
    // The refusal is judged on what is left after the last separator. "x/" leaves nothing, and a
    // leading dot covers ".", ".." and hidden names alike, also behind a folder as in
    // "pasta/.oculto".
    for (const std::string nome : {"", "x/", "a\\", ".", "..", ".oculto", "pasta/.oculto", "a/..", "pasta\\.dmg"}) {
        SCOPED_TRACE(nome);
        const auto got = qv::installer::file_name(nome);
        ASSERT_FALSE(got) << got.value();
        EXPECT_EQ(got.error(), "nome de arquivo invalido");
    }
}

}  // namespace
