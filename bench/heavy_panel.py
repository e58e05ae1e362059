#!/usr/bin/python3
"""A heavy admin panel, generated from a fixed seed, standing in for the CRM's panel in
bench/workday.py.

    bench/heavy_panel.py OUT_DIR    writes the tree, one file per address it is served at
    bench/heavy_panel.py --check    builds it twice, checks both are the same bytes and
                                    that the pieces are what they should be; prints sizes

What it is: one page application under /app/administrador/ with ten screens (Início,
Pedidos, Clientes, Produtos, Estoque, Financeiro, Vendedores, Relatórios, Agenda,
Configurações), each with an address of its own that serves the same page, so that the
screens are reached both by in-page routes (history.pushState) and by full loads. It
loads about 2 MB of generated script in four files (a module loader with utility
libraries; data tables and messages; the application's modules for fifty kinds of
record; the hand-written core, bench/heavy_panel.js), a generated style sheet, a web
font, 50 generated PNG pictures and the orders (5,000 rows, as JSON) that the Pedidos
screen shows in a grid that sorts (a click on a column's header) and filters (a text
field), with every row in the document. Every text a user sees is Brazilian
Portuguese, as in the CRM.

Nothing is downloaded: everything comes from SEED through a generator of our own (so
that no library version changes the bytes), except the font, which is DejaVu Sans from
Debian's fonts-dejavu-core (or, where that is missing, the machine's default sans-serif
font as fontconfig names it): the same bytes on every run on one machine.

build(dia) gives {address: (bytes, content type)}; `dia` fills recursos/dia.js, the
run's window.QV_DIA ({"corrida", "minutos", "semente"}: see bench/heavy_panel.js).
"""

import hashlib
import json
import struct
import subprocess
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SEED = 20240611
BASE = "/app/administrador/"
SCREENS = ("", "pedidos", "clientes", "produtos", "estoque", "financeiro", "vendedores", "relatorios", "agenda",
           "configuracoes")
ORDERS = 5000
PICTURES = 50
PICTURE_SIZE = 96
FONT_CANDIDATES = ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",)
DEFAULT_DAY = {"corrida": "avulsa", "minutos": 0, "semente": SEED}

JS = "text/javascript; charset=utf-8"
HTML = "text/html; charset=utf-8"


class Draw:
    """splitmix64: the same numbers on every Python version."""
    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def chance(self, p):
        return (self.next() >> 11) / float(1 << 53) < p

    def sample(self, seq, k):
        pool = list(seq)
        out = []
        for _ in range(min(k, len(pool))):
            out.append(pool.pop(self.below(len(pool))))
        return out


# ---- words --------------------------------------------------------------------------

FIRST_NAMES = ("Ana", "Beatriz", "Bruno", "Carla", "Carlos", "Cláudia", "Daniel", "Débora", "Eduardo", "Fernanda",
               "Felipe", "Gabriela", "Gustavo", "Helena", "Igor", "Isabela", "João", "Juliana", "Lucas", "Luíza",
               "Marcos", "Mariana", "Mateus", "Natália", "Otávio", "Patrícia", "Paulo", "Rafael", "Renata", "Rodrigo",
               "Sabrina", "Sérgio", "Tatiane", "Thiago", "Vanessa", "Vinícius", "Yasmin", "Wagner", "Letícia", "André")
LAST_NAMES = ("Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves", "Pereira", "Lima", "Gomes",
              "Costa", "Ribeiro", "Martins", "Carvalho", "Almeida", "Lopes", "Soares", "Fernandes", "Vieira", "Barbosa",
              "Rocha", "Dias", "Nascimento", "Andrade", "Moreira", "Nunes", "Marques", "Machado", "Mendes", "Freitas",
              "Cardoso", "Ramos", "Gonçalves", "Santana", "Teixeira", "Araújo")
CITIES = (("São Paulo", "SP"), ("Rio de Janeiro", "RJ"), ("Belo Horizonte", "MG"), ("Curitiba", "PR"),
          ("Porto Alegre", "RS"), ("Salvador", "BA"), ("Recife", "PE"), ("Fortaleza", "CE"), ("Goiânia", "GO"),
          ("Belém", "PA"), ("Manaus", "AM"), ("Florianópolis", "SC"), ("Vitória", "ES"), ("Campinas", "SP"),
          ("Santos", "SP"), ("Londrina", "PR"), ("Joinville", "SC"), ("Uberlândia", "MG"), ("Natal", "RN"),
          ("João Pessoa", "PB"), ("Maceió", "AL"), ("Teresina", "PI"), ("São Luís", "MA"), ("Cuiabá", "MT"),
          ("Campo Grande", "MS"), ("Aracaju", "SE"), ("Niterói", "RJ"), ("Ribeirão Preto", "SP"), ("Sorocaba", "SP"),
          ("Caxias do Sul", "RS"))
STATES = ("AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
          "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO")
CATEGORIES = ("Eletrônicos", "Informática", "Papelaria", "Limpeza", "Alimentos", "Bebidas", "Higiene", "Ferramentas",
              "Utilidades", "Brinquedos", "Vestuário", "Calçados")
PRODUCT_NOUNS = ("Caderno", "Caneta", "Mouse", "Teclado", "Cabo USB-C", "Detergente", "Café", "Água mineral", "Sabonete",
                 "Martelo", "Chave de fenda", "Garrafa térmica", "Camiseta", "Tênis", "Mochila", "Fone de ouvido",
                 "Carregador", "Pendrive", "Lâmpada LED", "Toalha", "Biscoito", "Suco", "Arroz", "Feijão", "Esponja")
PRODUCT_TRAITS = ("azul", "preto", "sem fio", "500 ml", "1 kg", "tamanho M", "premium", "econômico", "kit com 3",
                  "reforçado", "compacto", "200 folhas", "32 GB", "bivolt", "integral", "neutro")
ORDER_STATES = (("Aguardando pagamento", 12), ("Pago", 18), ("Em separação", 10), ("Enviado", 16), ("Entregue", 34),
                ("Cancelado", 6), ("Devolvido", 4))
PAYMENTS = ("Pix", "Boleto", "Cartão de crédito", "Cartão de débito", "Dinheiro", "Transferência")
SEARCHES = ("silva", "santos", "oliveira", "são paulo", "curitiba", "entregue", "cancelado", "boleto", "pix", "mariana",
            "rodrigo", "campinas", "cartão", "enviado", "belo", "costa")
TOWN_HEADS = ("São", "Santa", "Nova", "Bom", "Porto", "Campo", "Vila", "Serra", "Rio", "Lagoa", "Monte", "Três",
              "Água", "Barra", "Cruz", "Alto")
TOWN_WORDS = ("Jesus", "Esperança", "Rita", "Pedro", "Alegre", "Verde", "Bonito", "Grande", "Formosa", "Luzia",
              "Fé", "Bela Vista", "Palmeiras", "Horizonte", "Paraíso", "Aurora", "Vitória", "Lourdes", "Jardim",
              "Candeias", "Ouro", "Prata", "Ventura", "Cachoeira")
TOWN_TAILS = ("", "", "", " do Sul", " do Norte", " da Serra", " das Flores", " de Minas", " do Oeste", " Paulista")

# (key, singular, plural, gender): the kinds of record of a CRM, each with its modules.
ENTITIES = (
    ("cliente", "Cliente", "Clientes", "o"), ("pedido", "Pedido", "Pedidos", "o"),
    ("produto", "Produto", "Produtos", "o"), ("fornecedor", "Fornecedor", "Fornecedores", "o"),
    ("vendedor", "Vendedor", "Vendedores", "o"), ("notaFiscal", "Nota fiscal", "Notas fiscais", "a"),
    ("fatura", "Fatura", "Faturas", "a"), ("boleto", "Boleto", "Boletos", "o"),
    ("deposito", "Depósito", "Depósitos", "o"), ("transportadora", "Transportadora", "Transportadoras", "a"),
    ("frete", "Frete", "Fretes", "o"), ("comissao", "Comissão", "Comissões", "a"),
    ("caixa", "Caixa", "Caixas", "o"), ("pagamento", "Pagamento", "Pagamentos", "o"),
    ("recebimento", "Recebimento", "Recebimentos", "o"), ("contrato", "Contrato", "Contratos", "o"),
    ("orcamento", "Orçamento", "Orçamentos", "o"), ("promocao", "Promoção", "Promoções", "a"),
    ("cupom", "Cupom", "Cupons", "o"), ("categoria", "Categoria", "Categorias", "a"),
    ("marca", "Marca", "Marcas", "a"), ("unidade", "Unidade", "Unidades", "a"),
    ("filial", "Filial", "Filiais", "a"), ("usuario", "Usuário", "Usuários", "o"),
    ("perfil", "Perfil", "Perfis", "o"), ("tarefa", "Tarefa", "Tarefas", "a"),
    ("visita", "Visita", "Visitas", "a"), ("oportunidade", "Oportunidade", "Oportunidades", "a"),
    ("campanha", "Campanha", "Campanhas", "a"), ("chamado", "Chamado", "Chamados", "o"),
    ("devolucao", "Devolução", "Devoluções", "a"), ("garantia", "Garantia", "Garantias", "a"),
    ("servico", "Serviço", "Serviços", "o"), ("tabelaPreco", "Tabela de preço", "Tabelas de preço", "a"),
    ("imposto", "Imposto", "Impostos", "o"), ("contaBancaria", "Conta bancária", "Contas bancárias", "a"),
    ("cartao", "Cartão", "Cartões", "o"), ("parcela", "Parcela", "Parcelas", "a"),
    ("lancamento", "Lançamento", "Lançamentos", "o"), ("centroCusto", "Centro de custo", "Centros de custo", "o"),
    ("meta", "Meta", "Metas", "a"), ("inventario", "Inventário", "Inventários", "o"),
    ("romaneio", "Romaneio", "Romaneios", "o"), ("cotacao", "Cotação", "Cotações", "a"),
    ("compra", "Compra", "Compras", "a"), ("requisicao", "Requisição", "Requisições", "a"),
    ("ocorrencia", "Ocorrência", "Ocorrências", "a"), ("avaliacao", "Avaliação", "Avaliações", "a"),
    ("assinatura", "Assinatura", "Assinaturas", "a"), ("etiqueta", "Etiqueta", "Etiquetas", "a"),
)

# (key, label, type, example): the fields records are made of.
FIELDS = (
    ("nome", "Nome", "texto", "Ex.: Loja Centro"), ("codigo", "Código", "codigo", "Ex.: A-1024"),
    ("descricao", "Descrição", "textoLongo", ""), ("situacao", "Situação", "situacao", ""),
    ("valor", "Valor", "moeda", "0,00"), ("valorTotal", "Valor total", "moeda", "0,00"),
    ("desconto", "Desconto", "percentual", "0%"), ("quantidade", "Quantidade", "inteiro", "0"),
    ("dataCadastro", "Data de cadastro", "data", "dd/mm/aaaa"), ("vencimento", "Vencimento", "data", "dd/mm/aaaa"),
    ("emissao", "Emissão", "data", "dd/mm/aaaa"), ("observacao", "Observação", "textoLongo", ""),
    ("telefone", "Telefone", "telefone", "(00) 00000-0000"), ("email", "E-mail", "email", "nome@empresa.com.br"),
    ("cpf", "CPF", "cpf", "000.000.000-00"), ("cnpj", "CNPJ", "cnpj", "00.000.000/0000-00"),
    ("cep", "CEP", "cep", "00000-000"), ("cidade", "Cidade", "texto", ""), ("uf", "UF", "uf", "SP"),
    ("bairro", "Bairro", "texto", ""), ("numero", "Número", "inteiro", ""),
    ("responsavel", "Responsável", "texto", ""), ("prioridade", "Prioridade", "situacao", ""),
    ("origem", "Origem", "texto", ""), ("canal", "Canal", "situacao", ""), ("peso", "Peso (kg)", "decimal", "0,000"),
    ("aliquota", "Alíquota", "percentual", "0%"), ("comissao", "Comissão", "percentual", "0%"),
    ("parcelas", "Parcelas", "inteiro", "1"), ("ativo", "Ativo", "booleano", ""),
)

STATE_CHOICES = {
    "situacao": ("Rascunho", "Ativo", "Suspenso", "Encerrado", "Em análise", "Aprovado", "Recusado"),
    "prioridade": ("Baixa", "Normal", "Alta", "Urgente"),
    "canal": ("Loja", "Site", "Telefone", "WhatsApp", "Representante", "Marketplace"),
}


def js(value):
    """A JavaScript literal for a Python value (JSON is one), non-ASCII kept as it is."""
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def cap(word):
    return word[:1].upper() + word[1:]


# ---- the module loader and the utility libraries (recursos/fornecedor.js) --------------

LOADER = """/* Quorvane Administrador: carregador de módulos e bibliotecas de apoio (arquivo gerado). */
(function (global) {
  "use strict";
  var fabricas = Object.create(null), prontos = Object.create(null), ordem = [];
  global.qvDefinir = function (nome, dependencias, fabrica) {
    if (nome in fabricas) throw new Error("Módulo repetido: " + nome);
    fabricas[nome] = { dependencias: dependencias, fabrica: fabrica };
    ordem.push(nome);
  };
  global.qvRequerer = function requerer(nome) {
    if (nome in prontos) return prontos[nome];
    var definicao = fabricas[nome];
    if (!definicao) throw new Error("Módulo não encontrado: " + nome);
    var exportar = prontos[nome] = {};
    for (var i = 0; i < definicao.dependencias.length; i++) requerer(definicao.dependencias[i]);
    definicao.fabrica(exportar, requerer);
    return exportar;
  };
  global.qvModulos = function () { return ordem.slice(); };
})(window);
"""

MASKS = ("###.###.###-##", "##.###.###/####-##", "#####-###", "(##) #####-####", "(##) ####-####", "####.##.##",
         "###.####.###", "##/##/####", "#### #### #### ####", "AA-####")


def util_function(d, name, kind):
    """One utility function of the kind `kind`, named `name`, with its own constants."""
    a, b = d.pick(("lista", "itens", "registros", "linhas", "entrada")), d.pick(("chave", "campo", "criterio", "seletor"))
    if kind == "agrupar":
        return f"""function {name}({a}, {b}) {{
    var grupos = Object.create(null), ordem = [];
    for (var i = 0; i < {a}.length; i++) {{
      var item = {a}[i], k = typeof {b} === "function" ? {b}(item, i) : item[{b}];
      if (k === undefined || k === null) k = {js(d.pick(("(vazio)", "(sem valor)", "—")))};
      if (!(k in grupos)) {{ grupos[k] = []; ordem.push(k); }}
      grupos[k].push(item);
    }}
    return ordem.map(function (k) {{ return {{ chave: k, itens: grupos[k], total: grupos[k].length }}; }});
  }}"""
    if kind == "somar":
        casas = d.between(0, 4)
        return f"""function {name}({a}, {b}, filtro) {{
    var soma = 0;
    for (var i = 0; i < {a}.length; i++) {{
      if (filtro && !filtro({a}[i])) continue;
      var v = Number(typeof {b} === "function" ? {b}({a}[i]) : {a}[i][{b}]);
      if (isFinite(v)) soma += v;
    }}
    return Math.round(soma * {10 ** casas}) / {10 ** casas};
  }}"""
    if kind == "media":
        return f"""function {name}({a}, campoValor, campoPeso) {{
    var soma = 0, pesos = 0;
    {a}.forEach(function (item) {{
      var peso = campoPeso ? Number(item[campoPeso]) || 0 : 1;
      soma += (Number(item[campoValor]) || 0) * peso;
      pesos += peso;
    }});
    return pesos ? soma / pesos : {d.pick(("0", "NaN", "null"))};
  }}"""
    if kind == "particionar":
        return f"""function {name}({a}, tamanho) {{
    tamanho = Math.max(1, tamanho | 0 || {d.between(10, 200)});
    var partes = [];
    for (var i = 0; i < {a}.length; i += tamanho) partes.push({a}.slice(i, i + tamanho));
    return partes;
  }}"""
    if kind == "unicos":
        return f"""function {name}({a}, {b}) {{
    var vistos = new Set(), saida = [];
    for (var i = 0; i < {a}.length; i++) {{
      var k = {b} ? {a}[i][{b}] : {a}[i];
      {"if (typeof k === 'string') k = k.trim().toLowerCase();" if d.chance(0.5) else ""}
      if (vistos.has(k)) continue;
      vistos.add(k);
      saida.push({a}[i]);
    }}
    return saida;
  }}"""
    if kind == "ordenar":
        return f"""function {name}({a}, criterios) {{
    var colacao = new Intl.Collator("pt-BR", {{ sensitivity: {js(d.pick(("base", "accent")))}, numeric: {js(d.chance(0.7))} }});
    return {a}.slice().sort(function (x, y) {{
      for (var i = 0; i < criterios.length; i++) {{
        var c = criterios[i], vx = x[c.campo], vy = y[c.campo], r;
        if (typeof vx === "number" && typeof vy === "number") r = vx - vy;
        else r = colacao.compare(String(vx == null ? "" : vx), String(vy == null ? "" : vy));
        if (r) return c.decrescente ? -r : r;
      }}
      return 0;
    }});
  }}"""
    if kind == "memoizar":
        return f"""function {name}(funcao, limite) {{
    var guardados = new Map();
    limite = limite || {d.pick((50, 100, 256, 500, 1000))};
    return function (argumento) {{
      var k = typeof argumento === "object" ? JSON.stringify(argumento) : argumento;
      if (guardados.has(k)) {{
        var v = guardados.get(k);
        guardados.delete(k);
        guardados.set(k, v);
        return v;
      }}
      var novo = funcao.apply(this, arguments);
      guardados.set(k, novo);
      if (guardados.size > limite) guardados.delete(guardados.keys().next().value);
      return novo;
    }};
  }}"""
    if kind == "atrasar":
        return f"""function {name}(funcao, espera) {{
    var relogio = null, ultimos = null;
    espera = espera == null ? {d.pick((100, 150, 200, 250, 300, 500))} : espera;
    function disparar() {{ relogio = null; funcao.apply(null, ultimos); }}
    function atrasada() {{
      ultimos = arguments;
      if (relogio) clearTimeout(relogio);
      relogio = setTimeout(disparar, espera);
    }}
    atrasada.cancelar = function () {{ if (relogio) clearTimeout(relogio); relogio = null; }};
    return atrasada;
  }}"""
    if kind == "limitar":
        return f"""function {name}(funcao, intervalo) {{
    var ultimo = 0, pendente = null;
    intervalo = intervalo || {d.pick((16, 33, 50, 100, 250))};
    return function () {{
      var agora = Date.now(), argumentos = arguments;
      if (agora - ultimo >= intervalo) {{ ultimo = agora; return funcao.apply(null, argumentos); }}
      if (!pendente) pendente = setTimeout(function () {{ pendente = null; ultimo = Date.now(); funcao.apply(null, argumentos); }},
                                           intervalo - (agora - ultimo));
    }};
  }}"""
    if kind == "mascarar":
        mask = d.pick(MASKS)
        return f"""function {name}(texto) {{
    var padrao = {js(mask)}, digitos = String(texto == null ? "" : texto).replace(/[^0-9A-Za-z]/g, ""), saida = "", j = 0;
    for (var i = 0; i < padrao.length && j < digitos.length; i++) {{
      var p = padrao.charAt(i);
      if (p === "#" || p === "A") saida += digitos.charAt(j++);
      else saida += p;
    }}
    return saida;
  }}"""
    if kind == "acentos":
        pairs = d.sample((("á", "a"), ("à", "a"), ("â", "a"), ("ã", "a"), ("ä", "a"), ("é", "e"), ("ê", "e"),
                          ("è", "e"), ("í", "i"), ("ì", "i"), ("ó", "o"), ("ô", "o"), ("õ", "o"), ("ò", "o"),
                          ("ú", "u"), ("ü", "u"), ("ç", "c"), ("ñ", "n")), d.between(10, 18))
        table = js(dict(pairs))
        return f"""function {name}(texto) {{
    var tabela = {table};
    return String(texto).toLowerCase().replace(/[^\\u0000-\\u007f]/g, function (c) {{ return tabela[c] || c; }});
  }}"""
    if kind == "digito":
        weights = [d.between(2, 9) for _ in range(d.between(8, 13))]
        return f"""function {name}(numero) {{
    var pesos = {js(weights)}, digitos = String(numero).replace(/\\D/g, ""), soma = 0;
    for (var i = 0; i < digitos.length; i++) soma += Number(digitos.charAt(digitos.length - 1 - i)) * pesos[i % pesos.length];
    var resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
  }}"""
    if kind == "moeda":
        casas = d.pick((2, 2, 2, 3, 4))
        return f"""function {name}(valor, simbolo) {{
    var n = Number(valor) || 0, negativo = n < 0, partes = Math.abs(n).toFixed({casas}).split(".");
    partes[0] = partes[0].replace(/\\B(?=(\\d{{3}})+(?!\\d))/g, ".");
    return (negativo ? "-" : "") + (simbolo === false ? "" : (simbolo || "R$") + "\\u00a0") + partes.join(",");
  }}"""
    if kind == "diasUteis":
        holidays = sorted({f"{d.between(1, 12):02d}-{d.between(1, 28):02d}" for _ in range(d.between(6, 14))})
        return f"""function {name}(data, dias) {{
    var feriados = {js(holidays)}, atual = new Date(data.getTime()), passo = dias < 0 ? -1 : 1, faltam = Math.abs(dias);
    while (faltam > 0) {{
      atual.setUTCDate(atual.getUTCDate() + passo);
      var dia = atual.getUTCDay(), chave = String(atual.getUTCMonth() + 1).padStart(2, "0") + "-" + String(atual.getUTCDate()).padStart(2, "0");
      if (dia !== 0 && dia !== 6 && feriados.indexOf(chave) < 0) faltam--;
    }}
    return atual;
  }}"""
    if kind == "cor":
        return f"""function {name}(inicio, fim, t) {{
    function canais(hex) {{ var n = parseInt(hex.slice(1), 16); return [n >> 16 & 255, n >> 8 & 255, n & 255]; }}
    var a = canais(inicio || {js("#%06X" % d.below(1 << 24))}), b = canais(fim || {js("#%06X" % d.below(1 << 24))});
    return "#" + a.map(function (v, i) {{ return Math.round(v + (b[i] - v) * t).toString(16).padStart(2, "0"); }}).join("");
  }}"""
    if kind == "caminho":
        sep = d.pick((".", "/", ":"))
        return f"""function {name}(objeto, caminho, padrao) {{
    var partes = Array.isArray(caminho) ? caminho : String(caminho).split({js(sep)}), atual = objeto;
    for (var i = 0; i < partes.length; i++) {{
      if (atual == null) return padrao;
      atual = atual[partes[i]];
    }}
    return atual === undefined ? padrao : atual;
  }}"""
    if kind == "copiar":
        return f"""function {name}(valor, vistos) {{
    if (valor === null || typeof valor !== "object") return valor;
    vistos = vistos || new Map();
    if (vistos.has(valor)) return vistos.get(valor);
    if (valor instanceof Date) return new Date(valor.getTime());
    var copia = Array.isArray(valor) ? [] : {{}};
    vistos.set(valor, copia);
    Object.keys(valor).forEach(function (k) {{ copia[k] = {name}(valor[k], vistos); }});
    return copia;
  }}"""
    if kind == "escapar":
        return f"""function {name}(texto) {{
    var trocas = {{ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;"{', "`": "&#96;"' if d.chance(0.5) else ""} }};
    return String(texto == null ? "" : texto).replace(/[&<>"'`]/g, function (c) {{ return trocas[c] || c; }});
  }}"""
    if kind == "versoes":
        return f"""function {name}(a, b) {{
    var x = String(a).split({js(d.pick((".", "-")))}), y = String(b).split({js(".")});
    for (var i = 0; i < Math.max(x.length, y.length); i++) {{
      var dx = parseInt(x[i] || "0", 10), dy = parseInt(y[i] || "0", 10);
      if (dx !== dy) return dx < dy ? -1 : 1;
    }}
    return 0;
  }}"""
    if kind == "csv":
        sep = d.pick((",", ";", ";", "\\t"))
        return f"""function {name}(linha, separador) {{
    separador = separador || "{sep}";
    var campos = [], atual = "", aspas = false;
    for (var i = 0; i < linha.length; i++) {{
      var c = linha.charAt(i);
      if (aspas) {{
        if (c === '"' && linha.charAt(i + 1) === '"') {{ atual += '"'; i++; }}
        else if (c === '"') aspas = false;
        else atual += c;
      }} else if (c === '"') aspas = true;
      else if (c === separador) {{ campos.push(atual); atual = ""; }}
      else atual += c;
    }}
    campos.push(atual);
    return campos;
  }}"""
    if kind == "parcelas":
        return f"""function {name}(valor, taxaMensal, vezes) {{
    var taxa = (taxaMensal == null ? {d.between(99, 399) / 100} : taxaMensal) / 100, n = Math.max(1, vezes | 0), parcela;
    parcela = taxa ? valor * taxa / (1 - Math.pow(1 + taxa, -n)) : valor / n;
    var saldo = valor, tabela = [];
    for (var i = 1; i <= n; i++) {{
      var juros = saldo * taxa, amortizacao = parcela - juros;
      saldo = Math.max(0, saldo - amortizacao);
      tabela.push({{ numero: i, parcela: Math.round(parcela * 100) / 100, juros: Math.round(juros * 100) / 100,
                    saldo: Math.round(saldo * 100) / 100 }});
    }}
    return tabela;
  }}"""
    # "conferir": a pattern check with its own message
    pattern, message = d.pick(((r"^[^@\s]+@[^@\s]+\.[a-z]{2,}$", "E-mail inválido."),
                               (r"^\(?\d{2}\)?\s?9?\d{4}-?\d{4}$", "Telefone inválido."),
                               (r"^\d{5}-?\d{3}$", "CEP inválido."),
                               (r"^[A-Z]{3}-?\d[A-Z0-9]\d{2}$", "Placa inválida."),
                               (r"^\d{2}\/\d{2}\/\d{4}$", "Data inválida: use dd/mm/aaaa.")))
    return f"""function {name}(texto) {{
    var valido = /{pattern}/i.test(String(texto == null ? "" : texto).trim());
    return valido ? null : {js(message)};
  }}"""


UTIL_KINDS = ("agrupar", "somar", "media", "particionar", "unicos", "ordenar", "memoizar", "atrasar", "limitar",
              "mascarar", "acentos", "digito", "moeda", "diasUteis", "cor", "caminho", "copiar", "escapar", "versoes",
              "csv", "parcelas", "conferir")
UTIL_AREAS = ("listas", "textos", "numeros", "datas", "cores", "objetos", "validacao", "financas", "planilhas",
              "rede", "eventos", "cache")


def util_module(d, area, index):
    names, body = [], []
    for n in range(d.between(14, 24)):
        kind = d.pick(UTIL_KINDS)
        subject = d.pick([e[0] for e in ENTITIES])
        name = f"{kind}{cap(subject)}{n}"
        names.append(name)
        body.append("  " + util_function(d, name, kind))
    exports = "\n".join(f"  exportar.{n} = {n};" for n in names)
    return (f'qvDefinir("util/{area}{index}", [], function (exportar) {{\n  "use strict";\n' + "\n\n".join(body)
            + "\n" + exports + "\n});\n")


def vendor_script(d):
    parts = [LOADER]
    for index in range(8):
        for area in UTIL_AREAS:
            parts.append(util_module(d, area, index))
    return "".join(parts)


# ---- data tables and messages (recursos/dados.js) -------------------------------------

def data_script(d):
    parts = ["/* Quorvane Administrador: tabelas de dados e mensagens (arquivo gerado). */\n"]
    towns = []
    for i in range(1500):
        towns.append([1100000 + i * 37 + d.below(30), f"{d.pick(TOWN_HEADS)} {d.pick(TOWN_WORDS)}{d.pick(TOWN_TAILS)}",
                      d.pick(STATES)])
    parts.append(f"""qvDefinir("dados/municipios", [], function (exportar) {{
  "use strict";
  var linhas = {js(towns)};
  var porCodigo = new Map(), porUf = Object.create(null);
  linhas.forEach(function (l) {{
    var m = {{ codigo: l[0], nome: l[1], uf: l[2] }};
    porCodigo.set(l[0], m);
    (porUf[l[2]] || (porUf[l[2]] = [])).push(m);
  }});
  exportar.porCodigo = function (codigo) {{ return porCodigo.get(Number(codigo)) || null; }};
  exportar.daUf = function (uf) {{ return porUf[uf] || []; }};
  exportar.total = linhas.length;
}});
""")
    words = [w.lower() for w in PRODUCT_NOUNS] + list(PRODUCT_TRAITS) + [c.lower() for c in CATEGORIES]
    ncm = []
    for i in range(900):
        code = f"{d.between(1, 97):02d}{d.between(0, 99):02d}.{d.between(0, 99):02d}.{d.between(0, 99):02d}"
        text = cap(" ".join(d.sample(words, d.between(2, 5))))
        ncm.append([code, text, d.pick((0, 4, 7, 12, 17, 18, 25)), d.pick((0, 1.65, 7.6))])
    parts.append(f"""qvDefinir("dados/ncm", [], function (exportar) {{
  "use strict";
  var linhas = {js(ncm)};
  var indice = Object.create(null);
  for (var i = 0; i < linhas.length; i++) indice[linhas[i][0]] = i;
  exportar.buscar = function (codigo) {{
    var i = indice[codigo];
    return i === undefined ? null : {{ codigo: linhas[i][0], descricao: linhas[i][1], ipi: linhas[i][2], pis: linhas[i][3] }};
  }};
  exportar.procurar = function (texto) {{
    var t = String(texto).toLowerCase();
    return linhas.filter(function (l) {{ return l[1].toLowerCase().indexOf(t) >= 0; }}).slice(0, 50);
  }};
}});
""")
    verbs = ("Venda", "Compra", "Devolução", "Transferência", "Remessa", "Retorno", "Bonificação",
             "Industrialização")
    goods = ("mercadoria", "produção do estabelecimento", "ativo imobilizado", "material de uso e consumo",
             "mercadoria adquirida de terceiros")
    scopes = ("", " dentro do estado", " para fora do estado", " com substituição tributária")
    cfop = [[f"{d.pick((1, 2, 5, 6))}.{d.between(100, 999)}", f"{d.pick(verbs)} de {d.pick(goods)}{d.pick(scopes)}"]
            for _ in range(320)]
    banks = [[f"{i * 7 + 1:03d}", f"Banco {d.pick(TOWN_WORDS)} {d.pick(('S.A.', 'Múltiplo', 'Cooperativo', 'Digital'))}",
              d.chance(0.6)] for i in range(120)]
    for name, rows in (("cfop", cfop), ("bancos", banks)):
        parts.append(f'qvDefinir("dados/{name}", [], function (exportar) {{\n  "use strict";\n'
                     f'  exportar.linhas = {js(rows)};\n}});\n')

    messages = {}
    for key, singular, plural, gender in ENTITIES:
        for fkey, label, _, _ in FIELDS:
            messages[f"{key}.{fkey}.obrigatorio"] = f"Preencha o campo “{label}” d{gender} {singular.lower()}."
            messages[f"{key}.{fkey}.invalido"] = f"O campo “{label}” d{gender} {singular.lower()} tem um valor inválido."
        messages[f"{key}.salvo"] = f"{singular} salv{gender} com sucesso."
        messages[f"{key}.excluido"] = f"{singular} excluíd{gender}."
        messages[f"{key}.confirmarExclusao"] = (f"Excluir est{'a' if gender == 'a' else 'e'} {singular.lower()}? "
                                                "Esta ação não pode ser desfeita.")
        messages[f"{key}.nenhum"] = f"Nenhum{'a' if gender == 'a' else ''} {singular.lower()} encontrad{gender}."
        messages[f"{key}.carregando"] = f"Carregando {plural.lower()}…"
        messages[f"{key}.erroRede"] = f"Não foi possível carregar {plural.lower()}. Verifique a conexão e tente de novo."
    parts.append(f"""qvDefinir("i18n/pt-BR", [], function (exportar) {{
  "use strict";
  var mensagens = {js(messages)};
  exportar.t = function (chave, valores) {{
    var texto = mensagens[chave] || chave;
    return valores ? texto.replace(/\\{{(\\w+)\\}}/g, function (_, k) {{ return valores[k] == null ? "" : valores[k]; }}) : texto;
  }};
  exportar.total = Object.keys(mensagens).length;
}});
""")
    sample = {"nomes": FIRST_NAMES, "sobrenomes": LAST_NAMES, "cidades": CITIES, "categorias": CATEGORIES,
              "produtos": product_names(Draw(SEED + 5)), "buscas": SEARCHES,
              "fotos": [f"{BASE}recursos/img/item-{i + 1:02d}.png" for i in range(PICTURES)]}
    parts.append(f'qvDefinir("dados/painel", [], function (exportar) {{\n  "use strict";\n'
                 + "".join(f"  exportar.{k} = {js(v)};\n" for k, v in sample.items()) + "});\n")
    return "".join(parts)


def product_names(d):
    names = []
    while len(names) < PICTURES:
        name = f"{d.pick(PRODUCT_NOUNS)} {d.pick(PRODUCT_TRAITS)}"
        if name not in names:
            names.append(name)
    return names


# ---- the application's modules (recursos/aplicacao.js) --------------------------------

CORE_MODULES = """qvDefinir("nucleo/formatos", [], function (exportar) {
  "use strict";
  var moeda = new Intl.NumberFormat("pt-BR", { style: "currency", currency: "BRL" });
  var decimal = new Intl.NumberFormat("pt-BR", { maximumFractionDigits: 3 });
  var inteiro = new Intl.NumberFormat("pt-BR", { maximumFractionDigits: 0 });
  var data = new Intl.DateTimeFormat("pt-BR", { timeZone: "UTC" });
  function so(texto) { return String(texto == null ? "" : texto).replace(/\\D/g, ""); }
  exportar.moeda = function (v) { return moeda.format(Number(v) || 0); };
  exportar.decimal = function (v) { return decimal.format(Number(v) || 0); };
  exportar.inteiro = function (v) { return inteiro.format(Number(v) || 0); };
  exportar.percentual = function (v) { return decimal.format(Number(v) || 0) + "%"; };
  exportar.data = function (v) { return v ? data.format(new Date(v)) : ""; };
  exportar.cpf = function (v) { return so(v).replace(/(\\d{3})(\\d{3})(\\d{3})(\\d{2})/, "$1.$2.$3-$4"); };
  exportar.cnpj = function (v) { return so(v).replace(/(\\d{2})(\\d{3})(\\d{3})(\\d{4})(\\d{2})/, "$1.$2.$3/$4-$5"); };
  exportar.cep = function (v) { return so(v).replace(/(\\d{5})(\\d{3})/, "$1-$2"); };
  exportar.telefone = function (v) {
    var d = so(v);
    return d.length > 10 ? d.replace(/(\\d{2})(\\d{5})(\\d{4})/, "($1) $2-$3") : d.replace(/(\\d{2})(\\d{4})(\\d{4})/, "($1) $2-$3");
  };
  exportar.booleano = function (v) { return v ? "Sim" : "Não"; };
});
qvDefinir("nucleo/validacao", [], function (exportar) {
  "use strict";
  function digitos(texto) { return String(texto == null ? "" : texto).replace(/\\D/g, ""); }
  function verificador(numeros, pesos) {
    var soma = 0;
    for (var i = 0; i < pesos.length; i++) soma += Number(numeros.charAt(i)) * pesos[i];
    var resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
  }
  exportar.cpf = function (v) {
    var d = digitos(v);
    if (d.length !== 11 || /^(\\d)\\1+$/.test(d)) return false;
    return verificador(d, [10, 9, 8, 7, 6, 5, 4, 3, 2]) === Number(d[9]) &&
           verificador(d, [11, 10, 9, 8, 7, 6, 5, 4, 3, 2]) === Number(d[10]);
  };
  exportar.cnpj = function (v) {
    var d = digitos(v);
    if (d.length !== 14 || /^(\\d)\\1+$/.test(d)) return false;
    return verificador(d, [5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]) === Number(d[12]) &&
           verificador(d, [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]) === Number(d[13]);
  };
  exportar.email = function (v) { return /^[^@\\s]+@[^@\\s]+\\.[a-z]{2,}$/i.test(String(v || "")); };
  exportar.telefone = function (v) { var n = digitos(v).length; return n === 10 || n === 11; };
  exportar.cep = function (v) { return digitos(v).length === 8; };
  exportar.uf = function (v) { return /^[A-Z]{2}$/.test(String(v || "")); };
  exportar.data = function (v) { return !isNaN(new Date(v).getTime()); };
});
"""

NORMALIZE = {
    "texto": 'String(bruto.{k} == null ? "" : bruto.{k}).trim()',
    "textoLongo": 'String(bruto.{k} == null ? "" : bruto.{k}).replace(/\\s+$/, "")',
    "codigo": 'String(bruto.{k} == null ? "" : bruto.{k}).trim().toUpperCase()',
    "situacao": 'bruto.{k} == null ? {padrao} : String(bruto.{k})',
    "moeda": 'Math.round((Number(bruto.{k}) || 0) * 100) / 100',
    "percentual": 'Math.min(100, Math.max(0, Number(bruto.{k}) || 0))',
    "inteiro": 'Math.trunc(Number(bruto.{k}) || 0)',
    "decimal": 'Math.round((Number(bruto.{k}) || 0) * 1000) / 1000',
    "data": 'bruto.{k} ? new Date(bruto.{k}).toISOString().slice(0, 10) : null',
    "telefone": 'String(bruto.{k} || "").replace(/\\D/g, "")',
    "email": 'String(bruto.{k} || "").trim().toLowerCase()',
    "cpf": 'String(bruto.{k} || "").replace(/\\D/g, "")',
    "cnpj": 'String(bruto.{k} || "").replace(/\\D/g, "")',
    "cep": 'String(bruto.{k} || "").replace(/\\D/g, "")',
    "uf": 'String(bruto.{k} || "").trim().toUpperCase().slice(0, 2)',
    "booleano": 'bruto.{k} === true || bruto.{k} === "sim" || bruto.{k} === 1',
}
FORMAT = {
    "moeda": "formatos.moeda(r.{k})", "percentual": "formatos.percentual(r.{k})", "inteiro": "formatos.inteiro(r.{k})",
    "decimal": "formatos.decimal(r.{k})", "data": "formatos.data(r.{k})", "telefone": "formatos.telefone(r.{k})",
    "cpf": "formatos.cpf(r.{k})", "cnpj": "formatos.cnpj(r.{k})", "cep": "formatos.cep(r.{k})",
    "booleano": "formatos.booleano(r.{k})",
}
CHECK = {
    "email": "validacao.email", "telefone": "validacao.telefone", "cpf": "validacao.cpf", "cnpj": "validacao.cnpj",
    "cep": "validacao.cep", "uf": "validacao.uf", "data": "validacao.data",
}


def entity_fields(d):
    chosen = [FIELDS[0]] + d.sample(FIELDS[1:], d.between(7, 15))
    out = []
    for fkey, label, kind, example in chosen:
        out.append({"chave": fkey, "rotulo": label, "tipo": kind, "exemplo": example,
                    "obrigatorio": fkey == "nome" or d.chance(0.3), "largura": d.pick((80, 100, 120, 140, 160, 200)),
                    "maximo": d.pick((40, 60, 80, 120, 255)) if kind in ("texto", "textoLongo", "codigo") else None})
    return out


def model_module(d, key, singular, plural, gender, fields):
    name = cap(key)
    norm = ",\n".join(
        f"      {f['chave']}: " + NORMALIZE[f["tipo"]].format(
            k=f["chave"], padrao=js(STATE_CHOICES.get(f["chave"], STATE_CHOICES["situacao"])[0]))
        for f in fields)
    checks = []
    for f in fields:
        k = f["chave"]
        if f["obrigatorio"]:
            checks.append(f'    if (r.{k} === "" || r.{k} === null || r.{k} === undefined) '
                          f'erros.push({{ campo: "{k}", mensagem: i18n.t("{key}.{k}.obrigatorio") }});')
        if f["maximo"]:
            checks.append(f'    if (r.{k} && r.{k}.length > {f["maximo"]}) erros.push({{ campo: "{k}", '
                          f'mensagem: {js("O campo “" + f["rotulo"] + "” aceita até " + str(f["maximo"]) + " caracteres.")} }});')
        if f["tipo"] in CHECK:
            checks.append(f'    if (r.{k} && !{CHECK[f["tipo"]]}(r.{k})) erros.push({{ campo: "{k}", '
                          f'mensagem: i18n.t("{key}.{k}.invalido") }});')
        if f["tipo"] in ("moeda", "inteiro", "decimal") and d.chance(0.6):
            checks.append(f'    if (r.{k} < 0) erros.push({{ campo: "{k}", '
                          f'mensagem: {js("O campo “" + f["rotulo"] + "” não aceita valores negativos.")} }});')
        if f["tipo"] == "situacao":
            choices = STATE_CHOICES.get(k, STATE_CHOICES["situacao"])
            checks.append(f'    if ({js(list(choices))}.indexOf(r.{k}) < 0) erros.push({{ campo: "{k}", '
                          f'mensagem: {js("Escolha uma opção válida para " + f["rotulo"].lower() + ".")} }});')
    comparators = []
    for f in fields:
        k = f["chave"]
        if f["tipo"] in ("moeda", "percentual", "inteiro", "decimal"):
            comparators.append(f'    {k}: function (a, b) {{ return a.{k} - b.{k}; }}')
        elif f["tipo"] == "booleano":
            comparators.append(f'    {k}: function (a, b) {{ return (a.{k} ? 1 : 0) - (b.{k} ? 1 : 0); }}')
        else:
            comparators.append(f'    {k}: function (a, b) {{ return colacao.compare(String(a.{k} || ""), String(b.{k} || "")); }}')
    summary = [FORMAT.get(f["tipo"], "r.{k}").format(k=f["chave"]) for f in fields[:d.between(2, 4)]]
    return f"""qvDefinir("entidades/{key}", ["nucleo/formatos", "nucleo/validacao", "i18n/pt-BR"], function (exportar, requerer) {{
  "use strict";
  var formatos = requerer("nucleo/formatos"), validacao = requerer("nucleo/validacao"), i18n = requerer("i18n/pt-BR");
  var colacao = new Intl.Collator("pt-BR", {{ sensitivity: "base", numeric: true }});
  var CAMPOS = {js(fields)};
  function normalizar{name}(bruto) {{
    bruto = bruto || {{}};
    return {{
      id: bruto.id == null ? null : String(bruto.id),
{norm}
    }};
  }}
  function validar{name}(r) {{
    var erros = [];
{chr(10).join(checks)}
    return erros;
  }}
  var COMPARAR = {{
{("," + chr(10)).join(comparators)}
  }};
  function resumo{name}(r) {{
    return [{", ".join(summary)}].filter(Boolean).join(" · ");
  }}
  function vazi{gender}{name}() {{ return normalizar{name}({{}}); }}
  exportar.campos = CAMPOS;
  exportar.rotulo = {js(singular)};
  exportar.rotuloPlural = {js(plural)};
  exportar.normalizar = normalizar{name};
  exportar.validar = validar{name};
  exportar.comparar = COMPARAR;
  exportar.resumo = resumo{name};
  exportar.vazio = vazi{gender}{name};
}});
"""


def list_module(d, key, singular, plural, gender, fields):
    name = cap(key)
    shown = [f for f in fields if f["tipo"] not in ("textoLongo",)][:d.between(4, 9)]
    cells = "\n".join(
        f'      linha.appendChild(celula({FORMAT.get(f["tipo"], "r.{k}").format(k=f["chave"])}, '
        f'{js("num" if f["tipo"] in ("moeda", "percentual", "inteiro", "decimal") else "")}));'
        for f in shown)
    columns = [{"chave": f["chave"], "rotulo": f["rotulo"], "largura": f["largura"],
                "alinhar": "direita" if f["tipo"] in ("moeda", "percentual", "inteiro", "decimal") else "esquerda"}
               for f in shown]
    csv_fields = ", ".join(f'r.{f["chave"]}' for f in shown)
    page = d.pick((20, 25, 50, 100))
    return f"""qvDefinir("listas/{key}", ["entidades/{key}", "nucleo/formatos", "i18n/pt-BR"], function (exportar, requerer) {{
  "use strict";
  var modelo = requerer("entidades/{key}"), formatos = requerer("nucleo/formatos"), i18n = requerer("i18n/pt-BR");
  var COLUNAS = {js(columns)};
  var POR_PAGINA = {page};
  function celula(texto, classe) {{
    var td = document.createElement("td");
    if (classe) td.className = classe;
    td.textContent = texto == null ? "" : String(texto);
    return td;
  }}
  function linha{name}(r) {{
    var linha = document.createElement("tr");
    linha.dataset.id = r.id || "";
{cells}
    return linha;
  }}
  function filtrar{name}(registros, termo) {{
    var t = String(termo || "").trim().toLowerCase();
    if (!t) return registros;
    return registros.filter(function (r) {{
      return [{csv_fields}].some(function (v) {{ return v != null && String(v).toLowerCase().indexOf(t) >= 0; }});
    }});
  }}
  function pagina(registros, numero) {{
    var inicio = (Math.max(1, numero) - 1) * POR_PAGINA;
    return {{ itens: registros.slice(inicio, inicio + POR_PAGINA), paginas: Math.max(1, Math.ceil(registros.length / POR_PAGINA)) }};
  }}
  function paraCsv(registros) {{
    var cabecalho = COLUNAS.map(function (c) {{ return c.rotulo; }}).join(";");
    return [cabecalho].concat(registros.map(function (r) {{
      return [{csv_fields}].map(function (v) {{ var s = v == null ? "" : String(v); return /[;"\\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s; }}).join(";");
    }})).join("\\r\\n");
  }}
  function montar(alvo, registros, termo) {{
    var tabela = document.createElement("table"), corpo = document.createElement("tbody"), visiveis = exportar.filtrar(registros, termo);
    tabela.className = "grade";
    var cabeca = tabela.createTHead().insertRow();
    COLUNAS.forEach(function (c) {{ var th = document.createElement("th"); th.textContent = c.rotulo; th.style.width = c.largura + "px"; cabeca.appendChild(th); }});
    if (!visiveis.length) {{
      var vazio = corpo.insertRow().insertCell();
      vazio.colSpan = COLUNAS.length;
      vazio.textContent = i18n.t("{key}.nenhum");
    }}
    pagina(visiveis, 1).itens.forEach(function (r) {{ corpo.appendChild(linha{name}(modelo.normalizar(r))); }});
    tabela.appendChild(corpo);
    alvo.replaceChildren(tabela);
    return visiveis.length;
  }}
  exportar.colunas = COLUNAS;
  exportar.linha = linha{name};
  exportar.filtrar = filtrar{name};
  exportar.pagina = pagina;
  exportar.paraCsv = paraCsv;
  exportar.montar = montar;
}});
"""


def form_module(d, key, singular, plural, gender, fields):
    name = cap(key)
    inputs = []
    for f in fields:
        kind = {"data": "date", "email": "email", "telefone": "tel", "booleano": "checkbox", "inteiro": "number",
                "decimal": "number", "moeda": "text", "percentual": "number"}.get(f["tipo"], "text")
        if f["tipo"] == "textoLongo":
            inputs.append(f'    grupo(form, {js(f["rotulo"])}, campoTexto("{f["chave"]}", {f["maximo"] or 500}), {js(f["obrigatorio"])});')
        elif f["tipo"] == "situacao":
            choices = list(STATE_CHOICES.get(f["chave"], STATE_CHOICES["situacao"]))
            inputs.append(f'    grupo(form, {js(f["rotulo"])}, escolha("{f["chave"]}", {js(choices)}), {js(f["obrigatorio"])});')
        else:
            inputs.append(f'    grupo(form, {js(f["rotulo"])}, entrada("{f["chave"]}", "{kind}", {js(f["exemplo"])}), {js(f["obrigatorio"])});')
    return f"""qvDefinir("formularios/{key}", ["entidades/{key}", "i18n/pt-BR"], function (exportar, requerer) {{
  "use strict";
  var modelo = requerer("entidades/{key}"), i18n = requerer("i18n/pt-BR");
  function entrada(nome, tipo, exemplo) {{
    var e = document.createElement("input");
    e.name = nome;
    e.type = tipo;
    if (exemplo) e.placeholder = exemplo;
    return e;
  }}
  function campoTexto(nome, maximo) {{
    var t = document.createElement("textarea");
    t.name = nome;
    t.maxLength = maximo;
    t.rows = {d.between(2, 6)};
    return t;
  }}
  function escolha(nome, opcoes) {{
    var s = document.createElement("select");
    s.name = nome;
    opcoes.forEach(function (o) {{ var op = document.createElement("option"); op.value = o; op.textContent = o; s.appendChild(op); }});
    return s;
  }}
  function grupo(form, rotulo, controle, obrigatorio) {{
    var l = document.createElement("label"), s = document.createElement("span"), erro = document.createElement("small");
    s.textContent = rotulo + (obrigatorio ? " *" : "");
    erro.className = "erro";
    l.appendChild(s);
    l.appendChild(controle);
    l.appendChild(erro);
    form.appendChild(l);
  }}
  function ler(form) {{
    var bruto = {{}};
    Array.prototype.forEach.call(form.elements, function (e) {{
      if (!e.name) return;
      bruto[e.name] = e.type === "checkbox" ? e.checked : e.value;
    }});
    return modelo.normalizar(bruto);
  }}
  function mostrarErros(form, erros) {{
    Array.prototype.forEach.call(form.querySelectorAll("small.erro"), function (s) {{ s.textContent = ""; }});
    erros.forEach(function (e) {{
      var controle = form.elements[e.campo];
      if (controle && controle.parentNode) controle.parentNode.querySelector("small.erro").textContent = e.mensagem;
    }});
    return erros.length === 0;
  }}
  function formulario{name}(aoSalvar) {{
    var form = document.createElement("form");
    form.className = "formulario";
    var titulo = document.createElement("h2");
    titulo.textContent = {js(("Nova " if gender == "a" else "Novo ") + singular.lower())};
    form.appendChild(titulo);
{chr(10).join(inputs)}
    var botao = document.createElement("button");
    botao.type = "submit";
    botao.textContent = "Salvar";
    form.appendChild(botao);
    form.addEventListener("submit", function (evento) {{
      evento.preventDefault();
      var registro = ler(form);
      if (mostrarErros(form, modelo.validar(registro)) && aoSalvar) aoSalvar(registro, i18n.t("{key}.salvo"));
    }});
    return form;
  }}
  exportar.montar = formulario{name};
  exportar.ler = ler;
}});
"""


def service_module(d, key, singular, plural, gender, fields):
    name = cap(key)
    path = "/api/v" + str(d.between(1, 3)) + "/" + key.lower() + "s"
    retries, wait = d.between(2, 5), d.pick((250, 400, 500, 800))
    ttl = d.pick((15, 30, 60, 120, 300))
    return f"""qvDefinir("servicos/{key}", ["entidades/{key}", "i18n/pt-BR"], function (exportar, requerer) {{
  "use strict";
  var modelo = requerer("entidades/{key}"), i18n = requerer("i18n/pt-BR");
  var CAMINHO = {js(path)}, TENTATIVAS = {retries}, ESPERA_MS = {wait}, VALIDADE_MS = {ttl * 1000};
  var guardados = new Map();
  function pedir(metodo, endereco, corpo, tentativa) {{
    tentativa = tentativa || 1;
    return fetch(endereco, {{ method: metodo, headers: {{ "Content-Type": "application/json", "Accept": "application/json" }},
                            body: corpo == null ? undefined : JSON.stringify(corpo), credentials: "same-origin" }})
      .then(function (resposta) {{
        if (resposta.status >= 500 && tentativa < TENTATIVAS) {{
          return new Promise(function (feito) {{ setTimeout(feito, ESPERA_MS * tentativa); }})
            .then(function () {{ return pedir(metodo, endereco, corpo, tentativa + 1); }});
        }}
        if (!resposta.ok) throw new Error(i18n.t("{key}.erroRede") + " (" + resposta.status + ")");
        return resposta.status === 204 ? null : resposta.json();
      }});
  }}
  function consulta(filtros) {{
    var partes = [];
    Object.keys(filtros || {{}}).sort().forEach(function (k) {{
      if (filtros[k] !== undefined && filtros[k] !== "") partes.push(encodeURIComponent(k) + "=" + encodeURIComponent(filtros[k]));
    }});
    return partes.length ? "?" + partes.join("&") : "";
  }}
  function listar{name}(filtros) {{
    var endereco = CAMINHO + consulta(filtros), guardado = guardados.get(endereco);
    if (guardado && Date.now() - guardado.quando < VALIDADE_MS) return Promise.resolve(guardado.valor);
    return pedir("GET", endereco).then(function (dados) {{
      var valor = {{ itens: (dados.itens || []).map(modelo.normalizar), total: dados.total || 0 }};
      guardados.set(endereco, {{ quando: Date.now(), valor: valor }});
      return valor;
    }});
  }}
  function obter{name}(id) {{
    return pedir("GET", CAMINHO + "/" + encodeURIComponent(id)).then(modelo.normalizar);
  }}
  function salvar{name}(registro) {{
    var erros = modelo.validar(registro);
    if (erros.length) return Promise.reject(erros);
    guardados.clear();
    return registro.id ? pedir("PUT", CAMINHO + "/" + encodeURIComponent(registro.id), registro)
                       : pedir("POST", CAMINHO, registro);
  }}
  function excluir{name}(id) {{
    guardados.clear();
    return pedir("DELETE", CAMINHO + "/" + encodeURIComponent(id));
  }}
  exportar.listar = listar{name};
  exportar.obter = obter{name};
  exportar.salvar = salvar{name};
  exportar.excluir = excluir{name};
  exportar.limpar = function () {{ guardados.clear(); }};
}});
"""


def app_script(d):
    parts = ["/* Quorvane Administrador: módulos da aplicação (arquivo gerado). */\n", CORE_MODULES]
    for key, singular, plural, gender in ENTITIES:
        fields = entity_fields(d)
        for make in (model_module, list_module, form_module, service_module):
            parts.append(make(d, key, singular, plural, gender, fields))
    return "".join(parts)


# ---- pictures, styles, orders, the page -----------------------------------------------

def png(width, height, rows):
    """A PNG (8-bit RGB) from rows of bytes, made with zlib and struct only."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def picture(d, index):
    """A product picture: a shaded background and one shape of its own colour."""
    size = PICTURE_SIZE
    back = (d.between(150, 250), d.between(150, 250), d.between(150, 250))
    fore = (d.between(20, 160), d.between(20, 160), d.between(20, 160))
    shape = index % 5
    cx, cy, r = size / 2 + d.between(-8, 8), size / 2 + d.between(-8, 8), d.between(22, 36)
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            dx, dy = x - cx, y - cy
            if shape == 0:
                inside = dx * dx + dy * dy <= r * r
            elif shape == 1:
                inside = abs(dx) <= r and abs(dy) <= r * 0.7
            elif shape == 2:
                inside = abs(dx) + abs(dy) <= r
            elif shape == 3:
                inside = abs(dx) <= r * 0.45 and -r <= dy <= r or (abs(dx) <= r * 0.2 and -r * 1.3 <= dy < -r)
            else:
                inside = 0 <= dy + r <= 2 * r and abs(dx) <= (dy + r) / 2
            if inside:
                shade = 1.0 - 0.35 * ((dx + dy) / (2 * r) + 0.5)
                row += bytes(max(0, min(255, int(c * shade))) for c in fore)
            else:
                shade = 0.85 + 0.15 * (y / size)
                row += bytes(int(c * shade) for c in back)
        rows.append(bytes(row))
    return png(size, size, rows)


BASE_STYLE = """@font-face { font-family: "Quorvane Sans"; src: url("fontes/quorvane-sans.ttf") format("truetype");
  font-display: swap; }
* { box-sizing: border-box; }
html, body { height: 100%; margin: 0; }
body { font: 14px "Quorvane Sans", system-ui, sans-serif; color: #1b2733; background: #f6f8fb; }
.casca { display: grid; height: 100vh; grid-template: "topo topo" 56px "menu corpo" 1fr / 220px 1fr; }
.topo { grid-area: topo; display: flex; align-items: center; gap: 12px; padding: 0 20px; background: #1F5FBF; color: #fff; }
.topo svg { width: 28px; height: 28px; }
.topo .usuario { margin-left: auto; opacity: .85; }
.menu { grid-area: menu; padding: 12px; background: #eef2f7; border-right: 1px solid #dde3ea; overflow: auto; }
.menu a { display: block; padding: 9px 12px; margin-bottom: 2px; border-radius: 6px; color: #1b2733; text-decoration: none; }
.menu a:hover { background: #dde6f3; }
.menu a[aria-current="page"] { background: #1F5FBF; color: #fff; }
main { grid-area: corpo; padding: 20px 24px; overflow: auto; }
h1 { font-size: 22px; margin: 0 0 16px; }
h2 { font-size: 16px; margin: 0 0 12px; }
.barra { display: flex; align-items: center; gap: 16px; margin-bottom: 12px; }
.barra h1 { margin: 0; }
.filtro { flex: 0 1 360px; padding: 8px 10px; border: 1px solid #b9c4d0; border-radius: 6px; font: inherit; }
.contador { color: #5c6b7a; }
.grade { border-collapse: collapse; width: 100%; background: #fff; }
.grade th { position: sticky; top: 0; background: #eef2f7; cursor: pointer; user-select: none; }
.grade th[aria-sort="ascending"]::after { content: " ▲"; }
.grade th[aria-sort="descending"]::after { content: " ▼"; }
.grade td, .grade th { padding: 6px 8px; border-bottom: 1px solid #e4e9ef; text-align: left; white-space: nowrap; }
.grade td.num { text-align: right; font-variant-numeric: tabular-nums; }
.grade-pedidos { background: #fff; width: max-content; }
.grade-pedidos .cabeca, .grade-pedidos .linha { display: grid; grid-template-columns: var(--colunas); }
.grade-pedidos .cabeca { position: sticky; top: 0; z-index: 1; background: #eef2f7; font-weight: bold; }
.grade-pedidos .cabeca div { cursor: pointer; user-select: none; }
.grade-pedidos [aria-sort="ascending"]::after { content: " ▲"; }
.grade-pedidos [aria-sort="descending"]::after { content: " ▼"; }
.grade-pedidos .linha { content-visibility: auto; contain-intrinsic-size: auto 33px; }
.grade-pedidos .linha[hidden] { display: none; }
.grade-pedidos [role="cell"], .grade-pedidos [role="columnheader"] { padding: 6px 8px; border-bottom: 1px solid #e4e9ef;
  white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.grade-pedidos .num { text-align: right; font-variant-numeric: tabular-nums; }
.grade img { border-radius: 50%; vertical-align: middle; }
.grade tr.alerta td { background: #fff4e5; }
.selo { display: inline-block; padding: 2px 8px; border-radius: 10px; font-size: 12px; background: #e4e9ef; }
.selo-entregue { background: #dff3e6; color: #1d6b3b; }
.selo-cancelado, .selo-devolvido { background: #fbe3e4; color: #8a1f2b; }
.selo-aguardando-pagamento { background: #fff1cc; color: #7a5a00; }
.cartoes { display: grid; grid-template-columns: repeat(auto-fill, minmax(220px, 1fr)); gap: 12px; margin-bottom: 16px; }
.cartao { background: #fff; border: 1px solid #dde3ea; border-radius: 8px; padding: 14px; display: flex; flex-direction: column; gap: 4px; }
.cartao strong { font-size: 20px; }
.cartao small, .cartao .rotulo { color: #5c6b7a; }
.painel { background: #fff; border: 1px solid #dde3ea; border-radius: 8px; padding: 16px; margin-bottom: 16px; }
.vitrine { display: grid; grid-template-columns: repeat(auto-fill, minmax(160px, 1fr)); gap: 12px; }
.produto { margin: 0; background: #fff; border: 1px solid #dde3ea; border-radius: 8px; padding: 12px; text-align: center; }
.produto figcaption { display: flex; flex-direction: column; gap: 2px; margin-top: 8px; }
.medidor { height: 8px; background: #e4e9ef; border-radius: 4px; overflow: hidden; min-width: 120px; }
.medidor div { height: 100%; background: #2E9E5B; }
.titulos { list-style: none; margin: 0; padding: 0; }
.titulos li { display: grid; grid-template-columns: 140px 1fr 140px 120px; padding: 6px 0; border-bottom: 1px solid #e4e9ef; }
.calendario { display: grid; grid-template-columns: repeat(7, 1fr); gap: 4px; }
.calendario b { text-align: center; color: #5c6b7a; }
.calendario .dia { min-height: 96px; background: #fff; border: 1px solid #dde3ea; border-radius: 6px; padding: 4px; font-size: 12px; }
.calendario .fora { opacity: .45; }
.compromisso { display: block; margin-top: 2px; padding: 1px 4px; border-radius: 3px; background: #e6eefb; }
.formulario { display: grid; grid-template-columns: repeat(auto-fill, minmax(260px, 1fr)); gap: 10px 16px; background: #fff;
  border: 1px solid #dde3ea; border-radius: 8px; padding: 16px; margin-bottom: 16px; }
.formulario h2 { grid-column: 1 / -1; }
.formulario label { display: flex; flex-direction: column; gap: 4px; }
.formulario input, .formulario select, .formulario textarea { padding: 7px 8px; border: 1px solid #b9c4d0; border-radius: 6px; font: inherit; }
.formulario button { grid-column: 1 / -1; justify-self: start; padding: 8px 20px; border: 0; border-radius: 6px; background: #1F5FBF; color: #fff; font: inherit; }
.erro { color: #b23a48; min-height: 1em; }
"""


def style_sheet(d):
    """The base rules and a generated set of utility classes, as a CRM's design system has."""
    rules = [BASE_STYLE]
    palette = {"azul": (31, 95, 191), "laranja": (224, 122, 31), "verde": (46, 158, 91), "vermelho": (178, 58, 72),
               "roxo": (122, 79, 191), "ciano": (27, 154, 170), "ouro": (201, 162, 39), "cinza": (92, 107, 122)}
    for name, (r, g, b) in palette.items():
        for step in range(1, 10):
            t = step / 10
            tone = tuple(int(c + (255 - c) * (1 - t)) if step < 5 else int(c * (1.5 - t)) for c in (r, g, b))
            hexa = "#%02x%02x%02x" % tone
            rules.append(f".texto-{name}-{step}00 {{ color: {hexa}; }}\n.fundo-{name}-{step}00 {{ background-color: {hexa}; }}\n"
                         f".borda-{name}-{step}00 {{ border-color: {hexa}; }}\n")
    for side, prop in (("", ""), ("t", "-top"), ("b", "-bottom"), ("l", "-left"), ("r", "-right")):
        for n in range(0, 17):
            rules.append(f".m{side}-{n} {{ margin{prop}: {n * 4}px; }}\n.p{side}-{n} {{ padding{prop}: {n * 4}px; }}\n")
    for n in range(1, 13):
        rules.append(f".colunas-{n} {{ display: grid; grid-template-columns: repeat({n}, minmax(0, 1fr)); }}\n"
                     f".ocupa-{n} {{ grid-column: span {n} / span {n}; }}\n")
    for n in range(8, 41):
        rules.append(f".fonte-{n} {{ font-size: {n}px; line-height: {round(n * 1.4)}px; }}\n")
    for key, singular, _, _ in ENTITIES:
        r, g, b = d.between(20, 200), d.between(20, 200), d.between(20, 200)
        rules.append(f".tela-{key.lower()} .cabecalho {{ border-left: 4px solid rgb({r}, {g}, {b}); padding-left: 8px; }}\n"
                     f".tela-{key.lower()} .grade tr:hover td {{ background: rgba({r}, {g}, {b}, .06); }}\n"
                     f".selo-{key.lower()} {{ background: rgba({r}, {g}, {b}, .15); color: rgb({r}, {g}, {b}); }}\n")
    return "".join(rules)


def orders(d):
    """The orders the Pedidos screen lists, as the CRM's API would give them."""
    sellers = [f"{d.pick(FIRST_NAMES)} {d.pick(LAST_NAMES)}" for _ in range(24)]
    weights = [w for _, w in ORDER_STATES]
    rows = []
    for i in range(ORDERS):
        city, state = d.pick(CITIES)
        day = 1 + d.below(365)
        month, day_of = (day - 1) // 31 + 1, (day - 1) % 28 + 1
        pick = d.below(sum(weights))
        for status, w in ORDER_STATES:
            if pick < w:
                break
            pick -= w
        rows.append([104000 + i * 3 + d.below(3), f"2024-{min(12, month):02d}-{day_of:02d}",
                     f"{d.pick(FIRST_NAMES)} {d.pick(LAST_NAMES)}", city, state, d.pick(sellers), d.between(1, 24),
                     d.between(990, 480000), d.pick(PAYMENTS), status])
    return json.dumps({"campos": ["numero", "data", "cliente", "cidade", "uf", "vendedor", "itens", "total",
                                  "pagamento", "situacao"], "linhas": rows},
                      ensure_ascii=False, separators=(",", ":")).encode()


LOGO = ('<svg viewBox="0 0 32 32" aria-hidden="true"><circle cx="16" cy="16" r="14" fill="#fff"/>'
        '<path d="M9 16a7 7 0 1 1 12.2 4.7l3.3 3.3-2 2-3.4-3.4A7 7 0 0 1 9 16z" fill="#1F5FBF"/></svg>')

PAGE = """<!doctype html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Quorvane Administrador</title>
<script>
window.qvErros = [];
addEventListener("error", function (e) { qvErros.push(e.message + " (" + e.filename + ":" + e.lineno + ")"); });
addEventListener("unhandledrejection", function (e) {
  qvErros.push("promessa rejeitada: " + (e.reason && e.reason.stack || e.reason));
});
</script>
<link rel="stylesheet" href="{base}recursos/estilo.css">
</head>
<body>
<div class="casca">
<header class="topo">{logo}<strong>Quorvane</strong><span>Painel do administrador</span>
<span class="usuario">Olá, Marina · Loja Centro</span></header>
<nav class="menu" aria-label="Menu principal">
{links}
</nav>
<main id="conteudo" tabindex="-1"></main>
</div>
<script src="{base}recursos/dia.js"></script>
<script src="{base}recursos/fornecedor.js"></script>
<script src="{base}recursos/dados.js"></script>
<script src="{base}recursos/aplicacao.js"></script>
<script src="{base}recursos/painel.js"></script>
</body>
</html>
"""
MENU = (("", "Início"), ("pedidos", "Pedidos"), ("clientes", "Clientes"), ("produtos", "Produtos"),
        ("estoque", "Estoque"), ("financeiro", "Financeiro"), ("vendedores", "Vendedores"),
        ("relatorios", "Relatórios"), ("agenda", "Agenda"), ("configuracoes", "Configurações"))


def day_script(dia):
    return f"window.QV_DIA = {js(dia)};\n".encode()


def font_file():
    for candidate in FONT_CANDIDATES:
        if Path(candidate).is_file():
            return Path(candidate)
    found = subprocess.run(["fc-match", "-f", "%{file}", "sans-serif:fontformat=TrueType"], capture_output=True,
                           text=True)
    if found.returncode == 0 and found.stdout.strip() and Path(found.stdout.strip()).is_file():
        return Path(found.stdout.strip())
    raise SystemExit("heavy_panel: no TrueType font on this machine (apt-get install fonts-dejavu-core)")


def build(dia=None):
    """{address: (bytes, content type)} of the whole panel; `dia` fills recursos/dia.js."""
    links = "\n".join(f'<a href="{BASE}{path}" data-tela="{path or "inicio"}">{label}</a>' for path, label in MENU)
    page = PAGE.replace("{base}", BASE).replace("{logo}", LOGO).replace("{links}", links).encode()
    tree = {BASE + screen: (page, HTML) for screen in SCREENS}
    r = BASE + "recursos/"
    # Each piece draws from its own stream, so that changing one leaves the others' bytes alone.
    tree[r + "dia.js"] = (day_script(dia or DEFAULT_DAY), JS)
    tree[r + "fornecedor.js"] = (vendor_script(Draw(SEED + 1)).encode(), JS)
    tree[r + "dados.js"] = (data_script(Draw(SEED + 2)).encode(), JS)
    tree[r + "aplicacao.js"] = (app_script(Draw(SEED + 3)).encode(), JS)
    tree[r + "painel.js"] = ((HERE / "heavy_panel.js").read_bytes(), JS)
    tree[r + "estilo.css"] = (style_sheet(Draw(SEED + 4)).encode(), "text/css; charset=utf-8")
    tree[r + "fontes/quorvane-sans.ttf"] = (font_file().read_bytes(), "font/ttf")
    pictures = Draw(SEED + 6)
    for i in range(PICTURES):
        tree[f"{r}img/item-{i + 1:02d}.png"] = (picture(pictures, i), "image/png")
    tree[BASE + "api/pedidos.json"] = (orders(Draw(SEED + 7)), "application/json; charset=utf-8")
    return tree


def digest(tree):
    h = hashlib.sha256()
    for address in sorted(tree):
        body, kind = tree[address]
        h.update(f"{address}\0{kind}\0{len(body)}\0".encode())
        h.update(body)
    return h.hexdigest()


def check():
    """Builds twice; the same bytes, and the pieces the working day relies on. Exit status 1 on a fault."""
    first, second = build(), build()
    faults = []
    if digest(first) != digest(second):
        faults.append("two builds differ: " + ", ".join(a for a in first if first[a] != second.get(a))[:300])
    scripts = {a: b for a, (b, k) in first.items() if k == JS and not a.endswith("dia.js")}
    script_bytes = sum(len(b) for b in scripts.values())
    if not 1.8e6 <= script_bytes <= 2.6e6:
        faults.append(f"{script_bytes} bytes of script, not about 2 MB")
    screens = [a for a, (_, k) in first.items() if k == HTML]
    if len(screens) != 10:
        faults.append(f"{len(screens)} screens")
    pictures = [b for a, (b, k) in first.items() if k == "image/png"]
    for body in pictures:
        # Each chunk's CRC, and the pixels unpack to the size the header gives.
        at, sizes = 8, None
        while at < len(body):
            length, kind = struct.unpack(">I4s", body[at:at + 8])
            data = body[at + 8:at + 8 + length]
            if struct.unpack(">I", body[at + 8 + length:at + 12 + length])[0] != zlib.crc32(kind + data) & 0xFFFFFFFF:
                faults.append(f"bad CRC in a {kind.decode()} chunk")
            if kind == b"IHDR":
                sizes = struct.unpack(">II", data[:8])
            if kind == b"IDAT" and sizes and len(zlib.decompress(data)) != sizes[1] * (1 + 3 * sizes[0]):
                faults.append("a picture's pixels do not match its size")
            at += 12 + length
    if len(pictures) != PICTURES:
        faults.append(f"{len(pictures)} pictures")
    rows = json.loads(first[BASE + "api/pedidos.json"][0])["linhas"]
    if len(rows) != ORDERS or len({r[0] for r in rows}) != ORDERS:
        faults.append(f"{len(rows)} orders, {len({r[0] for r in rows})} distinct numbers")
    node = subprocess.run(["sh", "-c", "command -v node"], capture_output=True, text=True).stdout.strip()
    if node:
        # Where node is installed, every script must at least parse.
        for address, body in scripts.items():
            done = subprocess.run([node, "--check", "-"], input=body, capture_output=True)
            if done.returncode != 0:
                faults.append(f"{address} does not parse: {done.stderr.decode(errors='replace')[-400:]}")
    total = sum(len(b) for b, _ in first.values())
    print(f"{len(first)} files, {total / 1e6:.2f} MB, of which script {script_bytes / 1e6:.2f} MB "
          f"({', '.join(f'{a.rsplit(chr(47), 1)[1]} {len(b) / 1e3:.0f} kB' for a, b in scripts.items())}); "
          f"sha256 {digest(first)}")
    for fault in faults:
        print("heavy_panel: " + fault, file=sys.stderr)
    return 1 if faults else 0


def main(argv):
    if argv == ["--check"]:
        return check()
    if len(argv) != 1 or argv[0].startswith("-"):
        sys.exit(__doc__)
    out = Path(argv[0])
    for address, (body, _) in build().items():
        path = out / address.lstrip("/")
        if address.endswith("/"):
            path = path / "index.html"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(body)
    print(f"heavy_panel: written under {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
