// The heavy panel's own code (bench/heavy_panel.py puts it in the generated tree as
// recursos/painel.js): the router between its ten screens, the screens, the orders
// table, the charts, and the working day the page drives by itself, so that no driver
// outside the page differs between the programs that show it.
//
// The day is a fixed list of steps made from window.QV_DIA (the run's name, its length
// in minutes and a seed), spread evenly over the day: full loads, in-page route
// changes, typing into the orders filter, sorting, and back and forward steps. Its
// state lives in sessionStorage, so that every full load carries on where the last
// document stopped. The page reports to the stand-in at /__qv/relatorio: "pintou" on
// the first frame after the first document's load, "andamento" every ten steps, "erro"
// for script errors, "fim" with the day's own figures once the last step is done.
(function () {
  "use strict";

  var BASE = "/app/administrador/";
  var DIA = window.QV_DIA || { corrida: "avulsa", minutos: 0, semente: 1 };
  // Idle time between the first paint and the first step: the runner samples the memory
  // "after first paint" in it.
  var ABERTURA_MS = 10000;
  // How long a back or forward step, or a full load, may take before it counts as one
  // that did nothing (far longer than any of them takes on a loaded machine).
  var PRAZO_HISTORICO_MS = 30000;
  var PRAZO_CARGA_MS = 60000;
  // The day keeps its own model of the session history, to check where each back and
  // forward step lands; browsers keep about fifty entries, the model fewer.
  var MAX_ENTRADAS = 40;
  // The screens' sample data does not depend on the day's seed: every day shows the same.
  var SEMENTE_DADOS = 20240611;

  var TELAS = [
    { id: "inicio", titulo: "Início", caminho: BASE },
    { id: "pedidos", titulo: "Pedidos", caminho: BASE + "pedidos" },
    { id: "clientes", titulo: "Clientes", caminho: BASE + "clientes" },
    { id: "produtos", titulo: "Produtos", caminho: BASE + "produtos" },
    { id: "estoque", titulo: "Estoque", caminho: BASE + "estoque" },
    { id: "financeiro", titulo: "Financeiro", caminho: BASE + "financeiro" },
    { id: "vendedores", titulo: "Vendedores", caminho: BASE + "vendedores" },
    { id: "relatorios", titulo: "Relatórios", caminho: BASE + "relatorios" },
    { id: "agenda", titulo: "Agenda", caminho: BASE + "agenda" },
    { id: "configuracoes", titulo: "Configurações", caminho: BASE + "configuracoes" }
  ];

  // ---- small helpers ------------------------------------------------------------------

  function sorteador(semente) {
    var a = semente >>> 0;
    return function () {
      a = (a + 0x6D2B79F5) >>> 0;
      var t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  function inteiro(sorte, n) {
    return Math.floor(sorte() * n);
  }

  function h(tag, props, filhos) {
    var el = document.createElement(tag);
    if (props) {
      for (var k in props) {
        var v = props[k];
        if (v == null) continue;
        if (k === "classe") el.className = v;
        else if (k === "texto") el.textContent = v;
        else if (k === "estilo") el.style.cssText = v;
        else if (k.slice(0, 2) === "ao") el.addEventListener(k.slice(2), v);
        else el.setAttribute(k, v);
      }
    }
    if (filhos) {
      for (var i = 0; i < filhos.length; i++) {
        var f = filhos[i];
        if (f == null) continue;
        el.appendChild(typeof f === "string" ? document.createTextNode(f) : f);
      }
    }
    return el;
  }

  function pausa(ms) {
    return new Promise(function (feito) { setTimeout(feito, ms); });
  }

  // Two frames: the second callback runs once the frame after the change has been drawn.
  function quadros() {
    return new Promise(function (feito) {
      requestAnimationFrame(function () { requestAnimationFrame(function () { feito(); }); });
    });
  }

  var MOEDA = new Intl.NumberFormat("pt-BR", { style: "currency", currency: "BRL" });
  var NUMERO = new Intl.NumberFormat("pt-BR");
  var DATA = new Intl.DateTimeFormat("pt-BR", { timeZone: "UTC" });
  var COLACAO = new Intl.Collator("pt-BR", { sensitivity: "base", numeric: true });

  function semAcento(texto) {
    return texto.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }

  function relatar(dados) {
    var corpo = JSON.stringify(Object.assign({ corrida: DIA.corrida, agora: Date.now(),
      endereco: location.pathname + location.search }, dados));
    try {
      // keepalive: a report sent just before a full load still arrives.
      return fetch("/__qv/relatorio", { method: "POST", headers: { "Content-Type": "application/json" },
        body: corpo, cache: "no-store", keepalive: corpo.length < 60000 }).catch(function () {});
    } catch (e) {
      return Promise.resolve();
    }
  }

  // ---- the generated modules and the sample data ---------------------------------------

  // A bundle evaluates its modules when the application starts: so does this one.
  var nomesModulos = window.qvModulos ? window.qvModulos() : [];
  for (var m = 0; m < nomesModulos.length; m++) window.qvRequerer(nomesModulos[m]);
  var AMOSTRA = window.qvRequerer ? window.qvRequerer("dados/painel") : {};
  var NOMES = AMOSTRA.nomes || ["Ana"];
  var SOBRENOMES = AMOSTRA.sobrenomes || ["Silva"];
  var CIDADES = AMOSTRA.cidades || [["São Paulo", "SP"]];
  var CATEGORIAS = AMOSTRA.categorias || ["Geral"];
  var PRODUTOS = AMOSTRA.produtos || [];
  var FOTOS = AMOSTRA.fotos || [];

  function pessoa(sorte) {
    return NOMES[inteiro(sorte, NOMES.length)] + " " + SOBRENOMES[inteiro(sorte, SOBRENOMES.length)];
  }

  // ---- charts -------------------------------------------------------------------------

  var CORES = ["#1F5FBF", "#E07A1F", "#2E9E5B", "#B23A48", "#7A4FBF", "#1B9AAA", "#C9A227", "#5C6B7A",
               "#D1495B", "#3D7A3A"];

  function tela2d(canvas, alturaCss) {
    var largura = Math.max(300, canvas.parentNode.clientWidth - 2);
    var escala = window.devicePixelRatio || 1;
    canvas.width = Math.round(largura * escala);
    canvas.height = Math.round(alturaCss * escala);
    canvas.style.width = largura + "px";
    canvas.style.height = alturaCss + "px";
    var ctx = canvas.getContext("2d");
    ctx.setTransform(escala, 0, 0, escala, 0, 0);
    ctx.font = "12px 'Quorvane Sans', sans-serif";
    return { ctx: ctx, largura: largura, altura: alturaCss };
  }

  function eixos(g, maximo, margem) {
    var ctx = g.ctx;
    ctx.strokeStyle = "#dde3ea";
    ctx.fillStyle = "#5c6b7a";
    ctx.lineWidth = 1;
    for (var i = 0; i <= 4; i++) {
      var y = margem + (g.altura - 2 * margem) * i / 4;
      ctx.beginPath();
      ctx.moveTo(margem + 40, y);
      ctx.lineTo(g.largura - margem, y);
      ctx.stroke();
      ctx.fillText(NUMERO.format(Math.round(maximo * (4 - i) / 4)), margem, y + 4);
    }
  }

  function desenharLinhas(canvas, series, rotulos, alturaCss) {
    var g = tela2d(canvas, alturaCss), ctx = g.ctx, margem = 16;
    var maximo = 1;
    series.forEach(function (s) { s.valores.forEach(function (v) { if (v > maximo) maximo = v; }); });
    eixos(g, maximo, margem);
    var x0 = margem + 40, largura = g.largura - margem - x0, alturaUtil = g.altura - 2 * margem;
    series.forEach(function (s, n) {
      ctx.strokeStyle = CORES[n % CORES.length];
      ctx.lineWidth = 2;
      ctx.beginPath();
      s.valores.forEach(function (v, i) {
        var x = x0 + largura * i / (s.valores.length - 1), y = margem + alturaUtil * (1 - v / maximo);
        if (i) ctx.lineTo(x, y); else ctx.moveTo(x, y);
      });
      ctx.stroke();
      ctx.globalAlpha = 0.08;
      ctx.lineTo(x0 + largura, margem + alturaUtil);
      ctx.lineTo(x0, margem + alturaUtil);
      ctx.fillStyle = CORES[n % CORES.length];
      ctx.fill();
      ctx.globalAlpha = 1;
    });
    ctx.fillStyle = "#5c6b7a";
    for (var i = 0; i < rotulos.length; i += Math.ceil(rotulos.length / 8)) {
      ctx.fillText(rotulos[i], x0 + largura * i / (rotulos.length - 1) - 12, g.altura - 2);
    }
  }

  function desenharBarras(canvas, series, rotulos, alturaCss) {
    var g = tela2d(canvas, alturaCss), ctx = g.ctx, margem = 16;
    var maximo = 1;
    series.forEach(function (s) { s.valores.forEach(function (v) { if (v > maximo) maximo = v; }); });
    eixos(g, maximo, margem);
    var x0 = margem + 40, largura = g.largura - margem - x0, alturaUtil = g.altura - 2 * margem - 12;
    var grupo = largura / rotulos.length, barra = grupo * 0.7 / series.length;
    rotulos.forEach(function (rotulo, i) {
      series.forEach(function (s, n) {
        var v = s.valores[i], alto = alturaUtil * v / maximo;
        ctx.fillStyle = CORES[n % CORES.length];
        ctx.fillRect(x0 + grupo * i + grupo * 0.15 + barra * n, margem + alturaUtil - alto, barra - 1, alto);
      });
      ctx.fillStyle = "#5c6b7a";
      ctx.fillText(rotulo, x0 + grupo * i + grupo * 0.15, g.altura - 4);
    });
  }

  function desenharRosca(canvas, fatias, alturaCss) {
    var g = tela2d(canvas, alturaCss), ctx = g.ctx;
    var total = fatias.reduce(function (s, f) { return s + f.valor; }, 0) || 1;
    var cx = g.altura / 2 + 10, cy = g.altura / 2, raio = g.altura / 2 - 12, inicio = -Math.PI / 2;
    fatias.forEach(function (f, i) {
      var fim = inicio + 2 * Math.PI * f.valor / total;
      ctx.beginPath();
      ctx.moveTo(cx, cy);
      ctx.arc(cx, cy, raio, inicio, fim);
      ctx.closePath();
      ctx.fillStyle = CORES[i % CORES.length];
      ctx.fill();
      ctx.fillRect(g.altura + 40, 20 + i * 22, 12, 12);
      ctx.fillStyle = "#1b2733";
      ctx.fillText(f.rotulo + " — " + (100 * f.valor / total).toFixed(1).replace(".", ",") + "%",
                   g.altura + 60, 31 + i * 22);
      inicio = fim;
    });
    ctx.beginPath();
    ctx.arc(cx, cy, raio * 0.55, 0, 2 * Math.PI);
    ctx.fillStyle = "#ffffff";
    ctx.fill();
  }

  function serie(sorte, n, base, variacao) {
    var valores = [], v = base;
    for (var i = 0; i < n; i++) {
      v = Math.max(base * 0.2, v + (sorte() - 0.48) * variacao);
      valores.push(Math.round(v));
    }
    return valores;
  }

  function diasAtras(n) {
    var rotulos = [], hoje = Date.UTC(2024, 5, 11);
    for (var i = n - 1; i >= 0; i--) rotulos.push(DATA.format(new Date(hoje - i * 86400000)).slice(0, 5));
    return rotulos;
  }

  var MESES = ["jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"];

  // ---- the orders table ---------------------------------------------------------------

  // Fixed widths, and rows the engine may skip while they are out of view
  // (content-visibility), as data grids are built: every row stays in the document, but a
  // sort or a keystroke does not lay out 45,000 cells.
  var COLUNAS = [
    { chave: "numero", rotulo: "Pedido", tipo: "numero", largura: 90 },
    { chave: "data", rotulo: "Data", tipo: "texto", largura: 100 },
    { chave: "cliente", rotulo: "Cliente", tipo: "texto", largura: 190 },
    { chave: "cidade", rotulo: "Cidade", tipo: "texto", largura: 190 },
    { chave: "vendedor", rotulo: "Vendedor", tipo: "texto", largura: 180 },
    { chave: "itens", rotulo: "Itens", tipo: "numero", largura: 70 },
    { chave: "total", rotulo: "Total", tipo: "numero", largura: 120 },
    { chave: "pagamento", rotulo: "Pagamento", tipo: "texto", largura: 150 },
    { chave: "situacao", rotulo: "Situação", tipo: "texto", largura: 190 }
  ];

  // Built once per document, like a list component that keeps its rows by key.
  var pedidos = null;

  function carregarPedidos() {
    if (pedidos) return pedidos.pronto;
    pedidos = { linhas: [], ordem: [], coluna: null, crescente: true, termo: "" };
    pedidos.pronto = fetch(BASE + "api/pedidos.json").then(function (r) {
      if (!r.ok) throw new Error("pedidos: " + r.status);
      return r.json();
    }).then(function (dados) {
      var campos = dados.campos;
      pedidos.linhas = dados.linhas.map(function (valores) {
        var registro = {};
        campos.forEach(function (c, i) { registro[c] = valores[i]; });
        registro.cidade = registro.cidade + "/" + registro.uf;
        registro.busca = semAcento([registro.numero, registro.cliente, registro.cidade, registro.vendedor,
                                    registro.pagamento, registro.situacao].join(" "));
        registro.elemento = h("div", { classe: "linha", role: "row" }, [
          h("div", { role: "cell", classe: "num" }, [String(registro.numero)]),
          h("div", { role: "cell" }, [DATA.format(new Date(registro.data + "T00:00:00Z"))]),
          h("div", { role: "cell" }, [registro.cliente]),
          h("div", { role: "cell" }, [registro.cidade]),
          h("div", { role: "cell" }, [registro.vendedor]),
          h("div", { role: "cell", classe: "num" }, [String(registro.itens)]),
          h("div", { role: "cell", classe: "num" }, [MOEDA.format(registro.total / 100)]),
          h("div", { role: "cell" }, [registro.pagamento]),
          h("div", { role: "cell" }, [h("span", { classe: "selo selo-" + semAcento(registro.situacao).replace(/ /g, "-") },
                                        [registro.situacao])])
        ]);
        return registro;
      });
      pedidos.ordem = pedidos.linhas.slice();
    });
    return pedidos.pronto;
  }

  // A filter hides the rows that stop matching and shows those that match again, rather
  // than taking every row out and putting the matching ones back; a sort puts the rows in
  // their new order (hidden ones too, so that they come back in place).
  function mostrarPedidos(corpo, contador) {
    var fragmento = document.createDocumentFragment();
    for (var i = 0; i < pedidos.ordem.length; i++) fragmento.appendChild(pedidos.ordem[i].elemento);
    corpo.replaceChildren(fragmento);
    filtrarPedidos(contador);
  }

  function filtrarPedidos(contador) {
    var termo = semAcento(pedidos.termo.trim()), vistos = 0;
    for (var i = 0; i < pedidos.linhas.length; i++) {
      var registro = pedidos.linhas[i], visivel = !termo || registro.busca.indexOf(termo) >= 0;
      if (registro.elemento.hidden === visivel) registro.elemento.hidden = !visivel;
      if (visivel) vistos++;
    }
    contador.textContent = vistos === pedidos.linhas.length
      ? NUMERO.format(vistos) + " pedidos"
      : NUMERO.format(vistos) + " de " + NUMERO.format(pedidos.linhas.length) + " pedidos";
  }

  function ordenarPedidos(coluna) {
    if (pedidos.coluna === coluna) pedidos.crescente = !pedidos.crescente;
    else { pedidos.coluna = coluna; pedidos.crescente = true; }
    var sinal = pedidos.crescente ? 1 : -1, chave = coluna.chave;
    pedidos.ordem.sort(coluna.tipo === "numero"
      ? function (a, b) { return sinal * (a[chave] - b[chave]) || a.numero - b.numero; }
      : function (a, b) { return sinal * COLACAO.compare(a[chave], b[chave]) || a.numero - b.numero; });
  }

  var tabelaPedidos = null;  // {campo, cabecalhos, corpo, contador, pronta}

  function telaPedidos(alvo) {
    var contador = h("span", { classe: "contador", texto: "Carregando pedidos…" });
    var corpo = h("div", { classe: "corpo", role: "rowgroup" });
    var campo = h("input", { type: "search", classe: "filtro", placeholder: "Filtrar por cliente, cidade, vendedor…",
                             "aria-label": "Filtrar pedidos" });
    var cabecalhos = COLUNAS.map(function (coluna) {
      return h("div", { role: "columnheader", tabindex: "0", title: "Ordenar por " + coluna.rotulo.toLowerCase() },
               [coluna.rotulo]);
    });
    alvo.appendChild(h("div", { classe: "barra" }, [h("h1", { texto: "Pedidos" }), campo, contador]));
    var colunas = "--colunas:" + COLUNAS.map(function (c) { return c.largura + "px"; }).join(" ");
    alvo.appendChild(h("div", { classe: "grade-pedidos", role: "table", "aria-label": "Pedidos",
                                "aria-rowcount": "5000", estilo: colunas }, [
      h("div", { classe: "cabeca", role: "row" }, cabecalhos), corpo]));
    var pronta = carregarPedidos().then(function () {
      campo.value = pedidos.termo;
      campo.addEventListener("input", function () {
        pedidos.termo = campo.value;
        filtrarPedidos(contador);
      });
      cabecalhos.forEach(function (th, i) {
        th.addEventListener("click", function () {
          ordenarPedidos(COLUNAS[i]);
          cabecalhos.forEach(function (outro) { outro.removeAttribute("aria-sort"); });
          th.setAttribute("aria-sort", pedidos.crescente ? "ascending" : "descending");
          mostrarPedidos(corpo, contador);
        });
      });
      mostrarPedidos(corpo, contador);
    });
    tabelaPedidos = { campo: campo, cabecalhos: cabecalhos, corpo: corpo, contador: contador, pronta: pronta };
  }

  // ---- the other screens --------------------------------------------------------------

  function cartao(titulo, valor, detalhe) {
    return h("div", { classe: "cartao" }, [h("span", { classe: "rotulo", texto: titulo }),
      h("strong", { texto: valor }), h("small", { texto: detalhe })]);
  }

  function telaInicio(alvo) {
    var sorte = sorteador(SEMENTE_DADOS);
    alvo.appendChild(h("h1", { texto: "Bom dia! Resumo de hoje" }));
    alvo.appendChild(h("div", { classe: "cartoes" }, [
      cartao("Vendas de hoje", MOEDA.format(18000 + inteiro(sorte, 9000) + 0.9), "+12,4% sobre ontem"),
      cartao("Pedidos em aberto", NUMERO.format(120 + inteiro(sorte, 80)), "23 aguardam pagamento"),
      cartao("Ticket médio", MOEDA.format(180 + inteiro(sorte, 90) + 0.5), "últimos 30 dias"),
      cartao("Clientes novos", NUMERO.format(8 + inteiro(sorte, 20)), "esta semana")
    ]));
    var linhas = h("canvas", { "aria-label": "Vendas dos últimos 90 dias" });
    var barras = h("canvas", { "aria-label": "Vendas por categoria" });
    alvo.appendChild(h("section", { classe: "painel" }, [h("h2", { texto: "Vendas dos últimos 90 dias" }), linhas]));
    alvo.appendChild(h("section", { classe: "painel" }, [h("h2", { texto: "Vendas por categoria" }), barras]));
    desenharLinhas(linhas, [{ valores: serie(sorte, 90, 20000, 4000) }, { valores: serie(sorte, 90, 14000, 3000) }],
                   diasAtras(90), 260);
    desenharBarras(barras, [{ valores: CATEGORIAS.slice(0, 10).map(function () { return 2000 + inteiro(sorte, 9000); }) }],
                   CATEGORIAS.slice(0, 10).map(function (c) { return c.slice(0, 10); }), 220);
  }

  function telaClientes(alvo) {
    var sorte = sorteador(SEMENTE_DADOS + 2);
    var linhas = [];
    for (var i = 0; i < 300; i++) {
      var cidade = CIDADES[inteiro(sorte, CIDADES.length)];
      linhas.push(h("tr", null, [
        h("td", null, [h("img", { src: FOTOS[i % FOTOS.length], width: "32", height: "32", alt: "" })]),
        h("td", null, [pessoa(sorte)]),
        h("td", null, [cidade[0] + "/" + cidade[1]]),
        h("td", null, ["(" + (11 + inteiro(sorte, 80)) + ") 9" + (1000 + inteiro(sorte, 8999)) + "-" + (1000 + inteiro(sorte, 8999))]),
        h("td", { classe: "num" }, [MOEDA.format(inteiro(sorte, 5000000) / 100)])
      ]));
    }
    alvo.appendChild(h("h1", { texto: "Clientes" }));
    alvo.appendChild(h("table", { classe: "grade" }, [
      h("thead", null, [h("tr", null, ["", "Nome", "Cidade", "Telefone", "Total comprado"].map(function (t) {
        return h("th", { texto: t });
      }))]),
      h("tbody", null, linhas)
    ]));
  }

  function telaProdutos(alvo) {
    var sorte = sorteador(SEMENTE_DADOS + 3);
    alvo.appendChild(h("h1", { texto: "Produtos" }));
    alvo.appendChild(h("div", { classe: "vitrine" }, FOTOS.map(function (foto, i) {
      var nome = PRODUTOS[i % PRODUTOS.length] || "Produto " + (i + 1);
      return h("figure", { classe: "produto" }, [
        h("img", { src: foto, width: "96", height: "96", alt: nome }),
        h("figcaption", null, [h("strong", { texto: nome }),
          h("span", { texto: MOEDA.format((990 + inteiro(sorte, 90000)) / 100) }),
          h("small", { texto: NUMERO.format(inteiro(sorte, 400)) + " em estoque" })])
      ]);
    })));
  }

  function telaEstoque(alvo) {
    var sorte = sorteador(SEMENTE_DADOS + 4);
    var linhas = [];
    for (var i = 0; i < 400; i++) {
      var quantidade = inteiro(sorte, 500), minimo = 20 + inteiro(sorte, 60);
      linhas.push(h("tr", { classe: quantidade < minimo ? "alerta" : null }, [
        h("td", { classe: "num" }, [String(70000 + i * 7)]),
        h("td", null, [(PRODUTOS[i % PRODUTOS.length] || "Item") + " " + (1 + (i >> 5))]),
        h("td", null, [CATEGORIAS[i % CATEGORIAS.length]]),
        h("td", { classe: "num" }, [NUMERO.format(quantidade)]),
        h("td", null, [h("div", { classe: "medidor" }, [h("div", { estilo: "width:" + Math.min(100, quantidade / 5) + "%" })])]),
        h("td", null, [quantidade < minimo ? "Repor" : "Normal"])
      ]));
    }
    alvo.appendChild(h("h1", { texto: "Estoque" }));
    alvo.appendChild(h("table", { classe: "grade" }, [
      h("thead", null, [h("tr", null, ["Código", "Item", "Categoria", "Quantidade", "Nível", "Situação"].map(function (t) {
        return h("th", { texto: t });
      }))]),
      h("tbody", null, linhas)
    ]));
  }

  function telaFinanceiro(alvo) {
    var sorte = sorteador(SEMENTE_DADOS + 5);
    var grafico = h("canvas", { "aria-label": "Receitas e despesas por mês" });
    alvo.appendChild(h("h1", { texto: "Financeiro" }));
    alvo.appendChild(h("section", { classe: "painel" }, [h("h2", { texto: "Receitas e despesas" }), grafico]));
    desenharBarras(grafico, [{ valores: serie(sorte, 12, 300000, 60000) }, { valores: serie(sorte, 12, 220000, 50000) }],
                   MESES, 260);
    var titulos = [];
    for (var i = 0; i < 30; i++) {
      titulos.push(h("li", null, [h("span", { texto: (i % 3 ? "Boleto " : "Duplicata ") + (4100 + i * 13) }),
        h("span", { texto: pessoa(sorte) }),
        h("strong", { texto: MOEDA.format(inteiro(sorte, 2000000) / 100) }),
        h("small", { texto: "vence em " + (1 + inteiro(sorte, 28)) + "/" + MESES[inteiro(sorte, 12)] })]));
    }
    alvo.appendChild(h("section", { classe: "painel" }, [h("h2", { texto: "Títulos a receber" }), h("ul", { classe: "titulos" }, titulos)]));
  }

  function telaVendedores(alvo) {
    var sorte = sorteador(SEMENTE_DADOS + 6);
    var lista = h("div", { classe: "cartoes" });
    alvo.appendChild(h("h1", { texto: "Vendedores" }));
    alvo.appendChild(lista);
    for (var i = 0; i < 24; i++) {
      var linha = h("canvas", { "aria-label": "Vendas da semana" });
      var meta = 40 + inteiro(sorte, 70);
      lista.appendChild(h("div", { classe: "cartao" }, [h("strong", { texto: pessoa(sorte) }),
        h("small", { texto: meta + "% da meta do mês" }), linha,
        h("div", { classe: "medidor" }, [h("div", { estilo: "width:" + Math.min(100, meta) + "%" })])]));
      desenharLinhas(linha, [{ valores: serie(sorte, 14, 3000, 900) }], diasAtras(14), 60);
    }
  }

  function telaRelatorios(alvo) {
    var sorte = sorteador(SEMENTE_DADOS + 7);
    var fatias = CATEGORIAS.slice(0, 8).map(function (c) { return { rotulo: c, valor: 1000 + inteiro(sorte, 9000) }; });
    var grafico = h("canvas", { "aria-label": "Participação por categoria" });
    alvo.appendChild(h("h1", { texto: "Relatórios" }));
    alvo.appendChild(h("section", { classe: "painel" }, [h("h2", { texto: "Participação nas vendas" }), grafico]));
    desenharRosca(grafico, fatias, 240);
    alvo.appendChild(h("table", { classe: "grade" }, [
      h("thead", null, [h("tr", null, ["Categoria", "Vendas", "Pedidos", "Margem"].map(function (t) {
        return h("th", { texto: t });
      }))]),
      h("tbody", null, fatias.map(function (f) {
        return h("tr", null, [h("td", { texto: f.rotulo }), h("td", { classe: "num", texto: MOEDA.format(f.valor * 31) }),
          h("td", { classe: "num", texto: NUMERO.format(Math.round(f.valor / 40)) }),
          h("td", { classe: "num", texto: (10 + inteiro(sorte, 300) / 10).toFixed(1).replace(".", ",") + "%" })]);
      }))
    ]));
  }

  function telaAgenda(alvo) {
    var sorte = sorteador(SEMENTE_DADOS + 8);
    var dias = ["dom", "seg", "ter", "qua", "qui", "sex", "sáb"];
    var grade = h("div", { classe: "calendario" }, dias.map(function (d) { return h("b", { texto: d }); }));
    for (var i = 0; i < 42; i++) {
      var dia = i - 5, compromissos = [];
      for (var k = inteiro(sorte, 4); k > 0; k--) {
        compromissos.push(h("span", { classe: "compromisso",
          texto: (8 + inteiro(sorte, 10)) + "h " + ["Visita", "Ligação", "Reunião", "Entrega"][inteiro(sorte, 4)] + " — " + pessoa(sorte) }));
      }
      grade.appendChild(h("div", { classe: dia < 1 || dia > 30 ? "dia fora" : "dia" },
                          [h("em", { texto: String(dia < 1 ? dia + 31 : dia > 30 ? dia - 30 : dia) })].concat(compromissos)));
    }
    alvo.appendChild(h("h1", { texto: "Agenda de junho" }));
    alvo.appendChild(grade);
  }

  function telaConfiguracoes(alvo) {
    alvo.appendChild(h("h1", { texto: "Configurações" }));
    ["entidades/cliente", "entidades/produto", "entidades/contrato"].forEach(function (nome) {
      var modulo = window.qvRequerer ? window.qvRequerer(nome) : {};
      var campos = modulo.campos || [];
      alvo.appendChild(h("form", { classe: "formulario", aosubmit: function (e) { e.preventDefault(); } }, [
        h("h2", { texto: "Campos de " + (modulo.rotuloPlural || nome).toLowerCase() })
      ].concat(campos.map(function (c) {
        return h("label", null, [h("span", { texto: c.rotulo + (c.obrigatorio ? " *" : "") }),
          c.tipo === "booleano" ? h("input", { type: "checkbox" })
            : h("input", { type: "text", name: c.chave, placeholder: c.exemplo || "" })]);
      })).concat([h("button", { type: "submit", texto: "Salvar" })])));
    });
  }

  var MONTAR = { inicio: telaInicio, pedidos: telaPedidos, clientes: telaClientes, produtos: telaProdutos,
                 estoque: telaEstoque, financeiro: telaFinanceiro, vendedores: telaVendedores,
                 relatorios: telaRelatorios, agenda: telaAgenda, configuracoes: telaConfiguracoes };

  // ---- the router ---------------------------------------------------------------------

  var conteudo = document.getElementById("conteudo");
  var telaAtual = null;

  function telaDe(caminho) {
    for (var i = 0; i < TELAS.length; i++) if (TELAS[i].caminho === caminho) return TELAS[i];
    return TELAS[0];
  }

  function mostrar(tela) {
    telaAtual = tela;
    tabelaPedidos = null;
    conteudo.replaceChildren();
    conteudo.scrollTop = 0;
    MONTAR[tela.id](conteudo);
    document.title = tela.titulo + " — Quorvane Administrador";
    var links = document.querySelectorAll("nav.menu a");
    for (var i = 0; i < links.length; i++) {
      if (links[i].getAttribute("data-tela") === tela.id) links[i].setAttribute("aria-current", "page");
      else links[i].removeAttribute("aria-current");
    }
  }

  function irPara(tela, endereco) {
    history.pushState({ tela: tela.id }, "", endereco);
    mostrar(tela);
  }

  document.querySelector("nav.menu").addEventListener("click", function (e) {
    var link = e.target.closest("a[data-tela]");
    if (!link || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
    e.preventDefault();
    var tela = telaDe(link.getAttribute("href"));
    if (tela !== telaAtual) irPara(tela, tela.caminho);
  });
  window.addEventListener("popstate", function () { mostrar(telaDe(location.pathname)); });

  mostrar(telaDe(location.pathname));

  // ---- the working day ----------------------------------------------------------------

  var CHAVE = "qvExpediente:" + DIA.corrida;
  var CHAVE_ERROS = "qvErros:" + DIA.corrida;
  var PALAVRAS = AMOSTRA.buscas || ["silva"];

  function lerEstado() {
    try {
      return JSON.parse(sessionStorage.getItem(CHAVE));
    } catch (e) {
      return null;
    }
  }

  function gravar(estado) {
    sessionStorage.setItem(CHAVE, JSON.stringify(estado));
  }

  function errosAteAgora() {
    return Number(sessionStorage.getItem(CHAVE_ERROS) || 0) + (window.qvErros ? window.qvErros.length : 0);
  }

  // Errors caught before this script ran (the page's first inline script collects them)
  // and after it: counted across the day, and reported.
  function anotarErros() {
    var novos = window.qvErros || [];
    if (!novos.length) return;
    sessionStorage.setItem(CHAVE_ERROS, String(Number(sessionStorage.getItem(CHAVE_ERROS) || 0) + novos.length));
    novos.slice(0, 5).forEach(function (texto) { relatar({ tipo: "erro", mensagem: texto }); });
    window.qvErros = [];
  }

  function plano() {
    var minutos = Number(DIA.minutos) || 0, sorte = sorteador(DIA.semente ^ 0x5EED);
    var itens = [];
    // Per minute of the day: 30 full loads, 30 route changes, 2 words typed into the
    // orders filter, 2 sorts, 2 back-then-forward pairs and one back alone. Each filter
    // and sort redraws up to 5,000 rows: seconds on a busy machine.
    [["carga", 30], ["rota", 30], ["filtro", 2], ["ordenar", 2], ["ida-e-volta", 2], ["voltar", 1]].forEach(function (p) {
      var vezes = minutos > 0 ? Math.max(1, Math.round(p[1] * minutos)) : 0;
      for (var i = 0; i < vezes; i++) itens.push(p[0]);
    });
    for (var i = itens.length - 1; i > 0; i--) {
      var j = inteiro(sorte, i + 1), t = itens[i];
      itens[i] = itens[j];
      itens[j] = t;
    }
    var passos = [];
    itens.forEach(function (x) {
      if (x === "ida-e-volta") passos.push("voltar", "avancar");
      else passos.push(x);
    });
    // The day ends where it began, with a full load of the first screen: the memory at
    // the end is then that of the same page as after the first paint.
    if (passos.length) passos.push("casa");
    return passos;
  }

  var PASSOS = plano();

  function novoEstado(agora) {
    return {
      inicioDia: agora + ABERTURA_MS, passo: 0, pendente: null, fimRelatado: false,
      entradas: [location.pathname + location.search], indice: 0,
      conta: { cargas: 0, rotas: 0, rotasExtras: 0, voltas: 0, avancos: 0, filtros: 0, teclas: 0, ordenacoes: 0,
               historicoErrado: 0, semEfeito: 0, documentos: 1, restauradas: 0 },
      cargasMs: [], rotasMs: [], historicoMs: [], teclasMs: [], ordenarMs: [], atrasoMaxMs: 0, errado: []
    };
  }

  function enderecoAtual() {
    return location.pathname + location.search;
  }

  function empilhar(estado, endereco) {
    estado.entradas = estado.entradas.slice(0, estado.indice + 1);
    estado.entradas.push(endereco);
    if (estado.entradas.length > MAX_ENTRADAS) estado.entradas.shift();
    estado.indice = estado.entradas.length - 1;
  }

  // Where a back, forward or full load landed, against where it should have.
  function conferir(estado, esperado) {
    var visto = enderecoAtual();
    if (visto === esperado) return;
    estado.conta.historicoErrado++;
    if (estado.errado.length < 20) estado.errado.push({ passo: estado.passo - 1, esperado: esperado, visto: visto });
    var achado = estado.entradas.lastIndexOf(visto);
    if (achado >= 0) estado.indice = achado;
    else empilhar(estado, visto);
  }

  function sortearTela(sorte) {
    for (;;) {
      var tela = TELAS[inteiro(sorte, TELAS.length)];
      if (tela !== telaAtual) return tela;
    }
  }

  var geracao = 0;
  var esperando = null;  // the back or forward step waiting for its outcome

  function esperarHistorico(prazo) {
    return new Promise(function (feito) {
      var relogio = setTimeout(function () { esperando = null; feito("prazo"); }, prazo);
      esperando = function (desfecho) { clearTimeout(relogio); esperando = null; feito(desfecho); };
    });
  }

  window.addEventListener("popstate", function () { if (esperando) esperando("popstate"); });
  window.addEventListener("pagehide", function () {
    geracao++;
    if (esperando) esperando("saiu");
  });

  async function pedidosNaTela(estado) {
    if (telaAtual.id !== "pedidos") {
      var tela = telaDe(BASE + "pedidos");
      irPara(tela, tela.caminho + "?ref=p" + estado.passo);
      empilhar(estado, enderecoAtual());
      estado.conta.rotasExtras++;
      gravar(estado);
    }
    await tabelaPedidos.pronta;
    await quadros();
    return tabelaPedidos;
  }

  // One step; false when the document is going away (the next one carries on).
  async function executar(tipo, estado, minha) {
    var i = estado.passo, sorte = sorteador((DIA.semente * 7919 + i * 104729) >>> 0), t0;
    if ((tipo === "voltar" && estado.indice < 1) || (tipo === "avancar" && estado.indice >= estado.entradas.length - 1)) {
      tipo = "rota";
    }
    if (tipo === "carga" || tipo === "casa") {
      var destino = tipo === "casa" ? TELAS[0] : sortearTela(sorte), endereco = destino.caminho + "?ref=c" + i;
      empilhar(estado, endereco);
      estado.passo = i + 1;
      estado.pendente = { tipo: "carga", endereco: endereco };
      estado.conta.cargas++;
      gravar(estado);
      location.assign(endereco);
      var desfecho = await esperarHistorico(PRAZO_CARGA_MS);
      if (desfecho === "saiu" || minha !== geracao) return false;
      estado.conta.semEfeito++;
      estado.pendente = null;
      conferir(estado, endereco);
      gravar(estado);
      return true;
    }
    if (tipo === "rota") {
      var tela = sortearTela(sorte);
      t0 = performance.now();
      irPara(tela, tela.caminho + "?ref=r" + i);
      empilhar(estado, enderecoAtual());
      estado.passo = i + 1;
      estado.conta.rotas++;
      await quadros();
      estado.rotasMs.push(Math.round(performance.now() - t0));
      gravar(estado);
      return true;
    }
    if (tipo === "voltar" || tipo === "avancar") {
      var passo = tipo === "voltar" ? -1 : 1;
      estado.indice += passo;
      var esperado = estado.entradas[estado.indice];
      estado.passo = i + 1;
      // Wall-clock time: the step may end in another document (loaded again or restored).
      estado.pendente = { tipo: tipo, endereco: esperado, desde: Date.now() };
      estado.conta[tipo === "voltar" ? "voltas" : "avancos"]++;
      gravar(estado);
      var espera = esperarHistorico(PRAZO_HISTORICO_MS);
      if (passo < 0) history.back(); else history.forward();
      var visto = await espera;
      if (visto === "saiu" || minha !== geracao) return false;
      if (visto === "prazo") {
        estado.conta.semEfeito++;
        estado.indice -= passo;
        if (estado.errado.length < 20) estado.errado.push({ passo: i, esperado: esperado, visto: "nada aconteceu" });
      } else {
        conferir(estado, esperado);
      }
      var desde = estado.pendente.desde;
      estado.pendente = null;
      await quadros();
      if (visto === "popstate") estado.historicoMs.push(Date.now() - desde);
      gravar(estado);
      return true;
    }
    var tabela = await pedidosNaTela(estado);
    if (minha !== geracao) return false;
    if (tipo === "filtro") {
      var palavra = PALAVRAS[inteiro(sorte, PALAVRAS.length)];
      for (var k = 1; k <= palavra.length; k++) {
        t0 = performance.now();
        tabela.campo.value = palavra.slice(0, k);
        tabela.campo.dispatchEvent(new Event("input", { bubbles: true }));
        await quadros();
        estado.teclasMs.push(Math.round(performance.now() - t0));
        estado.conta.teclas++;
        if (minha !== geracao) return false;
        await pausa(60 + inteiro(sorte, 120));
      }
      await pausa(400);
      tabela.campo.value = "";
      tabela.campo.dispatchEvent(new Event("input", { bubbles: true }));
      await quadros();
      estado.conta.filtros++;
    } else {
      var th = tabela.cabecalhos[inteiro(sorte, tabela.cabecalhos.length)];
      t0 = performance.now();
      th.click();
      await quadros();
      estado.ordenarMs.push(Math.round(performance.now() - t0));
      estado.conta.ordenacoes++;
    }
    estado.passo = i + 1;
    gravar(estado);
    return true;
  }

  function figuras(estado) {
    // Only Chromium tells the page the size of its script heap (in coarse steps).
    var heap = performance.memory;
    return { passo: estado.passo, total: PASSOS.length, conta: estado.conta, erros: errosAteAgora(),
             atrasoMaxMs: Math.round(estado.atrasoMaxMs),
             heapJs: heap ? { usado: heap.usedJSHeapSize, total: heap.totalJSHeapSize } : null };
  }

  async function expediente() {
    var minha = ++geracao;
    var intervalo = PASSOS.length ? Number(DIA.minutos) * 60000 / PASSOS.length : 0;
    for (;;) {
      var estado = lerEstado();
      if (estado.passo >= PASSOS.length) {
        if (!estado.fimRelatado) {
          estado.fimRelatado = true;
          gravar(estado);
          relatar(Object.assign({ tipo: "fim", duracaoMs: Date.now() - estado.inicioDia, cargasMs: estado.cargasMs,
            rotasMs: estado.rotasMs, historicoMs: estado.historicoMs, teclasMs: estado.teclasMs, ordenarMs: estado.ordenarMs, errado: estado.errado },
            figuras(estado)));
        }
        return;
      }
      var falta = estado.inicioDia + estado.passo * intervalo - Date.now();
      if (falta > 0) {
        await pausa(falta);
        if (minha !== geracao) return;
      } else {
        estado.atrasoMaxMs = Math.max(estado.atrasoMaxMs, -falta);
      }
      if (estado.passo % 10 === 0) relatar(Object.assign({ tipo: "andamento" }, figuras(estado)));
      anotarErros();
      var seguir = await executar(PASSOS[estado.passo], estado, minha);
      if (!seguir || minha !== geracao) return;
    }
  }

  // A document of the day starts (or comes back from the back-forward cache).
  function retomar(restaurada) {
    var estado = lerEstado();
    var navegacao = performance.getEntriesByType("navigation")[0] || null;
    if (!estado) {
      estado = novoEstado(Date.now());
      gravar(estado);
      relatar({ tipo: "pintou", ua: navigator.userAgent, origem: performance.timeOrigin,
                navegacao: navegacao && navegacao.toJSON(), passos: PASSOS.length, modulos: nomesModulos.length });
    } else {
      estado.conta[restaurada ? "restauradas" : "documentos"]++;
      // A back or forward step that loaded its page again is timed with the history steps.
      var carga = !estado.pendente || estado.pendente.tipo === "carga";
      if (!restaurada && carga) estado.cargasMs.push(Math.round(performance.now()));
      if (estado.pendente) {
        if (estado.pendente.desde) estado.historicoMs.push(Date.now() - estado.pendente.desde);
        conferir(estado, estado.pendente.endereco);
        estado.pendente = null;
      }
      gravar(estado);
    }
    anotarErros();
    expediente();
  }

  window.addEventListener("load", function () { requestAnimationFrame(function () { retomar(false); }); });
  window.addEventListener("pageshow", function (e) {
    if (e.persisted) requestAnimationFrame(function () { retomar(true); });
  });
})();
