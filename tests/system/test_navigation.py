"""Where the window goes: the service's pages stay in it, everything else is handed to
the system's opener and the window stays where it was. Runs inside
tests/harness/in-namespace."""

import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from qvharness import Harness, names  # noqa: E402

PANEL = f"https://{names.SERVICE}/app/administrador/"

LINKS_PAGE = f"""<!doctype html><html><body>
<a id="fora" href="https://{names.SERVICE}/relatorio?abrir_fora=1">fora</a>
<a id="dentro" href="https://{names.SERVICE}/relatorio?abrir_fora=0">dentro</a>
<a id="imitacao" href="https://{names.IMITACAO}/x">imitacao</a>
<a id="email" href="mailto:suporte@{names.SERVICE}">email</a>
<a id="nova" target="_blank" href="https://{names.FORA}/nova">nova</a>
<a id="nova-servico" target="_blank" href="https://{names.SERVICE}/baixar/">nova no servico</a>
<script src="/__qv/driver.js"></script></body></html>"""


class NavigationTest(unittest.TestCase):
    def assert_stays(self, h, href=PANEL):
        self.assertEqual(h.run_js("return location.href"), href)

    def test_links_that_leave_the_service_go_to_the_system(self):
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", LINKS_PAGE)
            h.start_program()
            h.wait_report("carregou")
            cases = [
                ("#fora", f"https://{names.SERVICE}/relatorio?abrir_fora=1"),
                ("#imitacao", f"https://{names.IMITACAO}/x"),
                ("#email", f"mailto:suporte@{names.SERVICE}"),
            ]
            for count, (link, address) in enumerate(cases, start=1):
                with self.subTest(link):
                    h.click_element(link)
                    self.assertEqual(h.wait_opened(count)[-1], [address])
                    self.assert_stays(h)
            self.assertEqual(h.service.requests(path="/relatorio"), [])
            self.assertEqual(h.service.requests(host=names.IMITACAO), [])
            self.assertEqual(h.quit(), 0)

    def test_new_window_links_open_nothing_on_a_service_page(self):
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", LINKS_PAGE)
            h.start_program()
            h.wait_report("carregou")
            for link in ("#nova", "#nova-servico"):
                with self.subTest(link):
                    h.click_element(link)
                    time.sleep(1.5)
                    self.assertEqual(h.opened(), [])
                    self.assert_stays(h)
            self.assertEqual(h.service.requests(host=names.FORA), [])
            self.assertEqual(len(h.x("xdotool", "search", "--onlyvisible", "--name", "^Quorvane").split()), 1)
            self.assertEqual(h.quit(), 0)

    def test_script_opened_windows_and_frames_are_judged_too(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            # window.open needs a user's click, as on any page.
            opener_button = ("const b = document.createElement('button'); b.id = 'abrir'; b.textContent = 'abrir';"
                             "b.onclick = () => window.open({!r}, '_blank'); document.body.appendChild(b);")
            cases = [
                ("window.open to a foreign host", opener_button.format(f"https://{names.FORA}/janela"), "#abrir",
                 f"https://{names.FORA}/janela"),
                # The program has one window: a service page asked for in a new one opens outside.
                ("window.open on the service", opener_button.format(f"https://{names.SERVICE}/baixar/"), "#abrir",
                 f"https://{names.SERVICE}/baixar/"),
                ("a frame of a foreign host",
                 f"const f = document.createElement('iframe'); f.src = 'https://{names.FORA}/quadro';"
                 "document.body.appendChild(f);", None, f"https://{names.FORA}/quadro"),
            ]
            for count, (what, code, click, address) in enumerate(cases, start=1):
                with self.subTest(what):
                    h.run_js("document.getElementById('abrir')?.remove();" + code)
                    if click:
                        h.click_element(click)
                    self.assertEqual(h.wait_opened(count)[-1], [address])
                    self.assert_stays(h)
            self.assertEqual(h.service.requests(host=names.FORA), [])
            self.assertEqual(len(h.x("xdotool", "search", "--onlyvisible", "--name", "^Quorvane").split()), 1)
            self.assertEqual(h.quit(), 0)

    def test_service_pages_and_internal_addresses_stay_in_the_window(self):
        with Harness() as h:
            h.service.set_driver_page(None, "/pagina")
            h.start_program()
            h.wait_report("carregou")
            addresses = [
                f"https://{names.SERVICE}/relatorio?abrir_fora=0",
                f"https://{names.WWW}/pagina",
                f"https://{names.LOJA}/pagina",
                f"http://{names.SERVICE}/pagina",
                f"https://{names.SERVICE}/pagina#abrir_fora=1",
            ]
            h.service.set_driver_page(names.SERVICE, "/relatorio")
            for address in addresses:
                with self.subTest(address):
                    h.run_js(f"setTimeout(() => {{ location.href = {address!r}; }}, 500)")
                    h.wait_report("carregou", href=address)
            self.assertEqual(h.opened(), [])
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
