"""The system's opener never holds the window: an opener that waits for the browser
it starts (as a generic xdg-open may) leaves the window answering at once. Runs inside
tests/harness/in-namespace."""

import json
import unittest
from pathlib import Path

from qvharness import Harness, descendants, names, wait_for

OUTSIDE = f"https://{names.FORA}/pagamento?pedido=7"

# Records its arguments, then waits as if for the browser it started.
SLOW_OPENER = """#!/usr/bin/python3
import json, sys, time
with open({log!r}, "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\\n")
time.sleep(60)
"""


def running_openers(h):
    found = []
    for pid in descendants(h.program.pid):
        try:
            if str(h.bin_dir / "xdg-open") in Path(f"/proc/{pid}/cmdline").read_text():
                found.append(pid)
        except OSError:
            pass
    return found


class OpenerTest(unittest.TestCase):
    def test_the_window_answers_while_the_opener_still_runs(self):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        log = h.dir / "abridor.log"
        log.touch()
        (h.bin_dir / "xdg-open").write_text(SLOW_OPENER.format(log=str(log)))
        h.start_program()
        h.wait_report("carregou")
        width = h.run_js("return innerWidth")
        # The service's page sends an address out by its own script.
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(OUTSIDE)}; }}, 50)")
        wait_for(lambda: log.read_text().strip(), "the opener called")
        self.assertEqual([json.loads(line) for line in log.read_text().splitlines()], [[OUTSIDE]])
        # The page answers, and the window takes a key, while the opener sleeps on.
        self.assertEqual(h.run_js("return 6 * 7", timeout=10), 42)
        h.key("ctrl+plus")
        wait_for(lambda: h.run_js("return innerWidth", timeout=10) < width, "the zoom changed", timeout=10)
        self.assertTrue(running_openers(h), "the opener ended early: nothing was proven")
        self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
