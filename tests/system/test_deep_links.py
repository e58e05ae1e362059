"""One instance per session, and the deep links that reach it. Runs inside
tests/harness/in-namespace."""

import time
import unittest

from qvharness import TITLE, Harness, names

SERVICE = f"https://{names.SERVICE}"
PANEL = f"{SERVICE}/app/administrador/"


def visible_windows(h):
    return h.x("xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}").split()


class SingleInstanceTest(unittest.TestCase):
    def test_a_second_start_hands_over_and_goes_away(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            loads = len(h.service.requests(path="/app/administrador/"))
            for args in [(), ("--qualquer", "https://pagamentos.example/x", "texto")]:
                with self.subTest(args=args):
                    started = time.monotonic()
                    second = h.second_instance(*args)
                    self.assertEqual(second.returncode, 0, second.stderr)
                    self.assertLess(time.monotonic() - started, 20)
                    time.sleep(1)
                    self.assertEqual(len(visible_windows(h)), 1)
                    self.assertEqual(h.run_js("return location.href"), PANEL)
            # Plain arguments change nothing: no page was loaded again, nothing opened.
            self.assertEqual(len(h.service.requests(path="/app/administrador/")), loads)
            self.assertEqual(h.opened(), [])
            self.assertEqual(h.quit(), 0)


class DeepLinkTest(unittest.TestCase):
    def setUp(self):
        self.pages = ["/app/administrador/relatorios", "/app/administrador/caixa", "/app/administrador/estoque"]

    def serve(self, h):
        for path in self.pages:
            h.service.set_driver_page(names.SERVICE, path)

    def test_a_start_with_links_goes_to_the_first_one_only(self):
        with Harness() as h:
            self.serve(h)
            h.start_program("quorvane-admin://abrir?ir=/app/administrador/relatorios",
                            "quorvane-admin://abrir?ir=/app/administrador/caixa")
            h.wait_report("carregou", href=f"{SERVICE}/app/administrador/relatorios")
            time.sleep(1.5)
            self.assertEqual(h.run_js("return location.href"), f"{SERVICE}/app/administrador/relatorios")
            self.assertEqual(h.service.requests(path="/app/administrador/caixa"), [])
            self.assertEqual(h.quit(), 0)

    def test_links_of_a_second_start_reach_the_running_window(self):
        with Harness() as h:
            self.serve(h)
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            second = h.second_instance("quorvane-admin://abrir?ir=%2Fapp%2Fadministrador%2Fcaixa")
            self.assertEqual(second.returncode, 0, second.stderr)
            h.wait_report("carregou", href=f"{SERVICE}/app/administrador/caixa")

            # Two links in one delivery: each navigates, the last one is where it ends.
            second = h.second_instance("quorvane-admin://abrir?ir=/app/administrador/relatorios",
                                       "quorvane-admin://abrir?ir=/app/administrador/estoque")
            self.assertEqual(second.returncode, 0, second.stderr)
            h.wait_report("carregou", href=f"{SERVICE}/app/administrador/estoque")
            self.assertEqual(h.run_js("return location.href"), f"{SERVICE}/app/administrador/estoque")

            # An unusable ir leads to the panel, never to another host.
            for link in ["quorvane-admin://abrir?ir=//pagamentos.example/x",
                         "quorvane-admin://abrir?ir=https://pagamentos.example/"]:
                with self.subTest(link):
                    h.run_js("setTimeout(() => { location.href = '/app/administrador/caixa'; }, 300)")
                    h.wait_report("carregou", href=f"{SERVICE}/app/administrador/caixa")
                    self.assertEqual(h.second_instance(link).returncode, 0)
                    h.wait_report("carregou", href=PANEL)
            self.assertEqual(h.service.requests(host=names.FORA), [])
            self.assertEqual(h.opened(), [])
            self.assertEqual(len(visible_windows(h)), 1)
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
