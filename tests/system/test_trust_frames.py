"""A frame of another site gets nothing from the user's click in it, and plain http gets
nothing at all. Runs inside tests/harness/in-namespace.

What each test guards:
- test_a_click_in_a_foreign_frame_lends_it_nothing: a frame of another site that the
  user clicked in, and that then moves the focus to the top (top.focus()) and hides
  where its requests come from (rel=noreferrer), still cannot send an address to the
  system's opener (another site, smb:), save a file, replace the panel with a plain-http
  page (even seconds later, with no click of its own) or with another page of the
  service. The same step taken by the service's own page does work.
- test_no_page_ends_the_program: neither a frame (top.close() on a click in it) nor
  the service's own page (window.close(), with a click and without) closes the main
  window; only the user does.
- test_a_plain_http_page_is_shown_and_marked_as_such: the service's page still goes to
  a plain-http page of the service, which the window marks while it is shown.
- test_an_http_address_is_never_saved: a download from an http address, asked for
  directly or reached by a redirect from https, is refused with a notice, while https
  downloads are saved.
- test_the_services_page_keeps_what_it_may_do: the service's own top page, beside a
  frame of another site, still sends abrir_fora=1 links out by its script alone and
  saves https attachments.
- test_the_services_page_has_notifications_without_a_click: the service's own top page,
  beside a frame of another site, finds notifications granted and has
  Notification.requestPermission() answer "granted" with no click.
"""

import json
import time
import unittest

from qvharness import Harness, names
from test_trust import PAGE, PANEL, follow

OTHER = names.FORA
HTTP = f"http://{names.SERVICE}:8080"
INSECURE = "Esta página não usa conexão segura (http)"
REFUSED = "Download recusado: endereço sem https"
CSV = "data;valor\n2026-12-01;10,50\n"


def attachment(name):
    return {"Content-Disposition": f'attachment; filename="{name}"'}


def follow_to_top(address):
    """Focus on the top, then a link to the top that tells nothing of where it was."""
    return ("top.focus(); const a = document.createElement('a'); a.rel = 'noreferrer'; a.target = '_top';"
            f"a.href = {json.dumps(address)}; document.body.appendChild(a); a.click();")


def move_top(address):
    return f"top.focus(); top.location = {json.dumps(address)};"


# (name, what the frame does on the user's click, the address it must not reach (None:
# nothing the stand-in would see), what the service's page does on a click instead,
# and what that control gives: ("opened", argv), ("saved", file name) or ("shown", address)).
ATTACKS = [
    ("link to another site", follow_to_top(f"https://{OTHER}/tomada"), "/tomada",
     follow_to_top(f"https://{OTHER}/tomada"), ("opened", f"https://{OTHER}/tomada")),
    ("another application", move_top(f"smb://{OTHER}/pasta"), None,
     move_top(f"smb://{OTHER}/pasta"), ("opened", f"smb://{OTHER}/pasta")),
    # Plain http is no download for anybody, so the control saves the https one.
    ("http download", move_top(f"{HTTP}/boleto.pdf"), "/boleto.pdf",
     move_top(f"https://{names.SERVICE}/boleto.pdf"), ("saved", "boleto.pdf")),
    # Once the user has clicked in it, the engine lets the frame move the top by itself
    # for a while; plain http carries no referrer to tell who asked.
    ("http page later", f"setTimeout(() => {{ qvRelatar({{tipo: 'agiu'}}); top.location = '{HTTP}/pagina'; }}, 2000);",
     "/pagina", follow(f"{HTTP}/pagina"), ("shown", f"{HTTP}/pagina")),
    # The engine does not say which frame a navigation is for: an https page of the
    # service may be asked for (a frame of the page could load it), but its answer never
    # replaces the panel. No path is checked for requests here.
    ("a page of the service", follow_to_top(PANEL + "outra"), None,
     follow_to_top(PANEL + "outra"), ("shown", PANEL + "outra")),
]


class FramesTest(unittest.TestCase):
    def session(self, page=PAGE):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        h.service.listen(8080)
        if page:
            h.service.set_page(names.SERVICE, "/app/administrador/", page)
        for path, name in (("/boleto.pdf", "boleto.pdf"), ("/exportar", "relatorio.csv"),
                           ("/exportar-http", "inseguro.csv")):
            h.service.set_response(names.SERVICE, path, CSV, content_type="text/csv", headers=attachment(name))
        h.start_program()
        self.frame = h.wait_report("carregou", href=f"https://{OTHER}/quadro")["pagina"] if page else None
        h.wait_report("carregou", href=PANEL)
        return h

    def click_in(self, h, code, frame=None):
        """Runs `code` on the user's click in the top page, or in the frame (which tells
        the stand-in it got the click)."""
        if frame:
            code = "qvRelatar({tipo: 'clicou'}); " + code
        h.run_js("document.getElementById('qvBotao')?.remove();"
                 "const b = document.createElement('button'); b.id = 'qvBotao'; b.textContent = 'ir';"
                 "b.style = 'position:fixed;left:0;top:0;width:100%;height:100%;z-index:99999;opacity:0.5';"
                 f"b.onclick = () => {{ b.remove(); {code} }}; document.body.appendChild(b);", page=frame)
        h.click_element("#quadro" if frame else "#qvBotao")
        if frame:
            h.wait_report("clicou")

    def top(self, h):
        return h.run_js("return location.href")

    def shows(self, h, text):
        return any(n["role"] == "label" and text in (n["name"] + n["text"]) for n in h.accessible())

    def wait_shown(self, h, text, shown=True, timeout=20.0):
        deadline = time.monotonic() + timeout
        while self.shows(h, text) != shown:
            if time.monotonic() > deadline:
                self.fail(f"{text!r} {'never showed' if shown else 'stayed'}: {h.accessible()}")
            time.sleep(0.3)

    # ---- a frame of another site ---------------------------------------------------

    def test_a_click_in_a_foreign_frame_lends_it_nothing(self):
        for name, attack, path, control, (kind, expected) in ATTACKS:
            with self.subTest(name):
                h = self.session()
                try:
                    self.check_attack(h, attack, path, control, kind, expected)
                finally:
                    # One session at a time: the next one takes the same ports.
                    h.close()

    def check_attack(self, h, attack, path, control, kind, expected):
        self.click_in(h, attack, self.frame)
        if "agiu" in attack:
            h.wait_report("agiu", timeout=10)
        time.sleep(2)
        self.assertEqual({"opened": h.opened(), "top": self.top(h), "downloads": h.downloads(),
                          "requests": [r.scheme + "://" + r.host + r.path for r in h.service.requests(path=path)]
                          if path else []},
                         {"opened": [], "top": PANEL, "downloads": [], "requests": []})

        # The same step is the service's own page's to take.
        self.click_in(h, control)
        if kind == "opened":
            self.assertEqual(h.wait_opened(1), [[expected]])
        elif kind == "saved":
            h.wait_downloads([expected])
        else:
            self.assertTrue(h.wait_report("carregou", href=expected)["topo"])

    def test_no_page_ends_the_program(self):
        h = self.session()
        self.click_in(h, "top.close();", self.frame)
        time.sleep(2)
        self.assertIsNone(h.program.poll())
        self.assertEqual(self.top(h), PANEL)
        # Nor the service's page, by its script or on the user's click in it.
        h.run_js("window.close()")
        self.click_in(h, "window.close();")
        time.sleep(2)
        self.assertIsNone(h.program.poll())
        self.assertEqual(self.top(h), PANEL)
        # The user closes it.
        self.assertEqual(h.quit(), 0)

    # ---- plain http ----------------------------------------------------------------

    def test_a_plain_http_page_is_shown_and_marked_as_such(self):
        h = self.session(page=None)
        self.assertFalse(self.shows(h, INSECURE))
        h.run_js(follow(f"{HTTP}/pagina"))
        plain = h.wait_report("carregou", href=f"{HTTP}/pagina")
        self.assertTrue(plain["topo"])
        self.wait_shown(h, INSECURE)
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(PANEL)}; }}, 50)", page=plain["pagina"])
        h.wait_report("carregou", href=PANEL)
        self.wait_shown(h, INSECURE, shown=False)
        self.assertEqual(h.quit(), 0)

    def test_an_http_address_is_never_saved(self):
        # The panel holds no frame: its script alone is the service's, referrer or not.
        for name, address in (("http", f"{HTTP}/exportar-http"), ("redirect to http", "/para-http")):
            with self.subTest(name):
                h = self.session(page=None)
                try:
                    self.check_http_download(h, address)
                finally:
                    h.close()

    def check_http_download(self, h, address):
        h.service.set_response(names.SERVICE, "/para-http", "", status=302,
                               headers={"Location": f"{HTTP}/exportar-http"})
        h.run_js(f"location.href = {json.dumps(address)}")
        # Whichever comes first: the file, or the notice that refuses it.
        deadline = time.monotonic() + 20
        while not (h.downloads() or self.shows(h, REFUSED)) and time.monotonic() < deadline:
            time.sleep(0.3)
        time.sleep(1)
        self.assertEqual(h.downloads(), [])
        self.assertTrue(self.shows(h, REFUSED), h.accessible())
        # An https one is saved all the same.
        h.run_js("location.href = '/exportar'")
        h.wait_downloads(["relatorio.csv"])
        self.assertEqual(self.top(h), PANEL)

    # ---- what the service's own page keeps -----------------------------------------

    def test_the_services_page_keeps_what_it_may_do(self):
        h = self.session()
        h.run_js(f"location.href = '{PANEL}relatorio?abrir_fora=1'")
        self.assertEqual(h.wait_opened(1), [[f"{PANEL}relatorio?abrir_fora=1"]])
        h.run_js("location.href = '/exportar'")
        h.wait_downloads(["relatorio.csv"])
        self.assertEqual(self.top(h), PANEL)
        self.assertEqual(h.quit(), 0)

    def test_the_services_page_has_notifications_without_a_click(self):
        h = self.session()
        self.assertEqual(h.run_js("return [Notification.permission, await Notification.requestPermission()]"),
                         ["granted", "granted"])
        self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
