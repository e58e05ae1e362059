// The bridge's relay, in an isolated script world of the top-level frame. The page's
// own world cannot see the message handler; it reaches the program only through the
// events this relay listens for. The calling document's address, as this world sees
// it, goes first; the page's request follows untouched (it may be megabytes).
(function () {
  "use strict";
  var manipulador = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qvPonte;
  if (!manipulador) {
    return;
  }
  function responder(texto) {
    document.dispatchEvent(new CustomEvent("qv-ponte-resposta", { detail: texto }));
  }
  document.addEventListener("qv-ponte-pedido", function (evento) {
    var pedido = evento.detail;
    if (typeof pedido !== "string") {
      return;
    }
    manipulador.postMessage(location.href + "\n" + pedido).then(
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
