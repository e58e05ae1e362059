"""A page process that dies: the page comes back at once, and a second death soon
after waits for the user. Runs inside tests/harness/in-namespace."""

import os
import signal
import time
import unittest

from qvharness import Harness, names


class PageProcessTest(unittest.TestCase):
    def kill_page(self, h):
        pids = []
        deadline = time.monotonic() + 20
        while not pids and time.monotonic() < deadline:
            pids = h.web_processes()
            time.sleep(0.1)
        self.assertTrue(pids, "no page process")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)

    def test_a_dead_page_comes_back_at_once_and_twice_in_a_row_waits_for_the_user(self):
        page = f"https://{names.SERVICE}/app/administrador/caixa"
        with Harness() as h:
            h.service.set_driver_page(names.SERVICE, "/app/administrador/caixa")
            h.start_program()
            h.wait_report("carregou")
            h.run_js("setTimeout(() => { location.href = '/app/administrador/caixa'; }, 100)")
            h.wait_report("carregou", href=page)
            self.kill_page(h)
            h.wait_report("carregou", href=page, timeout=60)
            self.assertEqual(h.run_js("return 1 + 1"), 2)

            self.kill_page(h)
            text = h.wait_text("A página parou de funcionar", "Recarregar", page, timeout=60)
            self.assertNotIn("Tentar de novo", text)
            time.sleep(3)
            self.assertEqual(len(h.service.requests(path="/app/administrador/caixa")), 2)
            h.key("Return")
            h.wait_report("carregou", href=page, timeout=60)
            self.assertEqual(h.program.poll(), None)
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
