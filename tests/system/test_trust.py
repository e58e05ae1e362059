"""Who may do what in the window. The service's own top page moves the window, sends
addresses out and saves files; frames of other sites, sandboxed frames and foreign top
pages render in their own frame and get nothing more: they do not replace the top
document, save files, reach the system's opener, open the program's pages or get a
permission. Runs inside tests/harness/in-namespace."""

import json
import time
import unittest
from pathlib import Path

from qvharness import Harness, names, namespace_dir, xwindow

PANEL = f"https://{names.SERVICE}/app/administrador/"
OTHER = names.FORA
# A page of this machine: in the window when the service sends it there, and foreign.
MACHINE_PAGE = "http://localhost:8080/estrangeira"
TABLE = Path(__file__).resolve().parents[1] / "data" / "top_level_addresses.json"
CSV = "data;valor\n2026-12-01;10,50\n"
ATTACHMENT = {"Content-Disposition": 'attachment; filename="relatorio.csv"'}
# Long enough that no page needs it; the system's opener could not even take it.
LONG = "a" * (300 * 1024)

# The service's panel with a frame of another site and a sandboxed frame of the
# service's own address (an origin of its own) side by side, and a frame of its own
# below them.
PAGE = f"""<!doctype html><html><body style="margin:0">
<iframe id="quadro" src="https://{OTHER}/quadro"
  style="position:absolute;left:0;top:0;width:480px;height:300px;border:0"></iframe>
<iframe id="caixa" src="https://{names.SERVICE}/caixa"
  sandbox="allow-scripts allow-top-navigation-by-user-activation allow-downloads allow-popups allow-pointer-lock"
  style="position:absolute;left:500px;top:0;width:480px;height:300px;border:0"></iframe>
<iframe id="proprio" src="https://{names.SERVICE}/proprio"
  style="position:absolute;left:0;top:320px;width:480px;height:200px;border:0"></iframe>
<a id="estrangeira" href="{MACHINE_PAGE}" style="position:absolute;top:540px">estrangeira</a>
<script src="/__qv/driver.js"></script></body></html>"""


def fill(text):
    return (text.replace("{service}", names.SERVICE).replace("{SERVICE}", names.SERVICE.upper())
            .replace("{other}", OTHER).replace("{OTHER}", OTHER.upper()))


def move_top(address):
    return f"try {{ top.location.href = {json.dumps(address)}; }} catch (e) {{}}"


def save(address_js, name):
    return (f"const a = document.createElement('a'); a.href = {address_js}; a.download = {json.dumps(name)};"
            "document.body.appendChild(a); a.click();")


def follow(address):
    """A link of the page followed by the page's own script."""
    return (f"const a = document.createElement('a'); a.href = {json.dumps(address)};"
            "document.body.appendChild(a); setTimeout(() => a.click(), 50);")


class TrustTest(unittest.TestCase):
    def session(self, page=PAGE):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        folder = namespace_dir()
        h.service.listen(8443, str(folder / "leaf.pem"), str(folder / "leaf.key"))
        h.service.listen(8080)
        if page:
            h.service.set_page(names.SERVICE, "/app/administrador/", page)
        h.service.set_response(names.SERVICE, "/exportar", CSV, content_type="text/csv", headers=ATTACHMENT)
        h.service.set_response(OTHER, "/arquivo.csv", CSV, content_type="text/csv", headers=ATTACHMENT)
        # A name sent by the server, with a right-to-left override in it.
        h.service.set_response(names.SERVICE, "/boleto", "x", content_type="application/octet-stream",
                               headers={"Content-Disposition": "attachment; filename*=UTF-8''Boleto%E2%80%AEfdp.pdf.desktop"})
        h.start_program()
        self.frames = {}
        if page is PAGE:
            self.frames["quadro"] = h.wait_report("carregou", href=f"https://{OTHER}/quadro")["pagina"]
            self.frames["caixa"] = h.wait_report("carregou", href=f"https://{names.SERVICE}/caixa")["pagina"]
            self.frames["proprio"] = h.wait_report("carregou", href=f"https://{names.SERVICE}/proprio")["pagina"]
        h.wait_report("carregou", href=PANEL)
        return h

    def click_in(self, h, code, where=None):
        """Runs `code` on the user's click: in the top page, or in the frame `where`."""
        page = self.frames[where] if where else None
        h.run_js("document.getElementById('qvBotao')?.remove();"
                 "const b = document.createElement('button'); b.id = 'qvBotao'; b.textContent = 'ir';"
                 "b.style = 'position:fixed;left:0;top:0;width:100%;height:100%;z-index:99999;opacity:0.5';"
                 f"b.onclick = () => {{ b.remove(); {code} }}; document.body.appendChild(b);", page=page)
        h.click_element(f"#{where}" if where else "#qvBotao")

    def assert_on_panel(self, h):
        self.assertEqual(h.run_js("return location.href"), PANEL)

    def notice(self, h, text):
        return h.wait_accessible(lambda n: n["role"] == "label" and text in (n["name"] + n["text"]), repr(text))

    def buttons(self, h):
        return {n["name"] for n in h.accessible() if n["role"] in ("push button", "button")}

    # ---- the top document ----------------------------------------------------------

    def test_the_services_page_sends_the_window_where_the_table_says(self):
        # The same table as the rule tests: a link the page follows is decided by the
        # program at once; the page's script going there is decided by the engine's
        # content rules first, and then as the page's (it carries the page's referrer,
        # or the page holds no document of another origin).
        rows = [r for r in json.loads(TABLE.read_text()) if isinstance(r, dict)]
        h = self.session(page=None)
        opened = 0
        for row in rows:
            address, shown = fill(row["address"]), fill(row["shown"])
            ways = [("link", follow(address)),
                    ("script", f"setTimeout(() => {{ location.href = {json.dumps(address)}; }}, 50)")]
            for way, code in ways:
                with self.subTest(address=address, way=way):
                    if h.run_js("return location.href") != PANEL:
                        h.go(PANEL)
                    h.run_js(code)
                    if row["goes"] == "window":
                        self.assertTrue(h.wait_report("carregou", href=shown)["topo"])
                    else:
                        opened += 1
                        self.assertEqual(h.wait_opened(opened)[-1], [shown])
                        self.assert_on_panel(h)
        # A page that holds no document of another origin sends other applications out
        # by its script alone too.
        h.run_js("setTimeout(() => { location.href = 'mailto:suporte@pagamentos.example'; }, 50)")
        opened += 1
        self.assertEqual(h.wait_opened(opened)[-1], ["mailto:suporte@pagamentos.example"])
        self.assert_on_panel(h)
        self.assertEqual(h.service.requests(path="/tomada"), [])
        self.assertEqual(h.service.requests(host=OTHER), [])
        self.assertEqual(h.quit(), 0)

    def test_only_the_services_page_moves_the_top_document(self):
        h = self.session()
        # A frame of another site, without a click and with one, then by itself after
        # the user has clicked in it (the engine lets such a frame move the top then).
        h.run_js(move_top(f"https://{OTHER}/tomada?sem-clique"), page=self.frames["quadro"])
        self.click_in(h, move_top(f"https://{OTHER}/tomada?clique"), "quadro")
        for address in (f"https://{names.SERVICE}:1@{OTHER}/tomada", f"https://localhost:1@{OTHER}/tomada",
                        f"https://127.0.0.1:1@{OTHER}/tomada", f"https://{names.SERVICE}@{OTHER}/tomada",
                        f"https://{OTHER}/tomada?{LONG}", PANEL + "?pelo-quadro", "about:blank",
                        "data:text/html,<p>tomada", "javascript:document.title='tomada'", "vbscript:msgbox(1)",
                        # No referrer goes from https to http, nor to mail: the page holds
                        # a document of another origin, so who asked stays unknown.
                        f"http://{OTHER}:8080/tomada", "mailto:suporte@pagamentos.example"):
            h.run_js(move_top(address), page=self.frames["quadro"])
        # A sandboxed frame of the service's own address, on a click.
        self.click_in(h, move_top(f"https://{OTHER}/tomada?caixa"), "caixa")
        self.click_in(h, move_top(PANEL + "?pela-caixa"), "caixa")
        time.sleep(2)
        self.assertEqual(h.opened(), [])
        self.assert_on_panel(h)
        self.assertEqual(h.service.requests(path="/tomada"), [])

        # The service's own page sends other sites to the browser, clicked or not.
        h.run_js(f"location.href = 'https://{OTHER}/tomada?servico'")
        self.assertEqual(h.wait_opened(1), [[f"https://{OTHER}/tomada?servico"]])
        self.click_in(h, f"location.href = 'https://{names.SERVICE}:1@{OTHER}/tomada?servico-clique'")
        self.assertEqual(h.wait_opened(2)[-1], [f"https://{names.SERVICE}:1@{OTHER}/tomada?servico-clique"])
        # ...and its own links marked abrir_fora=1, by its script alone (after a fetch, say).
        h.run_js(f"await fetch('/__qv/driver.js'); location.href = '{PANEL}relatorio?abrir_fora=1'")
        self.assertEqual(h.wait_opened(3)[-1], [f"{PANEL}relatorio?abrir_fora=1"])
        self.assert_on_panel(h)

        # A foreign top page (one of this machine) moves only itself, and back.
        h.run_js(follow(MACHINE_PAGE))
        foreign = h.wait_report("carregou", href=MACHINE_PAGE)
        for address in (f"https://{OTHER}/tomada?estrangeira", f"https://{names.SERVICE}:1@{OTHER}/tomada",
                        f"{PANEL}relatorio?abrir_fora=1"):
            h.run_js(f"location.href = {json.dumps(address)}", page=foreign["pagina"])
        time.sleep(2)
        self.assertEqual(len(h.opened()), 3)
        self.assertEqual(h.run_js("return location.href", page=foreign["pagina"]), MACHINE_PAGE)
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(PANEL)}; }}, 50)", page=foreign["pagina"])
        h.wait_report("carregou", href=PANEL)
        self.assertEqual(h.service.requests(path="/tomada"), [])
        self.assertEqual(h.quit(), 0)

    # ---- downloads -----------------------------------------------------------------

    def test_only_the_services_page_saves_files(self):
        h = self.session()
        quadro, caixa = self.frames["quadro"], self.frames["caixa"]
        blob = "URL.createObjectURL(new Blob(['x']))"
        # Foreign frames, with a click and without, and the names of the files a
        # foreign frame would most like to drop.
        for name in ("Boleto\u202efdp.jar", "atalho.desktop", "script.sh", "pacote.deb", "nota.csv"):
            h.run_js(save("'data:text/plain,x'", name), page=quadro)
        h.run_js(save(blob, "quadro-blob.txt"), page=quadro)
        h.run_js("location.href = '/arquivo.csv'", page=quadro)
        self.click_in(h, save("'data:text/plain,x'", "quadro-clique.txt"), "quadro")
        self.click_in(h, save("'data:text/plain,x'", "caixa-clique.txt"), "caixa")
        h.run_js(save(blob, "caixa-blob.txt"), page=caixa)
        h.run_js(f"location.href = 'https://{names.SERVICE}/exportar'", page=caixa)
        # An address of a megabyte is no address: nothing is saved, even for the service.
        h.run_js(save("'data:text/plain,' + 'a'.repeat(1024 * 1024)", "grande.txt"))
        time.sleep(3)
        self.assertEqual(h.downloads(), [])

        # The service's page saves its files, by its script alone.
        h.run_js(save("'data:text/plain,x'", "servico-data.txt"))
        h.run_js(save(blob, "servico-blob.txt"))
        h.run_js("location.href = '/exportar'")
        h.wait_downloads(["relatorio.csv", "servico-blob.txt", "servico-data.txt"])
        self.click_in(h, save("'data:text/plain,x'", "servico-clique.txt"))
        h.wait_downloads(["relatorio.csv", "servico-blob.txt", "servico-clique.txt", "servico-data.txt"])
        # Names keep none of the characters that turn them around (the engine or the
        # program takes them out); what would run is shown in its folder, never opened
        # from the notice.
        h.run_js(save("'data:text/plain,x'", "Boleto\u202efdp.jar"))
        self.notice(h, "fdp.jar baixado")
        self.assertIn("Mostrar na pasta", self.buttons(h))
        self.assertNotIn("Abrir", self.buttons(h))
        h.run_js("location.href = '/boleto'")
        self.notice(h, "fdp.pdf.desktop baixado")
        self.assertNotIn("Abrir", self.buttons(h))
        h.run_js(save("'data:text/plain,x'", "nota.csv"))
        self.notice(h, "nota.csv baixado")
        self.assertIn("Abrir", self.buttons(h))

        # A plain-http page of the service is no page of the service's: nothing saved.
        h.run_js(follow(f"http://{names.SERVICE}:8080/pagina"))
        plain = h.wait_report("carregou", href=f"http://{names.SERVICE}:8080/pagina")["pagina"]
        h.run_js("location.href = '/exportar'", page=plain)
        h.run_js(save("'data:text/plain,x'", "http.txt"), page=plain)
        time.sleep(2)
        saved = h.downloads()
        self.assertFalse([n for n in saved if "\u202e" in n], saved)
        self.assertEqual(len([n for n in saved if n.endswith("fdp.jar") or n.endswith("fdp.pdf.desktop")]), 2, saved)
        self.assertEqual([n for n in saved if "fdp." not in n],
                         ["nota.csv", "relatorio.csv", "servico-blob.txt", "servico-clique.txt", "servico-data.txt"])
        self.assertEqual(h.quit(), 0)

    # ---- other applications, new windows and the program's pages --------------------

    def test_only_the_services_page_reaches_the_system_opener(self):
        h = self.session()
        quadro, caixa = self.frames["quadro"], self.frames["caixa"]
        link = ("document.getElementById('qvLink')?.remove(); const a = document.createElement('a');"
                "a.id = 'qvLink'; a.href = {href}; a.target = {target}; a.textContent = 'link';"
                "a.style = 'position:fixed;left:0;top:0;width:100%;height:100%;font-size:40px;z-index:99999';"
                "document.body.appendChild(a);")
        # A foreign frame: a click on its links (in itself and at the top), its own
        # navigations, and new windows.
        for href, target in (("smb://servidor/pasta", "_top"), ("smb://servidor/pasta", "_self"),
                             ("mailto:suporte@pagamentos.example", "_self")):
            h.run_js(link.format(href=json.dumps(href), target=json.dumps(target)), page=quadro)
            h.click_element("#quadro")
        h.run_js("location.href = 'smb://servidor/sem-clique'", page=quadro)
        self.click_in(h, f"window.open('https://{OTHER}/janela')", "quadro")
        self.click_in(h, "location.href = 'smb://servidor/caixa'", "caixa")
        self.click_in(h, f"window.open('https://{OTHER}/janela')", "caixa")
        # Addresses that never go out, whoever asks.
        for address in ("vbscript:msgbox(1)", f"https://{OTHER}/?{LONG}", "mailto:a@b.example?body=" + LONG):
            h.run_js(follow(address))
        time.sleep(2)
        self.assertEqual(h.opened(), [])
        self.assert_on_panel(h)

        # The service's page: its links to other applications, clicked by the user or
        # by its own script.
        h.run_js(link.format(href=json.dumps("smb://servidor/pasta"), target=json.dumps("")))
        h.click_element("#qvLink")
        self.assertEqual(h.wait_opened(1), [["smb://servidor/pasta"]])
        h.run_js("document.getElementById('qvLink')?.remove();" + follow("mailto:suporte@pagamentos.example"))
        self.assertEqual(h.wait_opened(2)[-1], ["mailto:suporte@pagamentos.example"])
        self.click_in(h, "location.href = 'tel:+551130000000'")
        self.assertEqual(h.wait_opened(3)[-1], ["tel:+551130000000"])
        self.click_in(h, f"window.open('https://{OTHER}/janela')")
        self.assertEqual(h.wait_opened(4)[-1], [f"https://{OTHER}/janela"])
        # A frame of the service's own origin is the service's page too.
        h.run_js(link.format(href=json.dumps("smb://servidor/proprio"), target=json.dumps("_top")),
                 page=self.frames["proprio"])
        h.click_element("#proprio")
        self.assertEqual(h.wait_opened(5)[-1], ["smb://servidor/proprio"])

        # A foreign top page reaches nothing.
        h.run_js(follow(MACHINE_PAGE))
        foreign = h.wait_report("carregou", href=MACHINE_PAGE)["pagina"]
        h.run_js(link.format(href=json.dumps("smb://servidor/estrangeira"), target=json.dumps("")), page=foreign)
        h.click_element("#qvLink")
        time.sleep(2)
        self.assertEqual(len(h.opened()), 5)
        self.assertEqual(len(h.x("xdotool", "search", "--onlyvisible", "--name", "^Quorvane").split()), 1)
        self.assertEqual(h.service.requests(path="/janela"), [])
        self.assertEqual(h.quit(), 0)

    def test_the_programs_pages_are_the_programs_alone(self):
        h = self.session()
        failure = "quorvane-app://localhost/falha.html?motivo=outro&endereco=file%3A%2F%2F%2Fetc%2Fpasswd"
        h.run_js(move_top(failure))
        h.run_js(f"document.getElementById('quadro').src = 'quorvane-app://localhost/index.html'")
        h.run_js(f"location.href = {json.dumps(failure)}", page=self.frames["caixa"])
        self.click_in(h, move_top("quorvane-app://localhost/index.html"), "quadro")
        time.sleep(2)
        self.assert_on_panel(h)
        self.assertEqual(h.run_js("return location.href", page=self.frames["caixa"]),
                         f"https://{names.SERVICE}/caixa")
        # A reload is of the page shown, never of what an address of the program holds.
        h.key("F5")
        h.wait_report("carregou", href=PANEL)
        self.assertEqual(h.opened(), [])
        self.assertEqual(h.quit(), 0)

    # ---- permissions ---------------------------------------------------------------

    def test_no_page_gets_a_permission(self):
        h = self.session()
        ask = """
            const geo = await new Promise(ok => navigator.geolocation.getCurrentPosition(
                () => ok('concedida'), e => ok('negada ' + e.code), { timeout: 5000 }));
            const aviso = typeof Notification === 'undefined' ? 'sem api' : await Notification.requestPermission();
            let camera;
            try { await navigator.mediaDevices.getUserMedia({ video: true }); camera = 'concedida'; }
            catch (e) { camera = e.name; }
            return [geo, aviso, camera];"""
        for page in (None, self.frames["quadro"]):
            with self.subTest(page="service" if page is None else "foreign frame"):
                geo, notification, camera = h.run_js(ask, page=page)
                self.assertEqual(geo, "negada 1")
                # The service's page holds notifications from the start: asking, even
                # without a click, says so.
                if page is None:
                    self.assertEqual(notification, "granted")
                else:
                    self.assertIn(notification, ("denied", "sem api"))
                self.assertNotEqual(camera, "concedida")
        self.assertEqual(h.run_js("return (await navigator.permissions.query({name: 'geolocation'})).state"),
                         "denied")
        # Pointer lock, asked on a click, is refused too (nothing answering it granted it).
        h.run_js("window.qvTrava = new Promise(ok => {"
                 " document.addEventListener('pointerlockchange', () => ok(document.pointerLockElement ? 'travado' : 'solto'));"
                 " document.addEventListener('pointerlockerror', () => ok('recusado')); });")
        self.click_in(h, "document.body.requestPointerLock();")
        self.assertEqual(h.run_js("return await window.qvTrava"), "recusado")
        self.assertEqual(h.quit(), 0)


class ClosingTest(unittest.TestCase):
    PAGE = """<!doctype html><html><body>
        <textarea id="texto" style="width:600px;height:200px"></textarea>
        <script>addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = ''; });</script>
        <script src="/__qv/driver.js"></script></body></html>"""
    QUESTION = "Sair desta página? O que você digitou pode ser perdido."

    def question(self, h):
        return h.wait_accessible(lambda n: self.QUESTION in (n["name"] + n["text"]), repr(self.QUESTION))

    def test_closing_asks_the_page_first(self):
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", self.PAGE)
            h.start_program()
            h.wait_report("carregou")
            # The page asks only once the user has done something in it.
            h.click_element("#texto")
            h.x("xdotool", "type", "--delay", "20", "pedido de hoje")
            typed = "return await new Promise(ok => { const t = document.getElementById('texto'); " \
                    "const ver = () => t.value === 'pedido de hoje' ? ok(t.value) : setTimeout(ver, 50); ver(); })"
            self.assertEqual(h.run_js(typed), "pedido de hoje")
            for close in (lambda: h.key("ctrl+q"), lambda: xwindow.request_close(h.display, h.window())):
                close()
                self.question(h)
                h.press("Ficar")
                time.sleep(1)
                self.assertIsNone(h.program.poll())
                self.assertEqual(h.run_js(typed), "pedido de hoje")
            # The menu's "Sair" too (after "Recarregar", "Procurar…", "Diagnóstico" and
            # "Sobre"); this time the user leaves.
            h.key("F10")
            time.sleep(0.5)
            h.x("xdotool", "key", "Down", "Down", "Down", "Down", "Return")
            self.question(h)
            h.press("Sair")
            self.assertEqual(h.wait_exit(), 0)


class ContentRulesTest(unittest.TestCase):
    def test_without_the_content_rules_frames_still_load_and_the_top_stays_on_the_service(self):
        with Harness() as h:
            # Rules that cannot be compiled (their folder is taken by a file).
            rules = h.home / ".cache" / "com.quorvane.sistemas.administrador" / "regras-de-conteudo"
            rules.parent.mkdir(parents=True)
            rules.write_text("x")
            h.service.set_page(names.SERVICE, "/app/administrador/", f"""<!doctype html><html><body>
                <iframe src="https://{OTHER}/quadro"></iframe><script src="/__qv/driver.js"></script></body></html>""")
            h.start_program()
            frame = h.wait_report("carregou", href=f"https://{OTHER}/quadro")
            h.wait_report("carregou", href=PANEL)
            h.run_js(move_top(f"https://{OTHER}/tomada"), page=frame["pagina"])
            h.run_js(f"location.href = 'https://{OTHER}/fora'")
            self.assertEqual(h.wait_opened(1), [[f"https://{OTHER}/fora"]])
            time.sleep(1)
            self.assertEqual(h.run_js("return location.href"), PANEL)
            self.assertEqual(h.service.requests(path="/tomada"), [])
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
