// Test driver of the stand-in service's pages. It tells the stand-in what the page
// sees once it has loaded, then asks it, again and again, for code that a test
// wants to run in this page, runs it and posts the outcome back.
(function () {
  "use strict";
  if (window.__qvDriver) {
    return;
  }
  window.__qvDriver = true;

  var pagina = Date.now().toString(36) + Math.random().toString(36).slice(2);
  var FuncaoAssincrona = Object.getPrototypeOf(async function () {}).constructor;

  function relatar(dados) {
    var corpo = JSON.stringify(Object.assign({ pagina: pagina, href: location.href }, dados));
    return fetch("/__qv/relatorio", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: corpo,
      cache: "no-store",
      // A report still arrives when the code it answers has just sent the page away;
      // browsers allow this only for small bodies.
      keepalive: corpo.length < 60000
    });
  }
  // Pages that a test writes itself can report through this too.
  window.qvRelatar = relatar;

  function pausa(ms) {
    return new Promise(function (pronto) { setTimeout(pronto, ms); });
  }

  // Rejections of the bridge are texts: they are passed on as they are.
  function descrever(erro) {
    if (erro instanceof Error) {
      return erro.name + ": " + erro.message;
    }
    return erro;
  }

  async function atender() {
    for (;;) {
      var pedido;
      try {
        var resposta = await fetch("/__qv/comando?pagina=" + pagina, { cache: "no-store" });
        if (resposta.status !== 200) {
          continue;
        }
        pedido = await resposta.json();
      } catch (e) {
        await pausa(250);
        continue;
      }
      var resultado = { tipo: "resultado", id: pedido.id };
      try {
        resultado.valor = await new FuncaoAssincrona(pedido.codigo)();
        resultado.ok = true;
      } catch (erro) {
        resultado.ok = false;
        resultado.erro = descrever(erro);
      }
      try {
        // A navigation the code started (a download, say) can leave this request's
        // promise unsettled although the report arrived: the loop must not wait on it.
        await Promise.race([relatar(resultado), pausa(5000)]);
      } catch (e) {
        // The page is going away; the test's wait runs out.
      }
    }
  }

  function carregou() {
    relatar({
      tipo: "carregou",
      titulo: document.title,
      userAgent: navigator.userAgent,
      quorvaneApp: typeof window.QUORVANE_APP,
      valorQuorvaneApp: window.QUORVANE_APP === undefined ? null : String(window.QUORVANE_APP),
      voltar: document.getElementById("qvVoltar") !== null,
      ponte: typeof window.__QUORVANE__,
      topo: window.top === window
    }).catch(function () {}).then(atender);
  }

  if (document.readyState === "complete") {
    carregou();
  } else {
    window.addEventListener("load", carregou);
  }
})();
