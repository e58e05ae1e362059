#include "core/redaction.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::diagnostics;

const Secrets planted{"/home/ana", "QVADM-2f8c71d9", {"s3ss40-abc", "Zk9-valor-do-cookie"}};

TEST(Redact, EachKindOfSecretIsHidden) {
    const struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        // The home folder, as a path prefix only.
        {"home folder", "/home/ana/.local/state/x/registro.log", "~/.local/state/x/registro.log"},
        {"home alone", "pasta /home/ana", "pasta ~"},
        {"home at a sentence's end", "salvo em /home/ana.", "salvo em ~."},
        {"home in quotes", "'/home/ana' e \"/home/ana/b\"", "'~' e \"~/b\""},
        {"another user's folder", "/home/ana2/x e /home/ana-velha/y", "/home/ana2/x e /home/ana-velha/y"},
        {"a sibling with an extension", "/home/ana.bak/x", "/home/ana.bak/x"},
        {"home twice", "/home/ana/a:/home/ana/b", "~/a:~/b"},
        {"a home-like folder elsewhere", "/srv/home/ana/x", "/srv/home/ana/x"},
        {"home inside the home", "/home/ana/home/ana", "~/home/ana"},
        {"home inside a file address", "file:///home/ana/Downloads/a.txt", "file://~/Downloads/a.txt"},
        // The token, wherever it stands.
        {"token", "agente QVADM-2f8c71d9 versão", "agente QVADM\u2026 versão"},
        {"token glued to other text", "Quorvane/QVADM-2f8c71d9(Linux)", "Quorvane/QVADM\u2026(Linux)"},
        {"token twice in a row", "QVADM-2f8c71d9QVADM-2f8c71d9", "QVADM\u2026QVADM\u2026"},
        {"token in an address's path", "https://quorvane.com.br/t/QVADM-2f8c71d9/x",
         "https://quorvane.com.br/t/QVADM\u2026/x"},
        {"token in an address's query", "https://quorvane.com.br/app/?t=QVADM-2f8c71d9&x=1",
         "https://quorvane.com.br/app/?\u2026"},
        // Addresses: query, fragment and login go; scheme, host, port and path stay.
        {"query and fragment", "wss://quorvane.com.br:8443/socket?sid=abc#sala",
         "wss://quorvane.com.br:8443/socket?\u2026#\u2026"},
        {"fragment alone", "https://quorvane.com.br/app/#/clientes/42", "https://quorvane.com.br/app/#\u2026"},
        {"a fragment's question mark is the fragment's", "http://x.com/a#b?c=1", "http://x.com/a#\u2026"},
        {"login", "https://ana:s3nh4@proxy.local:3128/x?y=1", "https://proxy.local:3128/x?\u2026"},
        {"login with an @ in the password", "http://ana:a@b@proxy.local/", "http://proxy.local/"},
        {"an @ in the path is no login", "https://x.com/p/@ana", "https://x.com/p/@ana"},
        {"scheme in capitals", "HTTPS://X.COM/?a=1", "HTTPS://X.COM/?\u2026"},
        {"the program's own pages", "quorvane-app://localhost/falha.html?motivo=x&endereco=https%3A%2F%2Fa%2F%3Fk%3D1",
         "quorvane-app://localhost/falha.html?\u2026"},
        {"an address in a sentence", "(veja https://x.com/a?b=1).", "(veja https://x.com/a?\u2026)."},
        {"an address in quotes", "url=\"https://x.com/a?b=1\" ok", "url=\"https://x.com/a?\u2026\" ok"},
        {"two addresses", "de http://a.com/?x=1 para https://b.com/#y",
         "de http://a.com/?\u2026 para https://b.com/#\u2026"},
        {"nothing after the marks", "https://x.com/a?", "https://x.com/a?"},
        {"no address", "erro 3: a://", "erro 3: a://"},
        {"a file address's query", "file:///home/ana/rel%C3%B3rio.txt?x=1#p",
         "file://~/rel%C3%B3rio.txt?\u2026#\u2026"},
        // Cookies: values after the word, to the end of its line.
        {"cookie header", "Cookie: sessao=abc123; lang=pt", "Cookie: sessao=[oculto]; lang=[oculto]"},
        {"set-cookie header", "Set-Cookie: sessao=abc; Path=/; HttpOnly",
         "Set-Cookie: sessao=[oculto]; Path=[oculto]; HttpOnly"},
        {"header value without a name", "cookie: abc123", "cookie: [oculto]"},
        {"a cookie mentioned", "o cookie sessao=xyz foi guardado", "o cookie sessao=[oculto] foi guardado"},
        {"cookies mentioned", "COOKIES a=1, b=2", "COOKIES a=[oculto], b=[oculto]"},
        {"name=value elsewhere", "largura=80 colunas", "largura=80 colunas"},
        {"name=value before the mention", "largura=80 cookie x=1", "largura=80 cookie x=[oculto]"},
        {"the next line is not the cookie's", "Cookie: a=b\nlargura=80", "Cookie: a=[oculto]\nlargura=80"},
        // Values seen at run time.
        {"a hidden value", "valor s3ss40-abc visto", "valor [oculto] visto"},
        {"a hidden value glued", "xZk9-valor-do-cookiey", "x[oculto]y"},
        {"a hidden value in a cookie", "Cookie: s=s3ss40-abc", "Cookie: s=[oculto]"},
        // Untouched.
        {"accents and symbols", "Impressão não começou — ação ✓ 日本 · 3 €",
         "Impressão não começou — ação ✓ 日本 · 3 €"},
        {"the token's visible start alone", "QVADM- e 2f8c71d9", "QVADM- e 2f8c71d9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(redact(c.text, planted), c.expected);
    }
}

TEST(Redact, OverlappingSecretsShowNothingOfEither) {
    const Secrets secrets{"", "QVADM-2f8c71d9", {"abcdef", "defghi", "s3ss40", "s3ss40-abc", "2f8c71d9xyz"}};
    const std::pair<const char*, const char*> cases[] = {
        {"abcdefghi", "[oculto]"},
        {"-abcdefghi-abcdef-", "-[oculto]-[oculto]-"},
        {"s3ss40-abc s3ss40", "[oculto] [oculto]"},
        // The token's tail hidden as a value: nothing of the token may show.
        {"QVADM-2f8c71d9xyz", "[oculto]"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(redact(text, secrets), expected) << text;
}

TEST(Redact, EmptyAndShortSecretsAreIgnored) {
    const std::string text = "Rede · conexão com quorvane.com.br: ok — 41 ms; pt 1 /";
    EXPECT_EQ(redact(text, Secrets{}), text);
    EXPECT_EQ(redact(text, Secrets{"", "", {"", "1", "pt", "ok"}}), text);
    // A home of "/" would shorten every path.
    EXPECT_EQ(redact("/etc/hosts", Secrets{"/", "", {}}), "/etc/hosts");
    EXPECT_EQ(redact("a /home/ana/b", Secrets{"/home/ana/", "", {}}), "a ~/b");
    EXPECT_EQ(redact("1234", Secrets{"", "", {"1234"}}), "[oculto]");
}

TEST(Redact, AHomeFolderWithAccentsIsFoundAsAFileAddressWritesIt) {
    const Secrets secrets{"/home/joão silva", "", {}};
    EXPECT_EQ(redact("/home/joão silva/Downloads", secrets), "~/Downloads");
    EXPECT_EQ(redact("file:///home/jo%C3%A3o%20silva/Downloads/a.pdf", secrets), "file://~/Downloads/a.pdf");
}

TEST(Redact, InvalidBytesComeBackAsReplacementCharacters) {
    EXPECT_EQ(redact("a\xff"
                     "b\xc3",
                     planted),
              "a\uFFFDb\uFFFD");
}

TEST(Redact, TheTokenShowsItsFirstFiveCharacters) {
    EXPECT_EQ(shown_token("QVADM-2f8c71d9"), "QVADM\u2026");
    EXPECT_EQ(shown_token("ÁÉÍÓÚ-çãõ"), "ÁÉÍÓÚ\u2026");
    EXPECT_EQ(shown_token("abcde"), "\u2026");
    EXPECT_EQ(shown_token(""), "");
}

TEST(OneLine, NothingInAFieldCanStartAnotherLineOrTurnItAround) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\nb\r\nc\td", "a b  c d"},          {"\x1b[31mvermelho\x7f", " [31mvermelho "},
        {"x\u0085y\u2028z\u2029w", "x y z w"}, {"cupom\u202Efdp.exe\u2066\u200F", "cupom fdp.exe  "},
        {"ação não — ✓", "ação não — ✓"},      {"bad\xc3(", "bad\uFFFD("},
    };
    for (const auto& [field, expected] : cases) EXPECT_EQ(one_line(field), expected) << field;
}

}  // namespace
