"""Receipt printing from a panel page of the real program: the page lists the queues
of a private CUPS scheduler, prints through it, and opens a printer's queue.

The scheduler (qvharness.cups) runs beside the program in the test's
namespace; its raw queues print to loopback listeners that keep every byte, and the
program's lp and lpstat reach it through CUPS_SERVER in the program's environment.
The broken-pipe case needs no scheduler: a stand-in lp leaves without reading.
Runs inside tests/harness/in-namespace (as CTest does).
"""

import errno
import json
import os
import signal
import subprocess
import unittest
from pathlib import Path

from qvharness import VERSION, Harness, PageError
from qvharness.cups import DEFAULT_QUEUE, RECEIPT_QUEUE, printing_session

RECEIPT_PATH = "/recibo.bin"
TWO_MIB = 2 * 1024 * 1024

# The page fetches the receipt's bytes from the service and sends them in base64, as
# the panel does with the receipts it prepares.
PRINT_FETCHED = """
const resposta = await fetch(%(path)s, {cache: "no-store"});
const bytes = new Uint8Array(await resposta.arrayBuffer());
let binario = "";
for (let i = 0; i < bytes.length; i += 0x8000) {
  binario += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
}
return await __QUORVANE__.invoke("imprimir_termica", {impressora: %(queue)s, dados: btoa(binario), titulo: "Recibo 1"});
"""


def invoke(h, command, args):
    return h.run_js(f"return await __QUORVANE__.invoke({json.dumps(command)}, {json.dumps(args)})", timeout=120)


def receipt_bytes(size):
    """Every byte value, in an order that shows a dropped or repeated block."""
    return bytes((i * 151 + (i >> 8)) & 0xFF for i in range(size))


@unittest.skipUnless(os.geteuid() == 0 and Path("/usr/sbin/cupsd").exists(),
                     "a private cupsd needs root and the cups package")
class PrintingFromThePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        printing_session(cls, lambda h: h.service.set_response(None, RECEIPT_PATH, receipt_bytes(TWO_MIB),
                                                                content_type="application/octet-stream"))

    def lp_message(self, queue):
        """What lp itself says when asked to print to `queue`."""
        done = subprocess.run(["lp", "-d", queue, "-o", "raw", "-t", "Quorvane"], input=b"x",
                              env=self.cups.env(), capture_output=True)
        self.assertNotEqual(done.returncode, 0)
        return done.stderr.decode().strip()

    def test_impressoras_lists_the_queues_default_and_receipt_printer(self):
        listed = invoke(self.h, "impressoras", {})
        self.assertEqual(list(listed), ["lista", "padrao", "termica"])
        self.assertEqual(listed, {"lista": [RECEIPT_QUEUE, DEFAULT_QUEUE], "padrao": DEFAULT_QUEUE,
                                  "termica": RECEIPT_QUEUE})

    def test_a_two_mebibyte_receipt_arrives_byte_for_byte(self):
        before = len(self.cups.jobs(RECEIPT_QUEUE))
        sent = self.h.run_js(PRINT_FETCHED % {"path": json.dumps(RECEIPT_PATH), "queue": json.dumps(RECEIPT_QUEUE)}, timeout=120)
        self.assertEqual(sent, TWO_MIB)
        jobs = self.cups.wait_for_jobs(RECEIPT_QUEUE, before + 1)
        self.assertEqual(len(jobs), before + 1, "the job did not reach the printer")
        printed = jobs[-1].read_bytes()
        self.assertEqual(len(printed), TWO_MIB)
        self.assertTrue(printed == receipt_bytes(TWO_MIB), "the printer received other bytes")
        # lp is waited for by the job alone; the main loop never finds it gone and says so.
        self.assertNotIn("GChildWatchSource", self.h.stderr())

    def test_long_texts_beside_the_receipt_keep_their_places(self):
        # Long texts cross the bridge beside the request; a long title must not trade
        # places with the receipt (a title of "T"s is valid base64), and a NUL string
        # of the page's own must not be taken for one's place.
        size = 100 * 1024
        script = """
const bytes = new Uint8Array(await (await fetch(%(path)s, {cache: "no-store"})).arrayBuffer()).subarray(0, %(size)d);
let binario = "";
for (let i = 0; i < bytes.length; i += 0x8000) binario += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
return await __QUORVANE__.invoke("imprimir_termica", {impressora: %(queue)s, dados: btoa(binario), titulo: %(title)s});
"""
        for title in ('"T".repeat(70000)', '"\\u0000"'):
            with self.subTest(title=title):
                before = len(self.cups.jobs(RECEIPT_QUEUE))
                sent = self.h.run_js(script % {"path": json.dumps(RECEIPT_PATH), "size": size,
                                               "queue": json.dumps(RECEIPT_QUEUE), "title": title}, timeout=120)
                self.assertEqual(sent, size)
                jobs = self.cups.wait_for_jobs(RECEIPT_QUEUE, before + 1)
                self.assertEqual(len(jobs), before + 1, "the job did not reach the printer")
                self.assertTrue(jobs[-1].read_bytes() == receipt_bytes(TWO_MIB)[:size], "the printer received other bytes")

    def test_refusals_reach_the_page_as_texts(self):
        cases = [
            ({"impressora": "Nenhuma", "dados": "QUJD"}, "a impressora recusou: " + self.lp_message("Nenhuma")),
            ({"impressora": "-d", "dados": "QUJD"}, "nome de impressora invalido"),
            ({"impressora": RECEIPT_QUEUE, "dados": "QUJD\nREVG"}, "os dados da impressao vieram estragados"),
            ({"impressora": RECEIPT_QUEUE, "dados": " "}, "nada para imprimir"),
        ]
        before = len(self.cups.jobs(RECEIPT_QUEUE))
        for args, text in cases:
            with self.subTest(args=args):
                with self.assertRaises(PageError) as refused:
                    invoke(self.h, "imprimir_termica", args)
                self.assertEqual(str(refused.exception), text)
        self.assertEqual(len(self.cups.jobs(RECEIPT_QUEUE)), before)

    def test_abrir_fila_opens_the_queue_application_or_the_web_page(self):
        printers = self.h.home / "Library" / "Printers"
        (printers / "EPSON TM-T20.app" / "Contents").mkdir(parents=True, exist_ok=True)
        # The opener is not waited for: each call is awaited before the next one.
        already = len(self.h.opened())
        self.assertIsNone(invoke(self.h, "abrir_fila", {"impressora": "EPSON_TM_T20"}))
        self.assertEqual(self.h.wait_opened(already + 1)[already:], [[str(printers / "EPSON TM-T20.app")]])
        self.assertIsNone(invoke(self.h, "abrir_fila", {"impressora": " Caixa TM-T20 #1 "}))
        self.assertEqual(self.h.wait_opened(already + 2)[already + 1:], [["http://localhost:631/printers/Caixa_TM-T20_#1"]])
        with self.assertRaises(PageError) as refused:
            invoke(self.h, "abrir_fila", {"impressora": "-x"})
        self.assertEqual(str(refused.exception), "nome de impressora invalido")


# An lp that leaves at once without reading a byte, noting first whether the
# broken-pipe signal is ignored in it.
LP_GONE = """#!/bin/sh
grep '^SigIgn:' /proc/$$/status > "$HOME/lp-sinais"
exit 1
"""


def ignores_broken_pipe(status_line):
    """Whether a /proc status line "SigIgn:\t<hex mask>" has SIGPIPE in it."""
    return bool(int(status_line.split()[1], 16) & (1 << (signal.SIGPIPE - 1)))


class BrokenPipeFromThePage(unittest.TestCase):
    def test_an_lp_that_leaves_without_reading_costs_the_page_one_error(self):
        with Harness(stand_ins={"lp": LP_GONE}) as h:
            h.start_program()
            h.wait_report("carregou")
            # More than a pipe holds, so the program is still writing when lp is gone.
            with self.assertRaises(PageError) as refused:
                h.run_js("return await __QUORVANE__.invoke('imprimir_termica', "
                         "{impressora: 'Caixa', dados: btoa('\\x1b'.repeat(2 * 1024 * 1024))})", timeout=120)
            error = refused.exception.args[0]
            self.assertTrue(error == f"lp: {os.strerror(errno.EPIPE)} (os error {errno.EPIPE})"
                            or error.startswith("a impressora recusou: "), error)
            # The program ignores the signal, and lp had it back as the default.
            status = Path(f"/proc/{h.program.pid}/status").read_text().splitlines()
            self.assertTrue(ignores_broken_pipe(next(line for line in status if line.startswith("SigIgn:"))))
            self.assertFalse(ignores_broken_pipe((h.home / "lp-sinais").read_text()))
            # And it goes on answering.
            self.assertIsNone(h.program.poll())
            self.assertEqual(invoke(h, "versao_do_app", {}), VERSION)
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
