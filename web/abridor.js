// Link clicks that ask for a new window (target "_blank", or Ctrl/Shift held) on the
// program's own pages are opened by the system instead; the shell lets only those pages
// do so. Anywhere else such a click is the engine's new-window request, which the
// window decides (the service's own pop-ups open in a window of the program).
(function () {
  "use strict";
  var PROTOCOLOS = ["http:", "https:", "mailto:", "tel:"];
  if (location.protocol !== "@ASSET_SCHEME@:") {
    return;
  }

  function ancora(evento) {
    var caminho = evento.composedPath ? evento.composedPath() : [];
    for (var i = 0; i < caminho.length; i++) {
      var el = caminho[i];
      if (el && typeof el.nodeName === "string" && el.nodeName.toUpperCase() === "A") {
        return el;
      }
    }
    return null;
  }

  document.addEventListener("click", function (evento) {
    if (evento.defaultPrevented || evento.button !== 0 || evento.metaKey || evento.altKey) {
      return;
    }
    var a = ancora(evento);
    if (!a || !a.href) {
      return;
    }
    if (a.target !== "_blank" && !evento.ctrlKey && !evento.shiftKey) {
      return;
    }
    var endereco;
    try {
      endereco = new URL(a.href);
    } catch (e) {
      return;
    }
    if (PROTOCOLOS.indexOf(endereco.protocol) < 0) {
      return;
    }
    evento.preventDefault();
    if (window.__QUORVANE__) {
      window.__QUORVANE__.invoke("abridor:abrir_url", { url: a.href }).catch(function () {});
    }
  });
})();
