// Who asked for a navigation, as the top-level document can tell: kept in the
// program's isolated script world of the top-level frame, where the page's own
// scripts cannot reach. It remembers for a few seconds the links this document
// followed (clicked, or clicked by its own script); a frame of another site cannot
// follow a link of this document. It says where the keyboard focus is: a click inside
// a frame moves this document's focus to that frame's element. And it says whether the
// page holds any document of another origin at all.
(function () {
  "use strict";
  var GUARDAR_MS = 5000;
  var MAXIMO = 16;
  var seguidos = [];

  function alvoDoDocumento() {
    var base = document.querySelector("base[target]");
    return base ? base.target : "";
  }

  function link(evento) {
    var caminho = evento.composedPath ? evento.composedPath() : [];
    for (var i = 0; i < caminho.length; i++) {
      var el = caminho[i];
      var nome = el && typeof el.nodeName === "string" ? el.nodeName.toUpperCase() : "";
      if ((nome === "A" || nome === "AREA") && typeof el.href === "string" && el.href) {
        return el;
      }
    }
    return null;
  }

  // Capture on the window: this runs before any listener of the page.
  window.addEventListener("click", function (evento) {
    var el = link(evento);
    if (!el) {
      return;
    }
    var alvo = el.getAttribute("target");
    seguidos.push({ endereco: el.href, alvo: alvo === null ? alvoDoDocumento() : alvo, quando: Date.now() });
    if (seguidos.length > MAXIMO) {
      seguidos.shift();
    }
  }, true);

  // "pagina" when the focus is in this document or in a frame of its own origin,
  // "quadro" when it is in a frame this document cannot look into.
  function foco() {
    var doc = document;
    for (var nivel = 0; nivel < 16; nivel++) {
      var el = doc.activeElement;
      var nome = el && typeof el.nodeName === "string" ? el.nodeName.toUpperCase() : "";
      if (nome !== "IFRAME" && nome !== "FRAME" && nome !== "OBJECT" && nome !== "EMBED") {
        return "pagina";
      }
      var dentro = null;
      try {
        dentro = el.contentDocument;
      } catch (e) {
        dentro = null;
      }
      if (!dentro) {
        return "quadro";
      }
      doc = dentro;
    }
    return "quadro";
  }

  // Whether every frame of this document, and of the frames it can look into, is a
  // document it can look into (its own origin, not sandboxed). Then nothing but this
  // page can have asked for anything. Child windows are counted through the window
  // itself, so that frames in shadow trees and in objects count too.
  function soProprios(janela, nivel) {
    if (nivel > 16) {
      return false;
    }
    for (var i = 0; i < janela.length; i++) {
      var filha = janela[i];
      var doc = null;
      try {
        doc = filha.document;
      } catch (e) {
        doc = null;
      }
      if (!doc || !soProprios(filha, nivel + 1)) {
        return false;
      }
    }
    return true;
  }

  // The window calls this with the address it decides on. A link followed counts once.
  Object.defineProperty(window, "__qvQuemPediu", {
    value: function (endereco) {
      var agora = Date.now();
      var achado = null;
      for (var i = seguidos.length - 1; i >= 0; i--) {
        var s = seguidos[i];
        if (agora - s.quando <= GUARDAR_MS && s.endereco === endereco) {
          achado = s;
          seguidos.splice(i, 1);
          break;
        }
      }
      return { seguido: achado !== null, alvo: achado ? achado.alvo : "", foco: foco(),
               soProprios: soProprios(window, 0) };
    }
  });
})();
