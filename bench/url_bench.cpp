// Time per URL of the WHATWG parser over a realistic mix of addresses: the panel's
// own pages with paths and queries, other sites, IP literals, international names
// and relative references resolved against a panel page.

#include "core/url.hpp"

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

namespace {

struct Input {
    std::string_view text;
    bool relative;
};

const std::vector<Input>& inputs() {
    static const std::vector<Input> list = {
        // The service's pages.
        {"https://quorvane.com.br/app/administrador/", false},
        {"https://quorvane.com.br/app/administrador/relatorios?mes=2024-05&loja=12", false},
        {"https://quorvane.com.br/app/administrador/clientes/48213/editar", false},
        {"https://quorvane.com.br/app/administrador/vendas?pagina=3&ordem=data_desc#lista", false},
        {"https://www.quorvane.com.br/baixar/", false},
        {"https://quorvane.com.br/baixar/versao-admin.json", false},
        {"https://quorvane.com.br/app/administrador/estoque?busca=camiseta+azul&tam=M", false},
        {"https://quorvane.com.br/app/administrador/financeiro/contas-a-receber?status=aberto", false},
        {"https://quorvane.com.br/app/administrador/configuracoes#impressoras", false},
        {"https://quorvane.com.br/app/administrador/produtos/novo?categoria=roupas%20femininas", false},
        {"https://loja.quorvane.com.br/checkout/passo-2?carrinho=8f3a1c", false},
        {"https://api.quorvane.com.br/v2/pedidos/123456/itens?expand=produto,cliente", false},
        {"https://quorvane.com.br/app/administrador/?abrir_fora=1", false},
        {"https://quorvane.com.br/app/administrador/ajuda/artigos/como-imprimir-cupom", false},
        {"https://quorvane.com.br:443/app/administrador/", false},
        {"http://quorvane.com.br/", false},
        {"HTTPS://QUORVANE.COM.BR/App/Administrador/", false},
        {"https://quorvane.com.br/app/administrador/relatorios/../vendas/./hoje", false},
        {"https://quorvane.com.br/static/js/app.3f9a2c1b.js", false},
        {"https://quorvane.com.br/static/css/tema.css?v=20240512", false},
        // Other sites a panel links to.
        {"https://www.google.com/maps/place/Av.+Paulista,+1000+-+Bela+Vista,+S%C3%A3o+Paulo", false},
        {"https://wa.me/5511999998888?text=Ol%C3%A1%2C%20seu%20pedido%20saiu", false},
        {"https://pagamentos.exemplo.com.br/pix/qr?valor=129.90&id=abc123", false},
        {"https://github.com/quorvane/suporte/issues/42#issuecomment-1", false},
        {"https://en.wikipedia.org/wiki/Uniform_Resource_Locator", false},
        {"https://docs.example.org/guide/getting-started.html#install", false},
        {"https://cdn.example.net/img/produtos/2024/05/camiseta-azul-m.jpg", false},
        {"https://user:secret@files.example.com:8443/export/relatorio.csv", false},
        {"https://www.receita.fazenda.gov.br/consulta?cnpj=12345678000190", false},
        {"https://correios.com.br/rastreamento?objeto=AA123456789BR", false},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s", false},
        {"https://mail.example.com/u/0/#inbox", false},
        {"https://shop.example.co.uk/basket?items=3&currency=GBP", false},
        {"https://accounts.example.com/o/oauth2/auth?client_id=abc&redirect_uri=https%3A%2F%2Fx", false},
        {"https://example.com", false},
        {"https://a.b.c.d.example.com/x/y/z", false},
        {"http://intranet/relatorios", false},
        {"https://status.example.io/", false},
        {"https://ex.com/path%20with%20spaces/and%2Fslash", false},
        {"https://example.com/search?q=caf%C3%A9+com+leite&lang=pt-BR", false},
        // Other schemes.
        {"mailto:suporte@quorvane.com.br?subject=Ajuda", false},
        {"tel:+5511999998888", false},
        {"data:text/html,%3Ch1%3EOl%C3%A1%3C/h1%3E", false},
        {"blob:https://quorvane.com.br/550e8400-e29b-41d4-a716-446655440000", false},
        {"about:blank", false},
        {"file:///home/ana/Downloads/relatorio.pdf", false},
        {"file:///C:/Users/ana/Desktop/nota.txt", false},
        {"quorvane-admin://abrir?ir=/app/administrador/relatorios", false},
        {"javascript:void(0)", false},
        {"ftp://ftp.example.com/pub/file.tar.gz", false},
        {"ws://localhost:8080/socket", false},
        {"wss://realtime.quorvane.com.br/eventos?canal=pedidos", false},
        // IP literals.
        {"http://127.0.0.1:8080/", false},
        {"http://localhost:3000/api/teste", false},
        {"http://192.168.0.10/impressora/status", false},
        {"http://10.0.0.1:9100/", false},
        {"http://0x7f.1/", false},
        {"http://2130706433/", false},
        {"http://[::1]:8080/", false},
        {"http://[2001:db8:85a3::8a2e:370:7334]/x", false},
        {"http://[::ffff:192.168.1.1]/", false},
        {"https://[fe80::1]/admin", false},
        // International names.
        {"https://münchen.de/", false},
        {"https://açaí.com.br/cardápio", false},
        {"https://例え.jp/パス", false},
        {"https://xn--mnchen-3ya.de/stadt", false},
        {"https://pão-de-queijo.com.br/receitas?tipo=mineiro", false},
        {"https://ελληνικά.gr/", false},
        {"https://пример.рф/каталог", false},
        {"https://ｑｕｏｒｖａｎｅ.com.br/", false},
        // Relative references against a panel page.
        {"relatorios", true},
        {"../vendas", true},
        {"/app/administrador/clientes", true},
        {"?pagina=2", true},
        {"#topo", true},
        {"./configuracoes/impressoras", true},
        {"//cdn.quorvane.com.br/img/logo.png", true},
        {"clientes/123?aba=historico", true},
        {"../../baixar/", true},
        {"/static/js/app.js?v=2", true},
        {"produtos?busca=t%C3%AAnis", true},
        {"https:outra-pagina", true},
        {"", true},
        {"   /com-espacos   ", true},
        {"a/b/c/../../d", true},
        {"\\app\\administrador\\ajuda", true},
        {"//quorvane.com.br/app/administrador/", true},
        {"vendas#lista", true},
        {"?", true},
        {"/", true},
        {"estoque/entrada?nota=000123&serie=1", true},
        {"financeiro/", true},
        {"../../../../../x", true},
        {"/app/administrador/relatorios/2024/05/", true},
        {"ajuda#secao-3", true},
        {"x?y=%zz", true},
        {"%2e%2e/vendas", true},
        {"sobre", true},
        {"/app/administrador/produtos/novo", true},
        {"mailto:ti@quorvane.com.br", true},
    };
    return list;
}

void BM_UrlParseMix(benchmark::State& state) {
    const auto base = qv::Url::parse("https://quorvane.com.br/app/administrador/index.html?aba=1");
    const auto& list = inputs();
    for (auto _ : state) {
        for (const auto& input : list) {
            auto url = qv::Url::parse(input.text, input.relative ? &*base : nullptr);
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_UrlParseMix);

// The common case on its own: absolute ASCII https addresses.
void BM_UrlParseHttps(benchmark::State& state) {
    std::vector<std::string_view> list;
    for (const auto& input : inputs())
        if (!input.relative && input.text.starts_with("https://") && input.text.find('[') == std::string_view::npos) {
            bool ascii = true;
            for (char c : input.text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            if (ascii) list.push_back(input.text);
        }
    for (auto _ : state) {
        for (const auto text : list) {
            auto url = qv::Url::parse(text);
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_UrlParseHttps);

void BM_UrlParseRelative(benchmark::State& state) {
    const auto base = qv::Url::parse("https://quorvane.com.br/app/administrador/index.html?aba=1");
    std::vector<std::string_view> list;
    for (const auto& input : inputs())
        if (input.relative) list.push_back(input.text);
    for (auto _ : state) {
        for (const auto text : list) {
            auto url = qv::Url::parse(text, &*base);
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_UrlParseRelative);

}  // namespace
