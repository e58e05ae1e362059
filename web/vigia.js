// Runs at the start of every top-level document of the main window. Now and then it
// reads the version the service offers; when that is not this program's own version
// it shows a banner, and a click on it has the program download the installer and
// open it. A check that fails says nothing: the next one tries again.
(function () {
  "use strict";

  if (window.__qvVigia) {
    return;
  }
  window.__qvVigia = true;

  const VERSAO = "@VERSAO@";
  const FONTE = "https://@SERVICE_HOST@/baixar/versao-admin.json";
  const PAGINA_DOWNLOADS = "https://@SERVICE_HOST@/baixar/";
  // The version document's entry for the system this program was built for.
  const PLATAFORMA = "@PLATAFORMA@";
  // Per tab: the version whose download was already started here.
  const MARCA = "qv:atualizando";

  const PRIMEIRA_CONFERENCIA_MS = 1500;
  const INTERVALO_MS = 600000;
  const AO_VOLTAR_MS = 800;

  const ESTILO_FAIXA =
    "position:fixed;z-index:2147483647;left:50%;transform:translateX(-50%);top:14px;" +
    "display:flex;align-items:center;gap:12px;background:#0F9D58;color:#fff;" +
    "padding:10px 14px;border-radius:999px;" +
    "font:600 14px/1.2 system-ui,-apple-system,sans-serif;" +
    "box-shadow:0 6px 22px rgba(0,0,0,.28);cursor:pointer;" +
    "-webkit-user-select:none;user-select:none";
  const ESTILO_BOTAO = "background:rgba(255,255,255,.22);padding:5px 12px;border-radius:999px";

  // Shows the banner with a message, an optional button label and an optional
  // action for a click anywhere on it.
  function faixa(mensagem, botao, acao) {
    let elemento = document.getElementById("qv-atualizar");
    if (!elemento) {
      elemento = document.createElement("div");
      elemento.id = "qv-atualizar";
      elemento.style.cssText = ESTILO_FAIXA;
      document.body.appendChild(elemento);
    }
    const texto = document.createElement("span");
    texto.textContent = mensagem;
    elemento.replaceChildren(texto);
    if (botao) {
      const rotulo = document.createElement("span");
      rotulo.textContent = botao;
      rotulo.style.cssText = ESTILO_BOTAO;
      elemento.appendChild(rotulo);
    }
    elemento.onclick = acao || null;
  }

  function tirarFaixa() {
    const elemento = document.getElementById("qv-atualizar");
    if (elemento) {
      elemento.remove();
    }
  }

  // Calls a native command through the program's bridge, when the page has one.
  function invoke(c, a) {
    const ponte = window.__QUORVANE__;
    if (ponte && typeof ponte.invoke === "function") {
      return ponte.invoke(c, a);
    }
    return Promise.reject("sem ponte");
  }

  function atualizar(versao, url, nome) {
    try {
      if (sessionStorage.getItem(MARCA) === versao) {
        return;
      }
      sessionStorage.setItem(MARCA, versao);
    } catch (e) {
      // No per-tab storage: carry on without the once-per-version guard.
    }
    faixa("Baixando a versao " + versao + "\u2026");
    invoke("baixar_atualizacao", { url: url, nome: nome }).then(
      function () {
        faixa("Instalador aberto \u2014 e so confirmar");
      },
      function (erro) {
        faixa("Nao consegui baixar", "Abrir a pagina", function () {
          window.open(PAGINA_DOWNLOADS, "_blank");
        });
        console.log("[Quorvane] atualizacao:", erro);
      }
    );
  }

  function conferir() {
    fetch(FONTE + "?v=" + Date.now(), { cache: "no-store" })
      .then(function (resposta) {
        return resposta.json();
      })
      .then(function (documento) {
        if (!documento || typeof documento !== "object" || !documento.versao) {
          return;
        }
        const entrada = documento[PLATAFORMA];
        if (!entrada) {
          return;
        }
        const versao = documento.versao;
        if (versao === VERSAO) {
          tirarFaixa();
          return;
        }
        // Any other version is offered, older ones too: the service decides.
        faixa("Existe versao nova do aplicativo (" + versao + ")", "Atualizar agora", function () {
          atualizar(versao, entrada.url, entrada.arquivo);
        });
      })
      .catch(function () {
        // Offline, not JSON, or not a version document: wait for the next check.
      });
  }

  function conferirDepois(ms) {
    setTimeout(conferir, ms);
  }

  if (document.readyState === "complete") {
    conferirDepois(PRIMEIRA_CONFERENCIA_MS);
  } else {
    window.addEventListener("load", function () {
      conferirDepois(PRIMEIRA_CONFERENCIA_MS);
    });
  }
  setInterval(conferir, INTERVALO_MS);
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState !== "hidden") {
      conferirDepois(AO_VOLTAR_MS);
    }
  });
})();
