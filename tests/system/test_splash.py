"""The splash page on its way to the panel, online and offline: served by the program
on its own origin as the start page of a build whose panel address cannot be used, and
its script read through a copy served from the stand-in. Runs inside
tests/harness/in-namespace.

Online and offline are real: the engine takes its network state from GLib's network
monitor, which calls the machine online while it has a default route. The namespace
starts without one; Connection adds and removes one on its spare veth device. Nothing
is sent through it: every test host resolves to 127.0.0.1.
"""

import json
import os
import tempfile
import time
import unittest
from pathlib import Path

from qvharness import GENERATED_WEB, Harness, names
from qvharness.network import Connection

PANEL = f"https://{names.SERVICE}/app/administrador/"
OFFLINE_MESSAGE = "Sem internet \u2014 o painel abre assim que a conexao voltar."
SPLASH_BLUE = (31, 95, 191)
WAIT_MS = 2400

# What the test's copy of the splash page reports: when its script started, what the
# page showed then, and each network event as it comes (before the page's own
# listeners see it).
RECORDER = """<script>
  window.qvInicio = Date.now();
  const qvRede = (evento) => fetch("/__qv/relatorio", { method: "POST", keepalive: true,
    body: JSON.stringify({ tipo: "rede", evento: evento, href: location.href, inicio: window.qvInicio,
                           t: Date.now(), online: navigator.onLine,
                           aviso: document.getElementById("aviso")?.textContent ?? null }) });
  addEventListener("online", () => qvRede("online"));
  addEventListener("offline", () => qvRede("offline"));
  document.addEventListener("DOMContentLoaded", () => qvRede("inicio"));
</script>"""
COPY_PATH = "/abertura/"
COPY = f"https://{names.SERVICE}{COPY_PATH}"


def splash_copy():
    """The splash page as built into the program, served from the service with the
    recorder and the driver, so that a test can read what its script did."""
    page = (GENERATED_WEB / "index.html").read_text(encoding="utf-8")
    page = page.replace("<head>", "<head>\n" + RECORDER, 1)
    return page.replace("</body>", '<script src="/__qv/driver.js"></script>\n</body>', 1)


class Screen:
    """The page area of the program's window, read from pictures of the window."""

    def __init__(self, h, inner_size):
        self.h, (self.width, self.height) = h, inner_size
        self.folder = Path(tempfile.mkdtemp(prefix="telas-", dir=h.dir))
        self.count = 0

    def grab(self):
        self.count += 1
        window = self.h.picture(self.folder / f"{self.count}.ppm")
        # The page area is the bottom-centre rectangle of the window.
        left = (window.width - self.width) // 2
        top = window.height - left - self.height
        return window.crop(left, top, self.width, self.height)

    def wait(self, what, test, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            picture = self.grab()
            if test(picture):
                return picture
            if time.monotonic() > deadline:
                raise TimeoutError(f"the window never showed {what}")
            time.sleep(0.1)


def is_splash(page):
    # The page's background away from its pictures, its text and the button.
    return all(close(page.at(x, y), SPLASH_BLUE) for x, y in
               ((page.width - 30, 30), (page.width - 30, page.height // 2), (30, page.height // 2)))


def notice_line(page):
    # The notice line sits 22px above the bottom edge in 12px type.
    return page.band(page.height - 50, page.height - 10)


def close(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def lit(pixels):
    """How many pixels stand out from the splash page's background."""
    return sum(1 for p in pixels if not close(p, SPLASH_BLUE, 20))


class SplashTest(unittest.TestCase):
    """The splash page itself, served by the program on its own origin. It is the start
    page of a build whose panel address cannot be used (QV_SPLASH_BINARY: its service
    host makes that address unparseable); no web page can open the program's pages."""

    def setUp(self):
        Connection.down()
        self.addCleanup(Connection.down)

    def test_a_build_without_a_usable_panel_address_starts_on_the_splash_page(self):
        with Harness() as h:
            # The same page from the service shows the message as text a test can read:
            # the program's own copy must look the same where the message is.
            h.service.set_page(names.SERVICE, COPY_PATH, splash_copy())
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            self.assertIs(h.run_js("return navigator.onLine"), False)
            screen = Screen(h, h.run_js("return [innerWidth, innerHeight]"))
            h.go(COPY)
            self.assertEqual(h.run_js("return document.getElementById('aviso').textContent"), OFFLINE_MESSAGE)
            reference = notice_line(screen.wait("the copy", is_splash))
            self.assertGreater(lit(reference), 100)
            self.assertEqual(h.quit(), 0)

            h.binary = os.environ["QV_SPLASH_BINARY"]
            requests = len(h.service.requests())
            h.start_program()
            shown = screen.wait("the splash page", is_splash)
            differing = sum(1 for a, b in zip(notice_line(shown), reference) if not close(a, b, 24))
            self.assertLess(differing, len(reference) // 200, "the notice line differs from the message")
            # Past its wait, online too, it stays: there is no panel to go to.
            Connection.up()
            time.sleep((WAIT_MS + 3500) / 1000)
            self.assertTrue(is_splash(screen.grab()))
            self.assertEqual(len(h.service.requests()), requests)
            self.assertEqual(h.quit(), 0)


class SplashScriptTest(unittest.TestCase):
    """The splash page's script, read through a copy served from the service (the
    program's own origin has no driver): when it moves on, what it shows, and what
    the engine's online and offline events do to it."""

    def setUp(self):
        Connection.down()
        self.addCleanup(Connection.down)

    def harness(self):
        h = Harness()
        h.__enter__()
        self.addCleanup(h.close)
        h.service.set_page(names.SERVICE, COPY_PATH, splash_copy())
        h.start_program()
        h.wait_report("carregou", href=PANEL)
        return h

    def test_online_it_replaces_itself_with_the_panel_after_2400_ms(self):
        h = self.harness()
        Connection.up()
        Connection.wait_engine(h, True)
        h.go(f"https://{names.SERVICE}/baixar/")
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(COPY)}; }}, 0)")
        start = h.wait_report("rede", evento="inicio")
        self.assertEqual((start["online"], start["aviso"]), (True, ""))
        h.wait_report("carregou", href=PANEL)
        waited = h.run_js("return performance.timeOrigin") - start["inicio"]
        # The page's own time to parse comes on top of its wait, and nothing else.
        self.assertGreaterEqual(waited, WAIT_MS)
        self.assertLess(waited, WAIT_MS + 1500)
        self.assertEqual(h.run_js("return history.length"), 3)
        self.assertEqual(h.quit(), 0)

    def test_offline_at_load_it_shows_the_message_at_once_and_waits_for_the_online_event(self):
        h = self.harness()
        h.go(f"https://{names.SERVICE}/baixar/")
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(COPY)}; }}, 0)")
        start = h.wait_report("rede", evento="inicio")
        self.assertEqual((start["online"], start["aviso"]), (False, OFFLINE_MESSAGE))
        h.wait_report("carregou", href=COPY)
        time.sleep(max(0.0, (start["inicio"] + WAIT_MS + 1500) / 1000 - time.time()))
        self.assertEqual(h.run_js("return [location.href, document.getElementById('aviso').textContent]"),
                         [COPY, OFFLINE_MESSAGE])
        self.assertEqual(len(h.service.requests(path="/app/administrador/")), 1)
        Connection.up()
        online = h.wait_report("rede", evento="online", timeout=20)
        h.wait_report("carregou", href=PANEL)
        # At once on the event: the panel's request starts as the event arrives.
        self.assertLess(h.run_js("return performance.timeOrigin") - online["t"], 1000)
        self.assertEqual(h.run_js("return history.length"), 3)
        self.assertEqual(h.quit(), 0)

    def test_the_offline_event_during_the_wait_cancels_the_move(self):
        # The engine passes a change of the network on to its pages some 3 s after it
        # happens (2.8 to 3.8 s measured here), longer than the page waits. So the
        # connection goes away shortly before the page loads: the page starts online,
        # and the offline event comes during its wait. A machine slower or faster than
        # that aim gets another attempt, aimed by what the last one saw.
        h = self.harness()
        Connection.up()
        Connection.wait_engine(h, True)
        h.go(f"https://{names.SERVICE}/baixar/")
        delay = 2.1
        for _ in range(4):
            Connection.down()
            time.sleep(delay)
            h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(COPY)}; }}, 0)")
            start = h.wait_report("rede", evento="inicio")
            if start["online"]:
                try:
                    offline = h.wait_report("rede", evento="offline", inicio=start["inicio"], timeout=8)
                except TimeoutError:  # the page moved on before the event came
                    offline = {"t": start["inicio"] + WAIT_MS + 1000}
                late = offline["t"] - start["inicio"] - WAIT_MS / 2
                if late < WAIT_MS / 2 - 300:
                    break
                delay += late / 1000
            else:
                delay -= 1.0
            # Start again from a page of the service, online.
            Connection.up()
            h.wait_report("carregou", href=PANEL, timeout=20)
            Connection.wait_engine(h, True)
            h.go(f"https://{names.SERVICE}/baixar/")
        else:
            self.fail("the offline event never came during the page's wait")
        self.assertEqual(offline["aviso"], "", "the message waits for the event")
        time.sleep(max(0.0, (start["inicio"] + WAIT_MS + 1500) / 1000 - time.time()))
        self.assertEqual(h.run_js("return [location.href, document.getElementById('aviso').textContent]"),
                         [COPY, OFFLINE_MESSAGE])
        requests = len(h.service.requests(path="/app/administrador/"))
        Connection.up()
        h.wait_report("carregou", href=PANEL, timeout=20)
        self.assertEqual(len(h.service.requests(path="/app/administrador/")), requests + 1)
        self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
