// The page's end of the bridge: __QUORVANE__.invoke(command, args) returns a promise
// fulfilled with the command's result or rejected with its error text.
// Calls travel as DOM events with text payloads to the bridge's isolated script
// world, which exists in the top-level frame only and talks to the program.
(function () {
  "use strict";
  if (window.__QUORVANE__) {
    return;
  }
  var proximo = 1;
  var pendentes = new Map();

  document.addEventListener("qv-ponte-resposta", function (evento) {
    if (typeof evento.detail !== "string") {
      return;
    }
    var resposta;
    try {
      resposta = JSON.parse(evento.detail);
    } catch (e) {
      return;
    }
    var pendente = pendentes.get(resposta.id);
    if (!pendente) {
      return;
    }
    pendentes.delete(resposta.id);
    if (resposta.ok) {
      pendente.resolve(resposta.valor);
    } else {
      pendente.reject(resposta.erro);
    }
  });

  function invoke(comando, args) {
    return new Promise(function (resolve, reject) {
      var id = proximo++;
      var pedido;
      try {
        // The number goes first: the program reads it even from a request it refuses
        // (too large, too deep, text it cannot take), so that the refusal finds this promise.
        pedido = JSON.stringify({ id: id, cmd: String(comando), args: args === undefined ? {} : args });
      } catch (e) {
        reject("argumentos invalidos: " + e.message);
        return;
      }
      pendentes.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent("qv-ponte-pedido", { detail: pedido }));
    });
  }

  Object.defineProperty(window, "__QUORVANE__", {
    value: Object.freeze({ invoke: invoke }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
