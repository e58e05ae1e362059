// The bridge's relay, in an isolated script world of the top-level frame. The page's
// own world cannot see the message handler; it reaches the program only through the
// events this relay listens for. The address sent along is the calling document's,
// as this world sees it.
(function () {
  "use strict";
  var manipulador = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qvPonte;
  if (!manipulador) {
    return;
  }
  function responder(id, texto) {
    document.dispatchEvent(new CustomEvent("qv-ponte-resposta", { detail: texto }));
  }
  document.addEventListener("qv-ponte-pedido", function (evento) {
    if (typeof evento.detail !== "string") {
      return;
    }
    var pedido;
    try {
      pedido = JSON.parse(evento.detail);
    } catch (e) {
      return;
    }
    var id = pedido.id;
    var mensagem = JSON.stringify({ cmd: pedido.cmd, args: pedido.args, href: location.href });
    manipulador.postMessage(mensagem).then(
      function (resposta) {
        var r = JSON.parse(resposta);
        r.id = id;
        responder(id, JSON.stringify(r));
      },
      function (erro) {
        responder(id, JSON.stringify({ id: id, ok: false, erro: String(erro && erro.message || erro) }));
      }
    );
  });
})();
