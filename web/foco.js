// The keyboard's way out of the page and back in, in the program's isolated script
// world of the top-level document. When the page gives the focus up (Tab past its last
// control) the window is told, so that the focus goes on to the window's own parts
// instead of nowhere; and the window can put it on the page's first or last control.
(function () {
  "use strict";
  var manipulador = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qvFoco;

  window.addEventListener("blur", function (evento) {
    if (!evento.isTrusted || evento.target !== window || !manipulador) {
      return;
    }
    // A frame taking the focus blurs this window too, but the page still has it.
    setTimeout(function () {
      if (!document.hasFocus()) {
        manipulador.postMessage("saiu");
      }
    }, 0);
  }, true);

  var FOCAVEIS = "a[href], area[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable]";

  function focavel(el) {
    if (el.disabled || el.tabIndex < 0 || el.getAttribute("tabindex") === "-1") {
      return false;
    }
    if (el.nodeName === "INPUT" && el.type === "hidden") {
      return false;
    }
    return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
  }

  // The order Tab takes: positive tabindex first, by value, then the document's order.
  function ordem() {
    var todos = Array.prototype.filter.call(document.querySelectorAll(FOCAVEIS), focavel);
    var positivos = todos.filter(function (el) { return el.tabIndex > 0; });
    positivos.sort(function (a, b) { return a.tabIndex - b.tabIndex; });
    return positivos.concat(todos.filter(function (el) { return el.tabIndex === 0; }));
  }

  Object.defineProperty(window, "__qvFocarBorda", {
    value: function (primeiro) {
      var lista = ordem();
      var alvo = primeiro ? lista[0] : lista[lista.length - 1];
      if (alvo) {
        alvo.focus();
      }
      return Boolean(alvo);
    }
  });
})();
