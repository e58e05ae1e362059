"""Where the window goes: the service's pages stay in it, everything else is handed to
the system's opener and the window stays where it was. Runs inside
tests/harness/in-namespace."""

import json
import time
import unittest

from qvharness import Harness, names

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

    def test_new_window_links_of_a_service_page_open_outside_or_as_its_pop_up(self):
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", LINKS_PAGE)
            h.service.set_driver_page(names.SERVICE, "/baixar/")
            h.start_program()
            h.wait_report("carregou")
            # Another site: the browser, and nothing of it in the program.
            h.click_element("#nova")
            self.assertEqual(h.wait_opened(1), [[f"https://{names.FORA}/nova"]])
            self.assert_stays(h)
            self.assertEqual(h.service.requests(host=names.FORA), [])
            # The service's own page: a window of the program.
            h.click_element("#nova-servico")
            h.wait_report("carregou", href=f"https://{names.SERVICE}/baixar/")
            deadline = time.monotonic() + 20
            while len(h.x("xdotool", "search", "--onlyvisible", "--name", "^Quorvane").split()) != 2:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.2)
            self.assertEqual(len(h.opened()), 1)
            self.assertEqual(h.quit(), 0)

    def test_script_opened_windows_are_judged_too(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            # window.open needs a user's click, as on any page.
            opener_button = ("const b = document.createElement('button'); b.id = 'abrir'; b.textContent = 'abrir';"
                             "b.onclick = () => window.open({!r}, '_blank'); document.body.appendChild(b);")
            cases = [
                ("window.open to a foreign host", opener_button.format(f"https://{names.FORA}/janela"), "#abrir",
                 f"https://{names.FORA}/janela"),
                # A service page marked to leave, asked for in a new window, opens outside too.
                ("window.open on the service, marked", opener_button.format(
                    f"https://{names.SERVICE}/baixar/?abrir_fora=1"), "#abrir",
                 f"https://{names.SERVICE}/baixar/?abrir_fora=1"),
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

    def test_frames_of_other_sites_load_in_place_and_open_nothing_by_themselves(self):
        frame = f"https://{names.FORA}/quadro"
        page = f"""<!doctype html><html><body>
            <iframe id="quadro" src="{frame}" style="width:600px;height:300px"></iframe>
            <script src="/__qv/driver.js"></script></body></html>"""
        # The frame's links fill it, so that a click in the middle of the frame hits one.
        link_page = f"""<!doctype html><html><body style="margin:0">
            <a id="ir" href="https://{names.FORA}/dentro" target="{{target}}"
               style="display:block;height:300px;font-size:40px">ir</a>
            <script src="/__qv/driver.js"></script></body></html>"""
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", page)
            h.service.set_driver_page(names.FORA, "/quadro")
            h.service.set_driver_page(names.FORA, "/outro")
            h.service.set_driver_page(names.FORA, "/dentro")
            h.service.set_page(names.FORA, "/no-quadro", link_page.format(target="_self"))
            h.service.set_page(names.FORA, "/para-o-topo", link_page.format(target="_top"))
            h.start_program()
            inner = h.wait_report("carregou", href=frame)
            h.wait_report("carregou", href=PANEL)
            self.assertFalse(inner["topo"])

            # The frame goes on by itself: in place.
            h.run_js(f"location.href = 'https://{names.FORA}/outro'", page=inner["pagina"])
            inner = h.wait_report("carregou", href=f"https://{names.FORA}/outro")
            # It tries to send the whole window away without a click: nothing happens.
            h.run_js(f"try {{ top.location.href = 'https://{names.FORA}/tomar'; }} catch (e) {{}}",
                     page=inner["pagina"])
            time.sleep(2)
            self.assertEqual(h.opened(), [])
            self.assert_stays(h)

            # A click on a link of the frame that stays in the frame: in place.
            h.run_js(f"location.href = 'https://{names.FORA}/no-quadro'", page=inner["pagina"])
            time.sleep(1.5)
            h.click_element("#quadro")
            h.wait_report("carregou", href=f"https://{names.FORA}/dentro")
            self.assertEqual(h.opened(), [])
            self.assert_stays(h)

            # A click on a frame's link that targets the top: the frame cannot send the
            # window away, nor its address to the browser.
            h.run_js("document.getElementById('quadro').src = "
                     f"'https://{names.FORA}/para-o-topo'")
            time.sleep(1.5)
            loads_before = len(h.service.requests(host=names.FORA, path="/dentro"))
            h.click_element("#quadro")
            time.sleep(1.5)
            self.assertEqual(h.opened(), [])
            self.assert_stays(h)
            self.assertEqual(len(h.service.requests(host=names.FORA, path="/dentro")), loads_before)
            self.assertEqual(h.service.requests(host=names.FORA, path="/tomar"), [])
            self.assertEqual(h.quit(), 0)

    def test_only_web_addresses_the_user_asked_for_leave_as_new_windows(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            targets = [
                ("file:///etc/hosts", False),
                ("data:text/html,oi", False),
                ("about:blank", False),
                ("quorvane-app://localhost/index.html", False),
                ("http://localhost:631/admin", False),
                ("http://127.0.0.1/", False),
                ("blob", False),
                (f"https://{names.FORA}/janela", True),
                (f"https://{names.SERVICE}/baixar/?abrir_fora=1", True),
            ]
            expected = []
            for target, leaves in targets:
                with self.subTest(target):
                    address = ("URL.createObjectURL(new Blob(['oi'], {type: 'text/html'}))" if target == "blob"
                               else json.dumps(target))
                    h.run_js("document.getElementById('abrir')?.remove();"
                             "const b = document.createElement('button'); b.id = 'abrir'; b.textContent = 'abrir';"
                             "b.style = 'position:fixed;top:200px;left:200px;width:200px;height:80px';"
                             f"b.onclick = () => window.open({address}, '_blank'); document.body.appendChild(b);")
                    h.click_element("#abrir")
                    if leaves:
                        expected.append([target])
                        self.assertEqual(h.wait_opened(len(expected)), expected)
                    else:
                        time.sleep(1)
                        self.assertEqual(h.opened(), expected)
                    self.assert_stays(h)
            # Without a click a page opens nothing (the engine keeps such windows shut too).
            h.run_js(f"setTimeout(() => window.open('https://{names.FORA}/sozinha', '_blank'), 100)")
            time.sleep(1.5)
            self.assertEqual(h.opened(), expected)
            self.assertEqual(len(h.x("xdotool", "search", "--onlyvisible", "--name", "^Quorvane").split()), 1)
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
