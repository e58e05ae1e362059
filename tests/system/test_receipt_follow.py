"""What becomes of a receipt after lp has taken it: the real program prints from a
panel page through a private CUPS scheduler (qvharness.cups) with real raw queues, and
the window's notice and the page's qv-impressao events are read as a user and the panel
would see them.

Runs inside tests/harness/in-namespace (as CTest does).
"""

import json
import os
import socket
import time
import unittest
from pathlib import Path

from qvharness import VERSION, Harness, PageError, wait_for
from qvharness.cups import RECEIPT_QUEUE, CupsFixture, printing_session

PAUSED = "A impressora {} está pausada \u2014 o cupom ficou na fila."
NOT_RESPONDING = "A impressora {} não responde."
CANCELLED = "O cupom foi cancelado na fila da impressora {}."

# Listens once per document; each case starts with an empty list.
LISTEN = """
window.__impressoes = [];
if (!window.__ouvindo) {
  window.__ouvindo = true;
  document.addEventListener("qv-impressao", (e) => window.__impressoes.push(e.detail));
}
return true;
"""


def closed_port():
    """A loopback port where nothing listens (taken and let go at once)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def notice_texts(h):
    return [n["text"] for n in h.accessible()
            if n["role"] == "label" and ("impressora" in n["text"] or "Cupom" in n["text"])]


@unittest.skipUnless(os.geteuid() == 0 and Path("/usr/sbin/cupsd").exists(),
                     "a private cupsd needs root and the cups package")
class ReceiptFollowTest(unittest.TestCase):
    """One scheduler and one program for the cases that leave both running."""

    @classmethod
    def setUpClass(cls):
        printing_session(cls)

    def setUp(self):
        self.h.run_js(LISTEN)

    def tearDown(self):
        # The next case starts with no notice of this one left over.
        for node in self.h.accessible():
            if node["role"] == "button" and node["name"] == "Fechar":
                self.h.press("Fechar")

    def print_receipt(self, queue, data="cupom\n"):
        sent = self.h.run_js(f"return await __QUORVANE__.invoke('imprimir_termica', "
                             f"{{impressora: {json.dumps(queue)}, dados: btoa({json.dumps(data)})}})", timeout=60)
        self.assertEqual(sent, len(data))

    def events(self, queue):
        return [e for e in self.h.run_js("return window.__impressoes") if e["impressora"] == queue]

    def wait_event(self, queue, estado, timeout=60.0):
        return wait_for(lambda: next((e for e in self.events(queue) if e["estado"] == estado), None),
                        f"an event {estado}", timeout)

    def notices(self):
        """The texts of the window's notice now (labels outside the page)."""
        return notice_texts(self.h)

    def paused_receipt(self, queue):
        """A new queue, paused, with a receipt waiting in it (and its notice shown)."""
        self.cups.add_queue(queue)
        self.cups.tool("cupsdisable", queue)
        self.print_receipt(queue)
        self.wait_notice(PAUSED.format(queue))

    def wait_notice(self, text, timeout=30.0):
        return self.h.wait_accessible(lambda n: n["role"] == "label" and n["text"] == text, repr(text), timeout)

    def test_a_receipt_that_prints_says_nothing_and_the_page_hears_impresso(self):
        before = len(self.cups.jobs(RECEIPT_QUEUE))
        self.print_receipt(RECEIPT_QUEUE)
        self.assertEqual(self.wait_event(RECEIPT_QUEUE, "impresso"), {"impressora": RECEIPT_QUEUE, "estado": "impresso",
                                                       "motivo": None})
        self.assertEqual(len(self.cups.wait_for_jobs(RECEIPT_QUEUE, before + 1)), before + 1)
        self.assertEqual(self.notices(), [])
        # Only the end was news: nothing was said while it was on its way.
        self.assertEqual([e["estado"] for e in self.events(RECEIPT_QUEUE)], ["impresso"])

    def test_a_paused_queue_is_said_at_once_and_the_notice_goes_when_it_prints(self):
        queue = "Cupom_Balcao"
        self.cups.add_queue(queue)
        self.cups.tool("cupsdisable", queue)
        started = time.monotonic()
        self.print_receipt(queue)
        self.wait_notice(PAUSED.format(queue), timeout=10)
        # At once: long before a receipt merely waiting would be worth a word.
        self.assertLess(time.monotonic() - started, 15)
        self.assertEqual(self.wait_event(queue, "parada"), {"impressora": queue, "estado": "parada",
                                                     "motivo": PAUSED.format(queue)})
        # Three more receipts on the paused queue: still the one notice.
        for _ in range(3):
            self.print_receipt(queue)
        time.sleep(2.5)
        self.assertEqual(self.notices(), [PAUSED.format(queue)])

        # "Abrir fila" opens that printer's queue.
        already = len(self.h.opened())
        self.h.press("Abrir fila")
        self.assertEqual(self.h.wait_opened(already + 1)[already:], [[f"http://localhost:631/printers/{queue}"]])

        # The queue goes on: all four print, and the window says so briefly.
        self.cups.tool("cupsenable", queue)
        self.assertEqual(len(self.cups.wait_for_jobs(queue, 4)), 4)
        self.wait_notice("Cupom impresso")
        wait_for(lambda: self.notices() == [], "the notice gone", timeout=20)
        self.assertEqual(len([e for e in self.events(queue) if e["estado"] == "impresso"]), 4)

    def test_a_printer_that_does_not_answer_is_said_within_twenty_seconds(self):
        queue = "Cupom_Rede"
        self.cups.add_queue(queue, device=f"socket://127.0.0.1:{closed_port()}")
        started = time.monotonic()
        self.print_receipt(queue)
        self.wait_notice(NOT_RESPONDING.format(queue), timeout=40)
        self.assertLess(time.monotonic() - started, 30)
        event = self.wait_event(queue, "na_fila")
        self.assertEqual(event["motivo"], NOT_RESPONDING.format(queue))
        # Nobody will answer there: the job goes, and the notice with it.
        self.cups.tool("cancel", "-a", queue)
        self.wait_notice(CANCELLED.format(queue))

    def test_a_cancelled_receipt_is_said_and_the_page_hears_cancelada(self):
        queue = "Cupom_Cancelado"
        self.paused_receipt(queue)
        self.cups.tool("cancel", "-a", queue)
        self.wait_notice(CANCELLED.format(queue))
        self.assertEqual(self.wait_event(queue, "cancelada"), {"impressora": queue, "estado": "cancelada",
                                                        "motivo": CANCELLED.format(queue)})
        self.cups.tool("cupsenable", queue)

    def test_the_events_go_to_the_document_that_printed_alone(self):
        queue = "Cupom_Outra_Pagina"
        self.cups.add_queue(queue)
        self.cups.tool("cupsdisable", queue)
        self.print_receipt(queue)
        self.wait_event(queue, "parada")
        # The user moves on to another page of the panel before the receipt prints.
        start = self.h.run_js("return location.href")
        other = start.split("?")[0] + "?outra=1"
        self.h.go(other)
        self.h.run_js(LISTEN)
        self.cups.tool("cupsenable", queue)
        self.wait_notice("Cupom impresso")
        time.sleep(1.5)
        self.assertEqual(self.events(queue), [])
        self.h.go(start)

    def test_odd_names_are_named_as_they_are_and_never_mixed_up(self):
        # Non-ASCII and punctuation that queue names may hold, beside a paused neighbour.
        odd = "Caixa_A\u00e7a\u00ed-2(fundos)"
        self.cups.add_queue(odd)
        self.cups.add_queue("Caixa")
        self.cups.tool("cupsdisable", odd)
        self.print_receipt("Caixa")
        self.print_receipt(odd)
        self.wait_notice(PAUSED.format(odd))
        self.assertNotIn(PAUSED.format("Caixa"), self.notices())
        self.wait_event(odd, "parada")
        self.wait_event("Caixa", "impresso")
        self.assertEqual([e["estado"] for e in self.events("Caixa")], ["impresso"])
        # A name the printing system has no queue for: the page's error, no notice at all.
        for name in ('Caixa "2"', "Caixa 2 a\u00e7a\u00ed"):
            with self.assertRaises(PageError):
                self.print_receipt(name)
        self.cups.tool("cupsenable", odd)
        self.wait_event(odd, "impresso")

    def test_a_queue_deleted_while_its_receipt_is_followed(self):
        queue = "Cupom_Removido"
        self.paused_receipt(queue)
        self.cups.tool("lpadmin", "-x", queue)
        # Said as what it is, or not at all; never another printer's name.
        wait_for(lambda: PAUSED.format(queue) not in self.notices(), "the paused notice gone", timeout=20)
        for text in self.notices():
            self.assertIn(queue, text)
        self.assertIsNone(self.h.program.poll())
        self.assertEqual(self.h.run_js("return await __QUORVANE__.invoke('versao_do_app', {})"), VERSION)


@unittest.skipUnless(os.geteuid() == 0 and Path("/usr/sbin/cupsd").exists(),
                     "a private cupsd needs root and the cups package")
class WithoutThePrintingSystemTest(unittest.TestCase):
    def test_the_printing_system_gone_during_a_print_claims_nothing(self):
        with CupsFixture() as cups, Harness() as h:
            queue = "Cupom_Rede"
            cups.add_queue(queue, device=f"socket://127.0.0.1:{closed_port()}")
            h.env["CUPS_SERVER"] = str(cups.socket)
            h.start_program()
            h.wait_report("carregou")
            h.run_js(LISTEN)
            h.run_js(f"return await __QUORVANE__.invoke('imprimir_termica', "
                     f"{{impressora: {json.dumps(queue)}, dados: btoa('cupom')}})", timeout=60)
            time.sleep(2)
            cups.stop_scheduler()
            # Past the time a printer that does not answer, or a receipt still waiting,
            # would be said: nothing is known now, so nothing is said.
            time.sleep(25)
            self.assertEqual(notice_texts(h), [])
            self.assertEqual([e for e in h.run_js("return window.__impressoes") if e["motivo"]], [])
            # The program lives on, and printing says what lp says.
            self.assertIsNone(h.program.poll())
            with self.assertRaises(PageError) as refused:
                h.run_js(f"return await __QUORVANE__.invoke('imprimir_termica', "
                         f"{{impressora: {json.dumps(queue)}, dados: btoa('cupom')}})", timeout=60)
            self.assertTrue(str(refused.exception).startswith("a impressora recusou: "), str(refused.exception))
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
