"""The update watcher in the real program: it reads the stand-in's version document,
offers another version in its banner, and a click has the program download the
installer into its data folder and hand it to the system's opener.

Time is driven the way a user would: the check that follows each load, and the one
800 ms after the page comes back into view (a visibilitychange event). The ten-minute
repeat is left alone. Runs inside tests/harness/in-namespace (as CTest does).
"""

import json
import os
import time
import unittest
from pathlib import Path

from qvharness import GENERATED_WEB, VERSION, Harness, installer_bytes, names

TOKEN = os.environ.get("QV_APP_TOKEN", "QVADM-2f8c71d9")
# The version document's entry for the system the program was built for.
ENTRY = "linux"
OTHER_ENTRIES = ("mac", "windows")
DOCUMENT = "/baixar/versao-admin.json"
DOWNLOADS_PAGE = f"https://{names.SERVICE}/baixar/"
WATCHER = GENERATED_WEB / "vigia.js"
# Long enough for a check to reach the page after the stand-in has answered it.
SETTLE = 1.5

BANNER = """
const faixa = document.getElementById("qv-atualizar");
return faixa && [...faixa.children].map(filho => filho.textContent);
"""

# Records the page's console.log calls and any promise left rejected. The watcher looks
# console.log up when it writes, so the recorder sees its line.
RECORDER = """
window.__registros = [];
window.__rejeicoes = [];
const original = console.log;
console.log = function (...args) {
  __registros.push(args.map(a => typeof a === "string" ? a : JSON.stringify(a)));
  return original.apply(this, args);
};
addEventListener("unhandledrejection", evento => __rejeicoes.push(String(evento.reason)));
"""


def offered(version):
    return ["Existe versao nova do aplicativo (" + version + ")", "Atualizar agora"]


class UpdateWatcherTest(unittest.TestCase):
    def session(self, prepare=None):
        """A running program; `prepare(service)` sets the stand-in up before it starts."""
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        if prepare:
            prepare(h.service)
        h.start_program()
        # A first start of WebKit on a busy machine can be slow.
        h.wait_report("carregou", timeout=90)
        return h

    def wait_for(self, h, code, expected, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            value = h.run_js(code)
            if value == expected:
                return value
            if time.monotonic() > deadline:
                self.fail(f"{code.strip()} gave {value!r}, not {expected!r}")
            time.sleep(0.1)

    def checks(self, h):
        return h.service.requests(host=names.SERVICE, path=DOCUMENT)

    def wait_checks(self, h, count, timeout=20.0):
        deadline = time.monotonic() + timeout
        while len(self.checks(h)) < count:
            if time.monotonic() > deadline:
                self.fail(f"{len(self.checks(h))} checks, not {count}")
            time.sleep(0.05)
        time.sleep(SETTLE)

    def reload(self, h):
        h.run_js("setTimeout(() => location.reload())")
        h.wait_report("carregou")

    def check_now(self, h):
        """The page comes back into view: one check 800 ms later."""
        before = len(self.checks(h))
        h.run_js('document.dispatchEvent(new Event("visibilitychange"))')
        self.wait_checks(h, before + 1)

    def test_equal_version_shows_no_banner_and_removes_one(self):
        h = self.session()  # the stand-in announces the program's own version
        self.wait_checks(h, 1)
        self.assertIsNone(h.run_js(BANNER))

        h.service.set_version_document(h.service.version_document("0.1.8"))
        self.check_now(h)
        self.assertEqual(h.run_js(BANNER), offered("0.1.8"))

        h.service.set_version_document(h.service.version_document(VERSION))
        self.check_now(h)
        self.assertIsNone(h.run_js(BANNER))

    def test_any_other_version_is_offered_in_one_banner(self):
        h = self.session(lambda service: service.set_version_document(service.version_document("0.1.8")))
        self.wait_for(h, BANNER, offered("0.1.8"))
        # Older versions are offered too, and the status of the answer does not matter.
        h.service.set_version_document(h.service.version_document("0.1.6"), status=503)
        self.check_now(h)
        self.assertEqual(h.run_js(BANNER), offered("0.1.6"))

        looks = h.run_js("""
            const faixa = document.getElementById("qv-atualizar");
            const estilo = getComputedStyle(faixa);
            return {
              quantas: document.querySelectorAll("#qv-atualizar").length,
              ultimaDoCorpo: document.body.lastElementChild === faixa,
              etiqueta: faixa.tagName,
              estilo: [estilo.position, estilo.zIndex, estilo.top, estilo.display, estilo.backgroundColor,
                       estilo.color, estilo.borderRadius, estilo.cursor, estilo.fontWeight, estilo.fontSize],
              botao: getComputedStyle(faixa.children[1]).backgroundColor,
            };""")
        self.assertEqual(looks, {
            "quantas": 1, "ultimaDoCorpo": True, "etiqueta": "DIV",
            "estilo": ["fixed", "2147483647", "14px", "flex", "rgb(15, 157, 88)", "rgb(255, 255, 255)",
                       "999px", "pointer", "600", "14px"],
            "botao": "rgba(255, 255, 255, 0.22)",
        })

        # Every check asks anew: a fresh ?v= each time, with the program's user agent.
        stamps = [request.query for request in self.checks(h)]
        self.assertTrue(all(stamp.startswith("v=") and stamp[2:].isdigit() for stamp in stamps), stamps)
        self.assertEqual(len(set(stamps)), len(stamps))
        self.assertTrue(all(f" {TOKEN} v{VERSION}" in request.user_agent for request in self.checks(h)))

    def test_a_click_downloads_the_installer_and_hands_it_to_the_opener(self):
        size = 150_000
        document = installer = None

        def prepare(service):
            nonlocal document, installer
            document = service.version_document("0.1.8")
            installer = "/baixar/" + document[ENTRY]["arquivo"]
            # A pause before the answer, so that the running state can be seen.
            service.set_download(installer, size, delay=1.5)
            service.set_version_document(document)

        h = self.session(prepare)
        self.wait_for(h, BANNER, offered("0.1.8"))
        h.run_js(RECORDER)

        h.click_element("#qv-atualizar")
        self.wait_for(h, BANNER, ["Baixando a versao 0.1.8\u2026"])
        self.wait_for(h, BANNER, ["Instalador aberto \u2014 e so confirmar"])

        [[path]] = h.wait_opened(1)
        saved = Path(path)
        self.assertEqual(saved.name, document[ENTRY]["arquivo"])
        self.assertEqual(saved.parent.name, "atualizacoes")
        self.assertTrue(saved.is_relative_to(h.home), path)
        self.assertEqual(saved.read_bytes(), installer_bytes(size))

        # One request, without the web view's user agent or the token; this system's
        # entry, although the user agent says "Macintosh".
        [download] = h.service.requests(path=installer)
        self.assertIsNone(download.user_agent)
        self.assertNotIn(TOKEN, json.dumps(download.headers))
        for other in OTHER_ENTRIES:
            self.assertEqual(h.service.requests(path="/baixar/" + document[other]["arquivo"]), [])
        self.assertEqual(h.run_js('return sessionStorage.getItem("qv:atualizando")'), "0.1.8")
        self.assertEqual(h.run_js("return [__registros, __rejeicoes]"), [[], []])

    def failed_download(self):
        """A session whose click on the banner has just failed to download (status 404)."""
        installer = None

        def prepare(service):
            nonlocal installer
            document = service.version_document("0.1.8")
            installer = "/baixar/" + document[ENTRY]["arquivo"]
            service.set_download(installer, 500_000, status=404)
            service.set_version_document(document)

        h = self.session(prepare)
        self.wait_for(h, BANNER, offered("0.1.8"))
        h.run_js(RECORDER)
        h.click_element("#qv-atualizar")
        self.wait_for(h, BANNER, ["Nao consegui baixar", "Abrir a pagina"])
        return h, installer

    def test_a_failed_download_is_reported_and_not_repeated_in_the_tab(self):
        h, installer = self.failed_download()
        [[prefix, error]] = h.run_js("return __registros")
        self.assertEqual(prefix, "[Quorvane] atualizacao:")
        self.assertTrue(error.startswith("nao consegui baixar: ") and "404" in error, error)
        self.assertEqual(h.opened(), [])

        # A later check offers the version again; in this tab a click does nothing.
        self.check_now(h)
        self.assertEqual(h.run_js(BANNER), offered("0.1.8"))
        after_click = h.run_js("""
            document.getElementById("qv-atualizar").click();
            const faixa = document.getElementById("qv-atualizar");
            return [...faixa.children].map(filho => filho.textContent);""")
        self.assertEqual(after_click, offered("0.1.8"))
        time.sleep(SETTLE)
        self.assertEqual(len(h.service.requests(path=installer)), 1)
        self.assertEqual(len(h.run_js("return __registros")), 1)

    def test_abrir_a_pagina_opens_the_downloads_page_in_a_window_of_its_own(self):
        # The service's own page in a new window: a pop-up of the program, with the
        # login, from which the installer can be saved.
        h, _ = self.failed_download()
        h.service.set_driver_page(names.SERVICE, "/baixar/", title="Baixar")
        h.click_element("#qv-atualizar")
        h.wait_report("carregou", href=DOWNLOADS_PAGE)
        deadline = time.monotonic() + 20
        while len(h.x("xdotool", "search", "--onlyvisible", "--name", "^Quorvane").split()) != 2:
            self.assertLess(time.monotonic(), deadline, "a second window")
            time.sleep(0.2)
        self.assertEqual(h.opened(), [])

    def test_broken_version_documents_change_nothing(self):
        h = self.session(lambda service: service.set_version_document("null"))
        self.wait_checks(h, 1)
        self.assertIsNone(h.run_js(BANNER))

        good = h.service.version_document("0.1.8")
        h.service.set_version_document(good)
        self.check_now(h)
        self.assertEqual(h.run_js(BANNER), offered("0.1.8"))
        h.run_js(RECORDER)

        other = h.service.version_document("0.1.9")
        broken = [
            "null",
            '{"versao": "0.1.9", ',
            "<html>fora do ar</html>",
            "[]",
            '"0.1.9"',
            # No entry for this system: the others are not offered in its place.
            {"versao": "0.1.9", "windows": other["windows"]},
            {"versao": "0.1.9", "mac": other["mac"], "windows": other["windows"]},
            {"mac": other["mac"], "windows": other["windows"], "linux": other["linux"]},
            {**other, "versao": ""},
        ]
        for document in broken:
            with self.subTest(document=document):
                h.service.set_version_document(document)
                self.check_now(h)
                self.assertEqual(h.run_js(BANNER), offered("0.1.8"))
        self.assertEqual(h.run_js("return [__registros, __rejeicoes]"), [[], []])

    def test_each_trigger_checks_once_even_when_injected_twice(self):
        h = self.session()
        self.wait_checks(h, 1)
        # A second copy of the watcher in the same document arms nothing more.
        h.run_js(f"(0, eval)({json.dumps(WATCHER.read_text())})")
        self.check_now(h)
        self.assertEqual(len(self.checks(h)), 2)

        # A new document arms its own watcher: one check after its load.
        self.reload(h)
        self.wait_checks(h, 3)
        self.assertEqual(len(self.checks(h)), 3)


if __name__ == "__main__":
    unittest.main()
