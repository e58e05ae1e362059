// Runs at the start of every top-level document of the main window, before the
// page's own scripts. It marks the page so the panel can tell it runs inside the
// administrator's desktop program, and on pages outside the panel (/app/...) it
// adds a floating button that leads back, or to the panel.
(function () {
  "use strict";

  window.QUORVANE_APP = "admin";

  const PAINEL = "@PANEL_URL@";

  const ESTILO =
    "position:fixed;top:12px;left:12px;z-index:2147483647;min-height:44px;" +
    "padding:0 18px;border-radius:999px;border:none;background:#1F5FBF;color:#fff;" +
    "font:700 15px system-ui,sans-serif;box-shadow:0 4px 14px rgba(0,0,0,.25);" +
    "cursor:pointer";

  function por() {
    if (/^\/app\//.test(location.pathname) || !document.body ||
        document.getElementById("qvVoltar")) {
      return;
    }
    const botao = document.createElement("button");
    botao.type = "button";
    botao.id = "qvVoltar";
    botao.textContent = "\u2190 Voltar";
    botao.style.cssText = ESTILO;
    botao.addEventListener("click", function () {
      // A window opened straight on this page has nowhere to go back to.
      if (history.length > 1) {
        history.back();
      } else {
        location.href = PAINEL;
      }
    });
    document.body.appendChild(botao);
  }

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", por);
  } else {
    por();
  }
})();
