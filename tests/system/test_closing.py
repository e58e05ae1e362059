"""Only the user closes the main window: a page's window.close(), or a frame of another
site calling top.close(), leaves it open with what was typed in it, while a pop-up's
page still closes its pop-up. Runs inside tests/harness/in-namespace."""

import subprocess
import unittest

from qvharness import Harness, names, wait_for, xwindow

PANEL = f"https://{names.SERVICE}/app/administrador/"
FRAME = f"https://{names.FORA}/quadro"
RECEIPT = f"https://{names.SERVICE}/recibo"
TYPED = "pedido de hoje"

# The panel with a frame of another site, a text field and a pop-up to open.
PAGE = f"""<!doctype html><html><body style="margin:0">
<iframe id="quadro" src="{FRAME}"
  style="position:absolute;left:0;top:0;width:480px;height:300px;border:0"></iframe>
<textarea id="texto" style="position:absolute;left:0;top:320px;width:300px;height:60px"></textarea>
<button id="recibo" style="position:absolute;left:0;top:400px;width:300px;height:60px"
  onclick="window.open('{RECEIPT}', 'recibo', 'width=480,height=600')">recibo</button>
<script src="/__qv/driver.js"></script></body></html>"""

LEAVE = "Sair desta página?"
# Unsaved work: the page asks before it is left.
ASKS_BEFORE_LEAVING = ("addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = ''; });"
                       "return true")


def windows(h):
    return h.x("xdotool", "search", "--onlyvisible", "--name", "^Quorvane Administrador").split()


class ClosingTest(unittest.TestCase):
    def session(self):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        h.service.set_page(names.SERVICE, "/app/administrador/", PAGE)
        h.service.set_driver_page(names.SERVICE, "/recibo", title="Recibo")
        h.start_program()
        self.frame = h.wait_report("carregou", href=FRAME)["pagina"]
        self.main = h.wait_report("carregou", href=PANEL)["pagina"]
        return h

    def type_text(self, h):
        h.click_element("#texto")
        h.x("xdotool", "type", "--delay", "20", TYPED)
        self.assertEqual(self.typed(h), TYPED)

    def typed(self, h):
        return h.run_js("return await new Promise(ok => { const t = document.getElementById('texto');"
                        f"const ver = () => t.value === {TYPED!r} ? ok(t.value) : setTimeout(ver, 50); ver(); }})",
                        page=self.main)

    def assert_still_open(self, h):
        # The engine hands a page's close over at once; the window would be gone well
        # within this.
        with self.assertRaises(subprocess.TimeoutExpired):
            h.program.wait(3)
        self.assertEqual(self.typed(h), TYPED)
        self.assertEqual(h.run_js("return location.href", page=self.main), PANEL)

    def click_in_frame(self, h, code):
        """Runs `code` in the frame of another site, on the user's click there."""
        h.run_js("const b = document.createElement('button'); b.textContent = 'fechar';"
                 "b.style = 'position:fixed;left:0;top:0;width:100%;height:100%';"
                 f"b.onclick = () => {{ b.remove(); {code} }}; document.body.appendChild(b);", page=self.frame)
        h.click_element("#quadro")

    def test_pages_cannot_close_the_main_window_but_close_their_pop_up(self):
        h = self.session()
        self.type_text(h)
        closers = [
            ("the page's own script", lambda: h.run_js("setTimeout(() => window.close(), 50)", page=self.main)),
            ("the page's script on a click", lambda: (
                h.run_js("document.getElementById('texto').onclick = () => window.close()", page=self.main),
                h.click_element("#texto"))),
            ("a frame of another site on a click", lambda: self.click_in_frame(h, "top.close();")),
            ("a frame of another site's own script",
             lambda: h.run_js("setTimeout(() => top.close(), 50)", page=self.frame)),
        ]
        for what, close in closers:
            with self.subTest(what):
                close()
                self.assert_still_open(h)
        # A pop-up's page still closes its own window, and only that one.
        h.click_element("#recibo")
        popup = h.wait_report("carregou", href=RECEIPT)["pagina"]
        wait_for(lambda: len(windows(h)) == 2, "the pop-up's window")
        h.run_js("setTimeout(() => window.close(), 50)", page=popup)
        wait_for(lambda: len(windows(h)) == 1, "the pop-up closed")
        self.assert_still_open(h)
        # The user still closes the window.
        self.assertEqual(h.close_window(), 0)

    def answer_question(self, h, button):
        h.wait_accessible(lambda n: LEAVE in (n["name"] + n["text"]), repr(LEAVE))
        h.press(button)
        wait_for(lambda: not [n for n in h.accessible() if LEAVE in (n["name"] + n["text"])], "the question gone")

    def test_a_page_asking_before_it_is_left_still_cannot_close_the_main_window(self):
        h = self.session()
        self.assertTrue(h.run_js(ASKS_BEFORE_LEAVING, page=self.main))
        self.type_text(h)
        # The user starts to close and stays: that attempt is over.
        h.key("ctrl+q")
        self.answer_question(h, "Ficar")
        self.assert_still_open(h)
        # The page's own close, and a frame's, ask the user nothing (the user did not
        # ask to close), and the window stays.
        h.run_js("setTimeout(() => window.close(), 50)", page=self.main)
        self.click_in_frame(h, "top.close();")
        self.assert_still_open(h)
        self.assertFalse([n for n in h.accessible() if LEAVE in (n["name"] + n["text"])])
        # The user closes it.
        xwindow.request_close(h.display, h.window())
        self.answer_question(h, "Sair")
        self.assertEqual(h.wait_exit(20), 0)


if __name__ == "__main__":
    unittest.main()
