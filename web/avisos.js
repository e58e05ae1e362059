// Notifications the page already holds: asking again answers "granted" at once, with
// or without the user's click, as the Notifications standard says. The engine would
// answer "denied" to a request made outside a click, although the permission was
// granted ahead of time and Notification.permission says "granted".
(function () {
  "use strict";
  if (typeof Notification !== "function" || typeof Notification.requestPermission !== "function") {
    return;
  }
  var pedir = Notification.requestPermission;
  Object.defineProperty(Notification, "requestPermission", {
    configurable: true,
    writable: true,
    value: function requestPermission(retorno) {
      var resposta = Notification.permission === "granted" ? Promise.resolve("granted") : pedir.call(Notification);
      if (typeof retorno === "function") {
        resposta.then(function (valor) {
          retorno(valor);
        });
      }
      return resposta;
    }
  });
})();
