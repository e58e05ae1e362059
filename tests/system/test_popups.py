"""The panel's own pop-ups: a window.open or a target="_blank" link of the service's
page opens a window of the program that keeps the login, the rules and the scripts,
but holds no page command; it closes by the page, by the user or with the main window.
Runs inside tests/harness/in-namespace."""

import time
import unittest

from qvharness import Harness, names, xwindow, wait_for

PANEL = f"https://{names.SERVICE}/app/administrador/"
RECEIPT = f"https://{names.SERVICE}/recibo?venda=12"

PANEL_PAGE = f"""<!doctype html><html><body>
<a id="recibo-link" target="_blank" href="https://{names.SERVICE}/recibo?venda=13">recibo 13</a>
<button id="recibo" style="width:300px;height:80px"
  onclick="window.popup = window.open('{RECEIPT}', 'recibo', 'width=480,height=600')">recibo</button>
<script src="/__qv/driver.js"></script></body></html>"""

CALL_VERSION = "return await __QUORVANE__.invoke('versao_do_app', {})"


def windows(h):
    found = h.x("xdotool", "search", "--onlyvisible", "--name", "^Quorvane Administrador 0.1.7$")
    return found.split()


class PopupTest(unittest.TestCase):
    def session(self):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        h.service.set_response(names.SERVICE, "/app/administrador/", PANEL_PAGE,
                               content_type="text/html; charset=utf-8",
                               headers={"Set-Cookie": "sessao=c0ffee; Path=/; Secure; HttpOnly"})
        h.service.set_driver_page(names.SERVICE, "/recibo", title="Recibo")
        h.start_program()
        self.main = h.wait_report("carregou", href=PANEL)["pagina"]
        return h

    def test_a_pop_up_of_the_service_keeps_the_login_and_closes_by_the_page(self):
        h = self.session()
        h.click_element("#recibo")
        popup = h.wait_report("carregou", href=RECEIPT)["pagina"]
        self.assertEqual(len(wait_for(lambda: len(windows(h)) == 2 and windows(h), "a second window")), 2)
        # The same session: the login cookie goes with the pop-up's request.
        request = h.service.requests(host=names.SERVICE, path="/recibo")[-1]
        self.assertIn("sessao=c0ffee", request.headers.get("Cookie", ""))
        self.assertEqual(h.opened(), [])
        # The page scripts are there; the page commands are the main window's alone.
        self.assertEqual(h.run_js("return typeof __QUORVANE__", page=popup), "object")
        with self.assertRaises(Exception):
            h.run_js(CALL_VERSION, page=popup)
        self.assertEqual(h.run_js(CALL_VERSION, page=self.main), "0.1.7")
        # The page closes it.
        h.run_js("setTimeout(() => window.close(), 50)", page=popup)
        wait_for(lambda: len(windows(h)) == 1, "the pop-up closed")
        self.assertEqual(h.run_js("return location.href", page=self.main), PANEL)
        self.assertEqual(h.quit(), 0)

    def test_a_new_window_link_of_the_service_opens_a_pop_up_and_goes_with_the_main_window(self):
        h = self.session()
        h.click_element("#recibo-link")
        h.wait_report("carregou", href=f"https://{names.SERVICE}/recibo?venda=13")
        wait_for(lambda: len(windows(h)) == 2, "a second window")
        self.assertEqual(h.opened(), [])
        # The main window's close button ends the program, pop-up and all.
        main = min(int(w) for w in windows(h))
        xwindow.request_close(h.display, main)
        self.assertEqual(h.wait_exit(20), 0)

    def test_a_pop_up_prints_with_the_print_dialog(self):
        h = self.session()
        h.click_element("#recibo")
        popup = h.wait_report("carregou", href=RECEIPT)["pagina"]
        wait_for(lambda: len(windows(h)) == 2, "a second window")
        h.run_js("setTimeout(() => window.print(), 50)", page=popup)
        time.sleep(5)
        # The toolkit's own dialog, whose printers take a while to be listed here.
        h.wait_accessible(lambda n: n["role"] == "dialog", "the print dialog", timeout=90)
        cancel = h.wait_accessible(lambda n: n["role"] == "push button" and
                                   n["name"].replace("_", "").split()[:1] in (["Cancel"], ["Cancelar"]),
                                   "the dialog's cancel button")
        h.press(cancel["name"])
        wait_for(lambda: not [n for n in h.accessible() if n["role"] == "dialog"], "the dialog closed")
        self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
