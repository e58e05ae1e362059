/*
 * Checks the texts of a login dialog: question() builds the sentence that says who asks, and
 * area() turns the realm sent along with the request into one line for display. The realm is
 * chosen by the other side, so area() is tried with markup, line breaks, invisible characters,
 * broken UTF-8 and excess length.
 */
#include "core/login_prompt.hpp"

#include <gtest/gtest.h>

namespace {

using qv::login_prompt::Challenge;

TEST(LoginPrompt, SaysWhoAsksAndWhetherTheLastTryFailed) {
    struct Case {
        // Host, port, whether a proxy asks, and whether the last try failed. An IPv6 proxy host
        // gets brackets so that its colons do not run into the port; one that already has them is
        // not bracketed twice.
        Challenge challenge;
        std::string question;
    } cases[] = {
        {{"quorvane.com.br", 443, false, false}, "O servidor quorvane.com.br pede usuário e senha."},
        {{"quorvane.com.br", 443, false, true},
         "O servidor quorvane.com.br pede usuário e senha. Usuário ou senha não conferem."},
        // The server is named by its host; the proxy by the address the computer uses.
        {{"quorvane.com.br", 8443, false, false}, "O servidor quorvane.com.br pede usuário e senha."},
        {{"proxy.escritorio", 3128, true, false}, "O proxy proxy.escritorio:3128 da rede pede usuário e senha."},
        {{"10.0.0.1", 8080, true, true},
         "O proxy 10.0.0.1:8080 da rede pede usuário e senha. Usuário ou senha não conferem."},
        {{"fd00::1", 3128, true, false}, "O proxy [fd00::1]:3128 da rede pede usuário e senha."},
        {{"[fd00::1]", 3128, true, false}, "O proxy [fd00::1]:3128 da rede pede usuário e senha."},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::login_prompt::question(c.challenge), c.question) << c.challenge.host;
}

TEST(LoginPrompt, ShowsTheRealmAsOneLineOfPlainText) {
    struct Case {
        // A realm with nothing visible in it gives an empty area, without the "Área:" label. Runs
        // of white space become one space and the ends are trimmed. An invalid byte such as FF
        // becomes U+FFFD; that literal is split because the b after it would be read as part of
        // the hex escape.
        std::string realm, area;
    } cases[] = {
        {"", ""},
        {"Administração", "Área: Administração"},
        // Markup stays text: the dialog never reads it as markup.
        {"<b>Banco</b> &amp;", "Área: <b>Banco</b> &amp;"},
        {"  linha um\r\nlinha\tdois  ", "Área: linha um linha dois"},
        {"\n\t ", ""},
        // Direction overrides and invisible characters cannot disguise it.
        {"Banco\xE2\x80\xAE"
         "odnum",
         "Área: Bancoodnum"},
        {"\xE2\x80\x8B\xE2\x81\xA6x\xE2\x81\xA9", "Área: x"},
        {"a\xFF"
         "b",
         "Área: a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::login_prompt::area(c.realm), c.area) << c.realm;
}

TEST(LoginPrompt, CutsALongRealm) {
    // A realm of exactly the limit stays whole. With one character more, the excess is replaced by
    // an ellipsis, which comes on top of the limit.
    const std::string fits(qv::login_prompt::max_realm_chars, 'x');
    EXPECT_EQ(qv::login_prompt::area(fits), "Área: " + fits);
    EXPECT_EQ(qv::login_prompt::area(fits + "y"), "Área: " + fits + "…");
    // Counted in characters, not bytes.
    std::string accents;
    // An é takes two bytes in UTF-8, so this realm has twice the limit in bytes and still must
    // come out uncut.
    for (std::size_t i = 0; i < qv::login_prompt::max_realm_chars; ++i) accents += "é";
    EXPECT_EQ(qv::login_prompt::area(accents), "Área: " + accents);
}

}  // namespace
