"""When a page of the service cannot be shown: the program's own page says why in
Portuguese, with the address, and the window gets there by itself once it can. Runs
inside tests/harness/in-namespace.

The network state is real: the engine follows GLib's network monitor, which calls the
namespace online while it has a default route (qvharness.network.Connection)."""

import time
import unittest

from qvharness import Harness, names
from qvharness.network import Connection

PANEL = f"https://{names.SERVICE}/app/administrador/"
ENGLISH = ("Could not connect", "Error resolving", "Unacceptable TLS certificate", "Failed")


class FailedLoadTest(unittest.TestCase):
    def setUp(self):
        Connection.up()
        self.addCleanup(Connection.up)

    def assert_no_engine_text(self, text):
        for words in ENGLISH:
            self.assertNotIn(words, text)

    def test_the_service_down_at_start_then_back_lands_on_the_wanted_page_by_itself(self):
        wanted = f"https://{names.SERVICE}/app/administrador/relatorios?de=2026-01-01&nome=%22%3Cb%3E"
        with Harness() as h:
            h.service.stop()
            h.start_program("quorvane-admin://abrir?ir=" + "/app/administrador/relatorios%3Fde%3D2026-01-01"
                            "%26nome%3D%2522%253Cb%253E")
            text = h.wait_text("O serviço não respondeu", wanted, timeout=60)
            self.assert_no_engine_text(text)
            self.assertIn("Tentar de novo", text)
            # The splash page's look: its blue under the text.
            h.screenshot(h.dir / "falha.png", window_only=True)
            self.assertEqual(h.service.requests(), [])

            h.service.start()
            report = h.wait_report("carregou", timeout=60)
            self.assertEqual(report["href"], wanted)
            # Going back does not land on the program's page again.
            self.assertEqual(h.run_js("return history.length"), 1)
            self.assertEqual(h.quit(), 0)

    def test_without_a_network_it_waits_and_goes_on_when_the_network_returns(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            Connection.down()
            Connection.wait_engine(h, False)
            # The page leaves after the service has gone (a stopped stand-in answers no code).
            h.run_js("setTimeout(() => { location.href = '/app/administrador/vendas'; }, 1500)")
            h.service.stop()
            text = h.wait_text("Sem internet", f"https://{names.SERVICE}/app/administrador/vendas", timeout=60)
            self.assert_no_engine_text(text)
            self.assertIn("Esperando a conexão voltar", text)
            h.service.start()
            # Nothing is tried while the system says there is no network.
            time.sleep(7)
            self.assertEqual(h.service.requests(path="/app/administrador/vendas"), [])
            Connection.up()
            report = h.wait_report("carregou", href=f"https://{names.SERVICE}/app/administrador/vendas", timeout=60)
            self.assertEqual(report["href"], f"https://{names.SERVICE}/app/administrador/vendas")
            self.assertEqual(h.quit(), 0)

    def test_keys_and_the_button_try_again_at_once(self):
        with Harness() as h:
            h.service.stop()
            h.start_program()
            h.wait_text("O serviço não respondeu", PANEL, timeout=60)
            h.service.start()
            h.key("F5")
            h.wait_report("carregou", href=PANEL, timeout=20)
            h.run_js("setTimeout(() => { location.reload(); }, 1500)")
            h.service.stop()
            h.wait_text("O serviço não respondeu", timeout=60)
            h.service.start()
            # The button has the focus: Enter presses it.
            h.key("Return")
            h.wait_report("carregou", href=PANEL, timeout=20)
            self.assertEqual(h.quit(), 0)

    def test_a_service_page_whose_certificate_fails_is_never_shown(self):
        address = f"https://{names.SEM_CERTIFICADO}/pagina"
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            h.run_js(f"setTimeout(() => {{ location.href = {address!r}; }}, 100)")
            text = h.wait_text("Conexão não verificada", "data e a hora", address, timeout=60)
            self.assert_no_engine_text(text)
            self.assertNotIn("continuar", text.lower())
            self.assertEqual(h.service.requests(host=names.SEM_CERTIFICADO), [])
            # Trying again fails the same way: the certificate is never accepted.
            h.key("F5")
            time.sleep(3)
            h.wait_text("Conexão não verificada", timeout=30)
            self.assertEqual(h.service.requests(host=names.SEM_CERTIFICADO), [])
            self.assertEqual(h.quit(), 0)

    def test_a_long_odd_address_is_shown_as_text(self):
        query = "q=" + "x" * 3000 + "&s='\"<script>alert(1)</script>"
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            h.run_js(f"setTimeout(() => {{ location.href = '/app/administrador/busca?' + {query!r}; }}, 1500)")
            h.service.stop()
            text = h.wait_text("O serviço não respondeu", timeout=60)
            shown = "".join(text.split())
            self.assertIn("busca?q=" + "x" * 3000, shown)
            self.assertIn("%27%22%3Cscript%3Ealert(1)%3C/script%3E", shown)
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
