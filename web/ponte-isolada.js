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
        var id = null;
        try {
          id = JSON.parse(pedido).id;
        } catch (e) {
          return;
        }
        responder(JSON.stringify({ id: id, ok: false, erro: String((erro && erro.message) || erro) }));
      }
    );
  });
})();
