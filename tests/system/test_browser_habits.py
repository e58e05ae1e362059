"""What a person who works in a browser all day expects of the window: find in page,
back and forward, a window that remembers its size and zoom, a context menu that fits
the program, Portuguese spelling, notifications from the service. Runs inside
tests/harness/in-namespace."""

import configparser
import stat
import subprocess
import tempfile
import time
import unittest

from qvharness import Harness, names, GREEDY_PAGE_SCRIPT, wait_for
from qvharness.notifications import NotificationServer

PANEL = f"https://{names.SERVICE}/app/administrador/"
CLIENTS = f"https://{names.SERVICE}/app/administrador/clientes"

TEXT_PAGE = """<!doctype html><html><body>
<p>Recibo de venda numero 12</p><p>Segundo recibo, do caixa 3</p>
<a id="link" href="/app/administrador/clientes" style="font-size:40px">clientes</a>
<img id="imagem" width="120" height="80" src="data:image/gif;base64,R0lGODlhAQABAIAAAAUEBAAAACwAAAAAAQABAAACAkQBADs=">
<textarea id="texto" rows="4" cols="40"></textarea>
<div id="nota" contenteditable="true" style="width:400px;min-height:60px;border:1px solid #888;font-size:20px"></div>
<script src="/__qv/driver.js"></script></body></html>"""


class BrowserHabitsTest(unittest.TestCase):
    def session(self, page=TEXT_PAGE):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        h.service.set_page(names.SERVICE, "/app/administrador/", page)
        h.service.set_driver_page(names.SERVICE, "/app/administrador/clientes", title="Clientes")
        h.start_program()
        h.wait_report("carregou", href=PANEL)
        return h

    def labels(self, h):
        return [node["name"] or node["text"] for node in h.accessible() if node["role"] == "label"]

    def wait_label(self, h, text):
        return h.wait_accessible(lambda n: n["role"] == "label" and (n["name"] == text or n["text"] == text),
                                 repr(text))

    def test_find_in_page_counts_moves_and_gives_the_focus_back(self):
        h = self.session()
        h.run_js(GREEDY_PAGE_SCRIPT)
        h.key("ctrl+f")
        h.x("xdotool", "type", "--delay", "50", "recibo")
        self.wait_label(h, "1 de 2")
        cases = [("Return", "2 de 2"), ("shift+Return", "1 de 2"), ("F3", "2 de 2"), ("F3", "1 de 2"),
                 ("shift+F3", "2 de 2"), ("ctrl+g", "1 de 2"), ("ctrl+shift+g", "2 de 2")]
        for key, position in cases:
            with self.subTest(key):
                h.x("xdotool", "key", "--clearmodifiers", key)
                self.wait_label(h, position)
        h.x("xdotool", "key", "ctrl+a", "BackSpace")
        h.x("xdotool", "type", "--delay", "50", "boleto")
        self.wait_label(h, "Nenhum resultado")
        # Esc closes the bar, and the keys go to the page again.
        h.x("xdotool", "key", "Escape")
        wait_for(lambda: not any(n["role"] == "label" and "Nenhum resultado" in (n["name"], n["text"])
                                 for n in h.accessible()), "the bar closed")
        before = h.run_js("return teclas")
        h.x("xdotool", "key", "a")
        wait_for(lambda: h.run_js("return teclas") == before + 1, "a key reaching the page")
        # The menu opens it too.
        h.key("F10")
        time.sleep(0.5)
        h.x("xdotool", "key", "Down", "Return")
        h.x("xdotool", "type", "--delay", "50", "caixa")
        self.wait_label(h, "1 de 1")
        self.assertEqual(h.quit(), 0)

    def test_back_and_forward_by_keys_and_mouse_buttons(self):
        h = self.session()
        h.go(CLIENTS)
        h.run_js(GREEDY_PAGE_SCRIPT)
        h.key("alt+Left")
        h.wait_report("carregou", href=PANEL)
        h.key("alt+Right")
        h.wait_report("carregou", href=CLIENTS)
        h.click(300, 300, button=8)
        h.wait_report("carregou", href=PANEL)
        h.click(300, 300, button=9)
        h.wait_report("carregou", href=CLIENTS)
        # At the end of the history there is nowhere to go.
        h.key("alt+Right")
        time.sleep(1)
        self.assertEqual(h.run_js("return location.href"), CLIENTS)
        self.assertEqual(h.quit(), 0)

    def test_the_context_menu_holds_what_fits_the_program(self):
        h = self.session()
        forbidden = ("Abrir", "Open", "Download", "Baixar", "Inspect", "Inspecionar", "Salvar", "Save")

        def menu_after(selector):
            h.click_element(selector, button=3)
            items = wait_for(lambda: [n["name"] for n in h.accessible() if n["role"] == "menu item"],
                             f"a context menu on {selector}")
            h.x("xdotool", "key", "Escape")
            wait_for(lambda: not [n for n in h.accessible() if n["role"] == "menu item"], "the menu closed")
            return items

        cases = [
            ("#link", ["Copiar endereço do link"]),
            ("#imagem", ["Copiar imagem"]),
            ("p", ["Recarregar"]),
            ("#texto", ["Colar", "Selecionar tudo"]),
        ]
        for selector, wanted in cases:
            with self.subTest(selector):
                items = menu_after(selector)
                for entry in wanted:
                    self.assertIn(entry, items)
                self.assertFalse([i for i in items if i.startswith(forbidden)], items)
        # The link's address reaches the clipboard.
        h.click_element("#link", button=3)
        wait_for(lambda: [n for n in h.accessible() if n["role"] == "menu item"], "the menu")
        h.press("Copiar endereço do link")

        def clipboard():
            # Until the copy has happened the clipboard may hold no text at all.
            try:
                return h.x("xclip", "-o", "-selection", "clipboard")
            except RuntimeError:
                return ""

        wait_for(lambda: clipboard() == CLIENTS, "the address copied")
        self.assertEqual(h.quit(), 0)

    def misspelt_word_menu(self, h):
        """The context menu's entries on a misspelt word written in an editable part of
        the page, clicked with the menu button where the word is."""
        h.click_element("#nota")
        # Written as typing does (the engine checks what is edited), all at once.
        h.run_js("document.getElementById('nota').focus();"
                 "document.execCommand('insertText', false, 'muito obrigdo pela visita ');")
        x, y = h.run_js("""const texto = document.getElementById('nota').firstChild;
                           const inicio = texto.data.indexOf('obrigdo'); const r = new Range();
                           r.setStart(texto, inicio); r.setEnd(texto, inicio + 7);
                           const caixa = r.getBoundingClientRect();
                           return [caixa.left + caixa.width / 2, caixa.top + caixa.height / 2];""")
        h.click(x, y, button=3)
        items = wait_for(lambda: [n["name"] for n in h.accessible() if n["role"] == "menu item"], "a context menu")
        h.x("xdotool", "key", "Escape")
        wait_for(lambda: not [n for n in h.accessible() if n["role"] == "menu item"], "the menu closed")
        return items

    def test_a_misspelt_portuguese_word_gets_a_suggestion(self):
        h = self.session()

        def spelling_loaded():
            with open(f"/proc/{h.program.pid}/maps") as maps:
                return any("libhunspell" in line for line in maps)

        # The dictionary (tens of MiB) is loaded once a text field is in use, not before.
        self.assertFalse(spelling_loaded())
        items = self.misspelt_word_menu(h)
        self.assertTrue(spelling_loaded())
        self.assertIn("obrigado", items)
        self.assertIn("Adicionar ao dicionário", items)
        self.assertEqual(h.quit(), 0)

    def test_without_the_dictionary_nothing_is_checked_and_nothing_complains(self):
        # The test's own mount namespace: the system's dictionaries, gone for a moment.
        empty = tempfile.mkdtemp(prefix="sem-dicionarios-")
        subprocess.run(["mount", "--bind", empty, "/usr/share/hunspell"], check=True)
        self.addCleanup(subprocess.run, ["umount", "/usr/share/hunspell"], check=True)
        h = self.session()
        items = self.misspelt_word_menu(h)
        self.assertNotIn("obrigado", items)
        self.assertNotIn("Adicionar ao dicionário", items)
        self.assertIn("Colar", items)
        self.assertEqual(h.quit(), 0)
        self.assertNotIn("dicion", h.stderr().lower())
        self.assertNotIn("enchant", h.stderr().lower())
        self.assertNotIn("pt_br", h.stderr().lower())

    def test_notifications_for_the_service_page_alone(self):
        page = TEXT_PAGE.replace(
            "<script", f'<iframe id="quadro" width="400" height="200" src="https://{names.FORA}/quadro"></iframe><script')
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        h.service.set_page(names.SERVICE, "/app/administrador/", page)
        h.service.set_driver_page(names.FORA, "/quadro")
        h.start_program()
        frame = h.wait_report("carregou", href=f"https://{names.FORA}/quadro")["pagina"]
        h.wait_report("carregou", href=PANEL)
        # The engine lets a page ask only on the user's click.
        ask = ("window.resposta = null; const b = document.createElement('button'); b.id = 'pedir';"
               "b.style = 'position:fixed;left:0;top:0;width:100vw;height:100vh';"
               "b.onclick = async () => { window.resposta = await Notification.requestPermission(); };"
               "document.body.appendChild(b);")
        state = "return (await navigator.permissions.query({name: 'notifications'})).state"
        h.run_js(ask)
        h.click(600, 600)
        self.assertEqual(wait_for(lambda: h.run_js("return window.resposta"), "an answer"), "granted")
        h.run_js("document.getElementById('pedir').remove()")
        self.assertEqual(h.run_js("return Notification.permission"), "granted")
        self.assertEqual(h.run_js(state), "granted")
        h.run_js(ask, page=frame)
        h.click_element("#quadro")
        self.assertEqual(wait_for(lambda: h.run_js("return window.resposta", page=frame), "an answer"), "denied")
        self.assertNotEqual(h.run_js("return Notification.permission", page=frame), "granted")
        # Nothing else for the service either.
        where = "return await new Promise(r => navigator.geolocation.getCurrentPosition(() => r('ok'), e => r(e.code)))"
        self.assertEqual(h.run_js(where), 1)  # PERMISSION_DENIED
        self.assertEqual(h.quit(), 0)


    def test_a_click_on_a_notification_brings_the_window_forward(self):
        with Harness() as h:
            h.start_window_manager()
            server = NotificationServer(h.env["DBUS_SESSION_BUS_ADDRESS"])
            self.addCleanup(server.close)
            h.service.set_page(names.SERVICE, "/app/administrador/", TEXT_PAGE)
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            window = h.window()
            h.run_js("window.clicou = false; const n = new Notification('Venda 15 paga', {body: 'R$ 40,00'});"
                     "n.onclick = () => { window.clicou = true; };")
            [(number, summary, body, _)] = wait_for(server.notifications, "the notification")
            self.assertEqual((summary, body), ("Venda 15 paga", "R$ 40,00"))
            h.x("xdotool", "windowminimize", "--sync", str(window))
            server.click(number)
            wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in h.x("xprop", "-id", str(window), "_NET_WM_STATE"),
                     "the window shown again")
            self.assertTrue(wait_for(lambda: h.run_js("return window.clicou"), "the page told of the click"))
            self.assertEqual(h.quit(), 0)


class WindowStateTest(unittest.TestCase):
    def state_file(self, h):
        return h.home / ".local" / "state" / "com.quorvane.sistemas.administrador" / "janela.ini"

    def inner_size(self, h):
        return h.run_js("return [innerWidth, innerHeight]")

    def test_size_and_zoom_come_back_after_a_restart(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            self.assertEqual(self.inner_size(h), [1280, 800])
            window = h.window()
            h.x("xdotool", "windowsize", "--sync", str(window), "1100", "760")
            size = wait_for(lambda: (lambda s: s if s != [1280, 800] else None)(self.inner_size(h)), "a new size")
            h.key("ctrl+plus")
            h.key("ctrl+plus")
            wait_for(lambda: self.inner_size(h)[0] == round(size[0] / 1.25), "the zoom")
            self.assertEqual(h.quit(), 0)
            # Owner-only, as the user's other state.
            state = self.state_file(h)
            self.assertEqual(stat.S_IMODE(state.stat().st_mode), 0o600)
            self.assertEqual(stat.S_IMODE(state.parent.stat().st_mode), 0o700)
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            self.assertEqual(self.inner_size(h), [round(size[0] / 1.25), round(size[1] / 1.25)])
            h.key("ctrl+0")
            wait_for(lambda: self.inner_size(h) == size, "the zoom back at 100 %")
            self.assertEqual(h.quit(), 0)

    def test_a_broken_or_outsized_state_opens_with_the_defaults_or_fitted(self):
        cases = [
            ("empty", "", [1280, 800]),
            ("nonsense", "\x00\xff garbage [[[\n", [1280, 800]),
            ("truncated", "[main]\nlargura=1100\nalt", [1280, 800]),
            ("wrong types", "[main]\nlargura=muito\naltura=-3\nmaximizada=talvez\nzoom=NaN\n", [1280, 800]),
            ("larger than the screen", "[main]\nlargura=5000\naltura=4000\nzoom=1\n", None),
            ("below the minimum", "[main]\nlargura=200\naltura=100\n", [960, 640]),
        ]
        with Harness() as h:
            for what, text, expected in cases:
                with self.subTest(what):
                    state = self.state_file(h)
                    state.parent.mkdir(parents=True, exist_ok=True)
                    state.write_bytes(text.encode("latin-1"))
                    h.start_program()
                    h.wait_report("carregou", href=PANEL)
                    width, height = self.inner_size(h)
                    if expected:
                        self.assertEqual([width, height], expected)
                    else:
                        # Within the 1600 x 1000 screen, and larger than the default.
                        self.assertLessEqual(width, 1600)
                        self.assertLessEqual(height, 1000)
                        self.assertGreater(width, 1280)
                    self.assertEqual(h.quit(), 0)
                    # What the run leaves is whole again.
                    kept = configparser.ConfigParser()
                    kept.read(state)
                    self.assertEqual([int(kept["main"]["largura"]), int(kept["main"]["altura"])], [width, height])

    def test_a_maximized_window_opens_maximized(self):
        with Harness() as h:
            h.start_window_manager()
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            h.x("wmctrl", "-i", "-r", str(h.window()), "-b", "add,maximized_vert,maximized_horz")
            wait_for(lambda: self.inner_size(h)[0] > 1500, "the window maximized")
            self.assertEqual(h.quit(), 0)
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            wait_for(lambda: self.inner_size(h)[0] > 1500, "the window maximized again")
            self.assertIn("_NET_WM_STATE_MAXIMIZED_HORZ", h.x("xprop", "-id", str(h.window()), "_NET_WM_STATE"))
            # Unmaximized, it goes back to the size it had before.
            h.x("wmctrl", "-i", "-r", str(h.window()), "-b", "remove,maximized_vert,maximized_horz")
            wait_for(lambda: self.inner_size(h) == [1280, 800], "the window's own size")
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
