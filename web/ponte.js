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
  // Texts this long (a receipt's base64) travel beside the request, each in an event of
  // its own, and a string of one NUL character takes their place in the request: the
  // megabytes are then neither copied into the request's text nor read back out of it.
  // Only well-formed texts are lifted, since the program reads them as UTF-8.
  var LONGO = 64 * 1024;
  var MAX_LONGOS = 8;
  var MARCA = "\u0000";
  var bemFormado = String.prototype.isWellFormed;
  var stringify = JSON.stringify;

  function pedidoDe(id, comando, args) {
    var corpo = { id: id, cmd: String(comando), args: args === undefined ? {} : args };
    var longos = [];
    var marcaDaPagina = false;
    var texto = stringify(corpo, function (chave, valor) {
      if (typeof valor !== "string") {
        return valor;
      }
      if (valor === MARCA) {
        marcaDaPagina = true;
      } else if (valor.length >= LONGO && longos.length < MAX_LONGOS && bemFormado && bemFormado.call(valor)) {
        longos.push(valor);
        return MARCA;
      }
      return valor;
    });
    if (marcaDaPagina && longos.length) {
      // A NUL string of the page's own would take a lifted text's place: nothing is lifted.
      return { texto: stringify(corpo), longos: [] };
    }
    return { texto: texto, longos: longos };
  }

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
        pedido = pedidoDe(id, comando, args);
      } catch (e) {
        reject("argumentos invalidos: " + e.message);
        return;
      }
      pendentes.set(id, { resolve: resolve, reject: reject });
      for (var i = 0; i < pedido.longos.length; i++) {
        document.dispatchEvent(new CustomEvent("qv-ponte-longo", { detail: pedido.longos[i] }));
      }
      document.dispatchEvent(new CustomEvent("qv-ponte-pedido", { detail: pedido.texto }));
    });
  }

  Object.defineProperty(window, "__QUORVANE__", {
    value: Object.freeze({ invoke: invoke }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
