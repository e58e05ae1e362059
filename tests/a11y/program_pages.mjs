// The program's own pages (the failure page in each of its states, the splash page)
// checked for accessibility in headless Chromium: axe-core with the rules it runs by
// default, plus the page language, one heading, named controls and measured contrast.
//
// The pages are the ones the build filled in and embedded (QV_BUILD_DIR), served from
// a loopback server; every other request (the panel the splash page moves on to, the
// address the failure page retries) is answered with 204 No Content, so each page
// stays where it is and nothing leaves the machine.
//
//   QV_BUILD_DIR=<build> QV_SOURCE_DIR=<source> node tests/a11y/program_pages.mjs

import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import http from "node:http";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
let puppeteer, axeSource;
try {
  puppeteer = require("puppeteer-core");
  axeSource = await readFile(require.resolve("axe-core/axe.min.js"), "utf8");
} catch (error) {
  throw new Error(`the npm packages of ${here} are missing: scripts/install-deps.sh installs them (${error.message})`);
}

const buildDir = process.env.QV_BUILD_DIR;
const sourceDir = process.env.QV_SOURCE_DIR ?? path.resolve(here, "../..");
if (!buildDir) throw new Error("QV_BUILD_DIR is not set (the build folder whose pages are checked)");
const generated = path.join(buildDir, "src", "config", "generated", "web");
const chromium = process.env.QV_CHROMIUM ?? "/usr/bin/chromium";

// What the program serves on its own origin, as it serves it.
const files = {
  "/falha.html": [path.join(generated, "falha.html"), "text/html; charset=utf-8"],
  "/index.html": [path.join(generated, "index.html"), "text/html; charset=utf-8"],
  "/icone.png": [path.join(sourceDir, "web", "img", "icone.png"), "image/png"],
};

const WANTED = "https://painel.quorvane.test/app/administrador/vendas?de=2026-01-01";
const TITLE = "Quorvane Administrador";

// Every state the failure page is shown in: each reason the window gives it (with
// the address it stands in for, so the button is there), the reasons it is reached
// without a usable address (a crashed page with no address yet, a file address, a
// reason it does not know), and waiting offline. `contrast` lists the elements whose
// text contrast axe must have measured and passed: an empty or skipped line would
// otherwise pass unnoticed.
const failureCases = [
  { motivo: "sem-internet", titulo: "Sem internet", botao: "Tentar de novo" },
  { motivo: "nao-encontrado", titulo: "Serviço não encontrado", botao: "Tentar de novo" },
  { motivo: "sem-resposta", titulo: "O serviço não respondeu", botao: "Tentar de novo", tentativa: 4 },
  { motivo: "certificado", titulo: "Conexão não verificada", botao: "Tentar de novo" },
  { motivo: "pagina-parou", titulo: "A página parou de funcionar", botao: "Recarregar" },
  { motivo: "outro", titulo: "Não consegui abrir a página", botao: "Tentar de novo" },
  { name: "a reason it does not know", motivo: "desconhecido", titulo: "Não consegui abrir a página", botao: "Tentar de novo" },
  { name: "a crashed page with no address", motivo: "pagina-parou", endereco: "", titulo: "A página parou de funcionar" },
  { name: "a file address", motivo: "outro", endereco: "file:///etc/passwd", titulo: "Não consegui abrir a página" },
  { name: "no query at all", query: "", titulo: "Não consegui abrir a página" },
  {
    name: "waiting for the network", motivo: "sem-internet", titulo: "Sem internet", botao: "Tentar de novo",
    offline: true, estado: /^Esperando a conexão voltar/,
  },
];

// Words of the failure page's own texts that need an accent in Portuguese.
const UNACCENTED = /\b(nao|pagina|conexao|servico|possivel|estao|entao|esta sem)\b/i;

let browser;
let server;
let origin;

before(async () => {
  server = http.createServer(async (request, response) => {
    const file = files[new URL(request.url, "http://x").pathname];
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file[0]);
      response.writeHead(200, { "Content-Type": file[1] }).end(body);
    } catch (error) {
      response.writeHead(500).end(String(error));
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // Root inside the test's namespaces: Chromium's own sandbox cannot start there.
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--lang=pt-BR"],
  });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

async function open(address, { reducedMotion = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 760 });
  if (reducedMotion) await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    if (request.url().startsWith(origin + "/")) request.continue();
    else request.respond({ status: 204, body: "" });
  });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(origin + address, { waitUntil: "load" });
  return { page, errors };
}

// The page's own facts that axe does not state as such: language, headings, and the
// names the browser's accessibility tree gives to its controls.
async function structure(page) {
  const facts = await page.evaluate(() => ({
    lang: document.documentElement.getAttribute("lang"),
    headings: [...document.querySelectorAll("h1, h2, h3, h4, h5, h6, [role=heading]")].map((h) => ({
      tag: h.tagName.toLowerCase(),
      text: h.textContent.trim(),
    })),
    text: document.body.innerText,
  }));
  const controls = [];
  const walk = (node) => {
    if (["button", "link", "textbox", "checkbox", "combobox", "radio"].includes(node.role)) controls.push(node);
    (node.children ?? []).forEach(walk);
  };
  walk(await page.accessibility.snapshot({ interestingOnly: true }));
  return { ...facts, controls };
}

async function axe(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ["violations", "incomplete", "passes"] });
    const brief = (r) => ({ id: r.id, impact: r.impact, nodes: r.nodes.map((n) => n.target.join(" ") + ": " + n.failureSummary) });
    const contrast = (list) => list.filter((r) => r.id === "color-contrast").flatMap((r) => r.nodes.map((n) => n.target.join(" ")));
    return {
      violations: results.violations.map(brief),
      contrastUndecided: contrast(results.incomplete),
      contrastPassed: contrast(results.passes),
    };
  });
}

async function assertAccessible(page, { contrast, heading }) {
  const facts = await structure(page);
  assert.equal(facts.lang, "pt-BR", "the document's language");
  assert.deepEqual(facts.headings.map((h) => h.tag), ["h1"], "exactly one heading, an h1");
  if (heading !== undefined) assert.equal(facts.headings[0].text, heading);
  assert.notEqual(facts.headings[0].text, "", "the heading has text");
  for (const control of facts.controls) assert.ok(control.name?.trim(), `a ${control.role} without a name`);

  const found = await axe(page);
  assert.deepEqual(found.violations, [], "axe-core violations");
  assert.deepEqual(found.contrastUndecided, [], "text whose contrast axe could not decide");
  for (const selector of contrast) {
    assert.ok(found.contrastPassed.includes(selector), `contrast of ${selector} measured and enough: ${JSON.stringify(found.contrastPassed)}`);
  }
  return facts;
}

describe("failure page", () => {
  for (const c of failureCases) {
    const endereco = c.endereco ?? WANTED;
    const query = c.query ?? "?" + new URLSearchParams({ motivo: c.motivo, endereco, tentativa: String(c.tentativa ?? 1) });
    it(c.name ?? c.motivo, async () => {
      const { page, errors } = await open("/falha.html" + query);
      try {
        await page.waitForFunction(() => document.getElementById("titulo").textContent !== "");
        if (c.offline) {
          await page.setOfflineMode(true);
          await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById("estado").textContent),
            {}, c.estado.source);
        }
        const shown = await page.evaluate(() => ({
          button: document.getElementById("tentar").hidden ? null : document.getElementById("tentar").textContent,
          address: document.getElementById("endereco").textContent,
          state: document.getElementById("estado").textContent,
          focused: document.activeElement?.id ?? null,
        }));
        assert.equal(shown.button, c.botao ?? null, "the button");
        assert.equal(shown.address, query ? endereco : "");
        // With a button the page has it focused, so Enter tries again at once.
        if (c.botao) assert.equal(shown.focused, "tentar");
        const contrast = ["#titulo", "#texto"];
        if (c.botao) contrast.push("#tentar");
        if (shown.address) contrast.push("#endereco");
        if (shown.state) contrast.push("#estado");
        const facts = await assertAccessible(page, { contrast, heading: c.titulo });
        assert.doesNotMatch(facts.text.replace(shown.address, ""), UNACCENTED, "Portuguese words without their accents");
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe("splash page", () => {
  const cases = [
    { name: "online, moving on", contrast: [".sis"] },
    { name: "online, reduced motion", reducedMotion: true, contrast: [".sis"] },
    { name: "offline, waiting", offline: true, contrast: [".sis", "#aviso"] },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const { page, errors } = await open("/index.html", c);
      try {
        if (c.offline) {
          await page.setOfflineMode(true);
          await page.waitForFunction(() => document.getElementById("aviso").textContent !== "");
        }
        await assertAccessible(page, { contrast: c.contrast, heading: TITLE });
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }
});
