// The bridge's relay, in an isolated script world of the top-level frame. The page's
// own world cannot see the message handler; it reaches the program only through the
// events this relay listens for. The calling document's address, as this world sees
// it, goes first; the page's request follows untouched, then the long texts the page's
// bridge sent just before it (lifted out of the request).
(function () {
  "use strict";
  var manipulador = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qvPonte;
  if (!manipulador) {
    return;
  }
  // The program refuses a call with more than eight; one more is enough to tell.
  var MAX_LONGOS = 9;
  var longos = [];
  function responder(texto) {
    document.dispatchEvent(new CustomEvent("qv-ponte-resposta", { detail: texto }));
  }
  var bemFormado = String.prototype.isWellFormed;
  document.addEventListener("qv-ponte-longo", function (evento) {
    var texto = evento.detail;
    if (typeof texto !== "string" || longos.length >= MAX_LONGOS) {
      return;
    }
    // The program reads it as UTF-8: a text with a lone surrogate could not reach it
    // whole, and goes as null, which spoils the call instead of shortening the text.
    longos.push(!bemFormado || bemFormado.call(texto) ? texto : null);
  });
  document.addEventListener("qv-ponte-pedido", function (evento) {
    var pedido = evento.detail;
    var levados = longos;
    longos = [];
    if (typeof pedido !== "string") {
      return;
    }
    // Without lifted texts the message is the text alone, the quickest kind to carry.
    var texto = location.href + "\n" + pedido;
    manipulador.postMessage(levados.length ? [texto].concat(levados) : texto).then(
      function (resposta) {
        if (typeof resposta === "string") {
          responder(resposta);
        }
      },
      function (erro) {
        // The page's bridge writes the call's number first; only that much is read, since
        // the text may be megabytes or nested deeper than a parser follows.
        var inicio = /^\{"id":(\d{1,15})[,}]/.exec(pedido.slice(0, 32));
        if (!inicio) {
          return;
        }
        responder(JSON.stringify({ id: Number(inicio[1]), ok: false, erro: String((erro && erro.message) || erro) }));
      }
    );
  });
})();
