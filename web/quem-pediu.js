// Who asked for a navigation, as the top-level document can tell: kept in the
// program's isolated script world of every frame, where the pages' own scripts cannot
// reach. Only what no page can forge is told:
// - the user's own input (trusted pointer presses and keys) that reached this document,
//   as long as no blur of its window came after it: a click inside a frame is delivered
//   to that frame alone, and moves the focus there;
// - the links the top-level document followed itself (clicked, or clicked by its own
//   script): a frame of another site cannot follow this document's links;
// - whether the page holds any document of another origin at all.
// Where the focus is now is not told: any frame can move it (top.focus()).
(function () {
  "use strict";
  var GUARDAR_MS = 5000;
  var MAXIMO = 16;
  var NIVEIS = 16;

  // The user's newest standing input in this document (a time from Date.now()), or 0.
  var entrada = 0;
  function anotarEntrada(evento) {
    if (evento.isTrusted) {
      entrada = Date.now();
    }
  }
  ["pointerdown", "mousedown", "touchstart", "keydown"].forEach(function (tipo) {
    window.addEventListener(tipo, anotarEntrada, true);
  });
  window.addEventListener("blur", function (evento) {
    // The window's own blur, not an element's inside it: the input went elsewhere.
    if (evento.isTrusted && evento.target === window) {
      entrada = 0;
    }
  }, true);
  // Read by the top-level document's copy of this script, in this same world.
  Object.defineProperty(window, "__qvEntrada", {
    value: function () {
      return entrada;
    }
  });

  if (window !== window.top) {
    return;
  }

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

  // The frames of `janela` this document can look into (its own origin, not
  // sandboxed), at any depth, and whether there is any other. Child windows are counted
  // through the window itself, so that frames in shadow trees and in objects count too.
  function percorrer(janela, nivel, visitar) {
    if (nivel > NIVEIS) {
      return false;
    }
    var todas = true;
    for (var i = 0; i < janela.length; i++) {
      var filha = janela[i];
      var doc = null;
      try {
        doc = filha.document;
      } catch (e) {
        doc = null;
      }
      if (!doc) {
        todas = false;
        continue;
      }
      visitar(filha);
      if (!percorrer(filha, nivel + 1, visitar)) {
        todas = false;
      }
    }
    return todas;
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
      var maisNova = entrada;
      var soProprios = percorrer(window, 0, function (filha) {
        var dela = 0;
        try {
          dela = typeof filha.__qvEntrada === "function" ? filha.__qvEntrada() : 0;
        } catch (e) {
          dela = 0;
        }
        if (typeof dela === "number" && dela > maisNova) {
          maisNova = dela;
        }
      });
      return { seguido: achado !== null, alvo: achado ? achado.alvo : "",
               idadeEntrada: maisNova > 0 ? Math.max(0, agora - maisNova) : -1,
               soProprios: soProprios };
    }
  });
})();
