"""Usable without a mouse and without sight: Tab goes from the page's last control to
the window's own parts that are showing and back to the page's first, Shift+Tab the
other way, F6 a region at a time; every native part has a Portuguese name and a role,
a notice is an alert named by its text, the questions and the About
window are dialogs; the page's own tree hangs under the window where the toolkit can
link it. Runs inside tests/harness/in-namespace."""

import subprocess
import time
import unittest

from qvharness import Harness, names, wait_for

PANEL = f"https://{names.SERVICE}/app/administrador/"
PLAIN = f"http://{names.SERVICE}:8080/formulario"
FORM = """<!doctype html><html lang="pt-BR"><body><h1>Cadastro</h1>
<input id="nome" aria-label="Nome"> <input id="cidade" aria-label="Cidade"> <button id="salvar">Salvar</button>
<script src="/__qv/driver.js"></script></body></html>"""
HTTP_NOTICE = "Esta página não usa conexão segura (http)"


def gtk_version():
    found = subprocess.run(["pkg-config", "--modversion", "gtk4"], capture_output=True, text=True)
    return tuple(int(p) for p in found.stdout.strip().split(".")[:2]) if found.returncode == 0 else (0, 0)


class KeyboardTest(unittest.TestCase):
    def session(self):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        h.service.listen(8080)
        h.service.set_page(names.SERVICE, "/app/administrador/", FORM)
        h.service.set_page(names.SERVICE, "/formulario", FORM)
        h.start_program()
        h.wait_report("carregou", href=PANEL)
        return h

    def where(self, h):
        """Where the keyboard is: ("page", the focused element's id) or ("native", name)."""
        native = h.focused()
        if native and native["role"] not in ("filler", "frame"):
            return ("native", native["name"])
        return ("page", h.run_js("return document.hasFocus() ? document.activeElement.id : ''"))

    def press(self, h, key, expected):
        h.key(key)
        self.wait_where(h, expected, key)

    def wait_where(self, h, expected, why):
        deadline = time.monotonic() + 20
        while (now := self.where(h)) != expected:
            if time.monotonic() > deadline:
                self.fail(f"{why}: the keyboard is at {now}, not {expected}")
            time.sleep(0.2)

    def test_tab_and_f6_go_round_the_page_and_the_windows_parts(self):
        h = self.session()
        # Without anything native showing, Tab wraps round the page, both ways.
        for key, expected in (("Tab", "nome"), ("Tab", "cidade"), ("Tab", "salvar"), ("Tab", "nome"),
                              ("shift+Tab", "salvar"), ("shift+Tab", "cidade")):
            self.press(h, key, ("page", expected))

        # A plain-http page shows a notice with its button; the find bar opens too.
        h.run_js(f"const a = document.createElement('a'); a.href = '{PLAIN}'; document.body.append(a); a.click();")
        page = h.wait_report("carregou", href=PLAIN)["pagina"]
        h.wait_accessible(lambda n: n["role"] == "alert" and n["name"] == HTTP_NOTICE, "the http notice")
        self.press(h, "Tab", ("page", "nome"))
        h.key("ctrl+f")
        wait_for(lambda: self.where(h) == ("native", "Procurar na página"), "the find bar's field")
        h.key("Escape")
        wait_for(lambda: self.where(h)[0] == "page", "the page again")
        # Away from the panel the page ends with its "Voltar" button.
        for expected in ("cidade", "salvar", "qvVoltar"):
            self.press(h, "Tab", ("page", expected))
        # From the page's last control on to the notice, then round to the page's first.
        self.press(h, "Tab", ("native", "Fechar"))
        self.press(h, "Tab", ("page", "nome"))
        self.press(h, "shift+Tab", ("native", "Fechar"))
        self.press(h, "shift+Tab", ("page", "qvVoltar"))
        self.press(h, "shift+Tab", ("page", "salvar"))

        # F6 a region at a time: the notice, the find bar, and back to the page where it was.
        self.press(h, "shift+Tab", ("page", "cidade"))
        h.key("ctrl+f")
        wait_for(lambda: self.where(h) == ("native", "Procurar na página"), "the find bar's field")
        for key, expected in (("F6", ("page", "cidade")), ("F6", ("native", "Fechar")),
                              ("F6", ("native", "Procurar na página")), ("shift+F6", ("native", "Fechar")),
                              ("shift+F6", ("page", "cidade"))):
            self.press(h, key, expected)
        # Through the find bar with Tab, then on to the page's first control.
        self.press(h, "shift+F6", ("native", "Procurar na página"))
        for expected in ("Anterior", "Próximo", "Fechar"):
            self.press(h, "Tab", ("native", expected))
        self.press(h, "Tab", ("page", "nome"))
        self.assertEqual(h.run_js("return location.href", page=page), PLAIN)
        self.assertEqual(h.quit(), 0)

    def test_every_native_part_is_named_and_a_notice_is_an_alert(self):
        h = self.session()
        h.key("ctrl+f")
        h.wait_accessible(lambda n: n["name"] == "Procurar na página", "the find bar")
        buttons = [n for n in h.accessible() if n["role"] in ("push button", "toggle button", "entry", "text")]
        unnamed = [n for n in buttons if not n["name"] or n["name"].startswith("Gtk")]
        self.assertEqual(unnamed, [])
        self.assertTrue({"Menu", "Anterior", "Próximo", "Fechar", "Procurar na página"}
                        <= {n["name"] for n in buttons}, buttons)
        # The count of matches describes the field it belongs to.
        h.x("xdotool", "type", "--delay", "20", "Salvar")
        wait_for(lambda: any(n["name"] == "Procurar na página" and "1 de 1" in n["description"]
                             for n in h.accessible()), "the count as the field's description")
        h.key("Escape")

        # A notice is an alert named by its text, there only while it shows.
        self.assertFalse([n for n in h.accessible() if n["role"] == "alert"])
        h.run_js(f"const a = document.createElement('a'); a.href = '{PLAIN}'; document.body.append(a); a.click();")
        h.wait_accessible(lambda n: n["role"] == "alert" and n["name"] == HTTP_NOTICE, "the http notice")
        h.run_js(f"location.href = '{PANEL}'", page=h.wait_report("carregou", href=PLAIN)["pagina"])
        wait_for(lambda: not [n for n in h.accessible() if n["role"] == "alert"], "the notice gone on https")
        self.assertEqual(h.quit(), 0)

    def test_the_questions_and_about_are_dialogs(self):
        h = self.session()
        h.run_js("addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = ''; }); return true")
        h.key("Tab")
        h.x("xdotool", "type", "--delay", "20", "Ana")
        wait_for(lambda: h.run_js("return document.getElementById('nome').value") == "Ana", "the typed text")
        h.key("ctrl+q")
        question = h.wait_accessible(lambda n: n["role"] == "dialog", "the leave-page question")
        self.assertEqual(question["description"], "Sair desta página? O que você digitou pode ser perdido.")
        self.assertEqual(self.where(h), ("native", "Ficar"))
        h.x("xdotool", "key", "Escape")
        wait_for(lambda: not [n for n in h.accessible() if n["role"] == "dialog"], "the question gone")
        # The desktop gives the window its focus back (there is no window manager here).
        h.x("xdotool", "windowfocus", "--sync", str(h.window()))
        self.wait_where(h, ("page", "nome"), "the question closed")
        # The menu (F10): named, and closed with Esc it gives the page its focus back.
        h.key("F10")
        h.wait_accessible(lambda n: n["role"] == "menu" and n["name"] == "Menu", "the menu")
        h.x("xdotool", "key", "Escape")
        self.wait_where(h, ("page", "nome"), "the menu closed")
        # "Sobre" with the keyboard alone (after "Recarregar", "Procurar…" and "Diagnóstico").
        h.key("F10")
        time.sleep(0.5)
        h.x("xdotool", "key", "Down", "Down", "Down", "Return")
        about = h.wait_accessible(lambda n: n["role"] == "dialog", "the About window")
        self.assertIn("Quorvane Administrador", about["description"])
        self.assertIn("Leitores de tela", about["description"])
        h.x("xdotool", "key", "Escape")
        wait_for(lambda: not [n for n in h.accessible() if n["role"] == "dialog"], "the About window gone")

    def test_the_page_tree_hangs_under_the_window_where_the_toolkit_links_it(self):
        if gtk_version() < (4, 10):
            self.skipTest(f"GTK {'.'.join(map(str, gtk_version()))} cannot link the page's accessibility tree "
                          "under the window (GTK 4.10 and later can)")
        h = self.session()
        wait_for(lambda: any(n["role"] == "heading" and n["name"] == "Cadastro" for n in h.accessible()),
                 "the page's heading under the window")
        self.assertTrue(any(n["role"] == "push button" and n["name"] == "Salvar" for n in h.accessible()))
        self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
