"""The page marker and the "Voltar" button on the program's pages, and the splash page
on its way to the panel, online and offline. Runs inside tests/harness/in-namespace.

Online and offline are real: the engine takes its network state from GLib's network
monitor, which calls the machine online while it has a default route. The namespace
starts without one; Connection adds and removes one on its spare veth device. Nothing
is sent through it: every test host resolves to 127.0.0.1.
"""

import json
import os
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from qvharness import Harness, names  # noqa: E402
from qvharness.network import Connection  # noqa: E402

PANEL = f"https://{names.SERVICE}/app/administrador/"
BUTTON_TEXT = "\u2190 Voltar"
OFFLINE_MESSAGE = "Sem internet \u2014 o painel abre assim que a conexao voltar."
# Any path of the program's own origin serves the splash page.
SPLASH = "quorvane-app://localhost/qualquer/caminho"
SPLASH_BLUE = (31, 95, 191)
WAIT_MS = 2400

BUILD = Path(os.environ.get("QV_BUILD_DIR") or Path(os.environ.get("QV_BINARY", "./x")).parent)
GENERATED = BUILD / "src" / "config" / "generated" / "web"

# The button's inline style, declaration by declaration in the order it must be
# written, with the value each one must leave on the element.
BUTTON_STYLE = [
    ("position", {"position": "fixed"}),
    ("top", {"top": "12px"}),
    ("left", {"left": "12px"}),
    ("z-index", {"z-index": "2147483647"}),
    ("min-height", {"min-height": "44px"}),
    ("padding", {"padding": "0px 18px"}),
    ("border-radius", {"border-radius": "999px"}),
    ("border", {"border-style": "none"}),
    ("background", {"background-color": "rgb(31, 95, 191)"}),
    ("color", {"color": "rgb(255, 255, 255)"}),
    ("font", {"font-weight": "700", "font-size": "15px", "font-family": "system-ui, sans-serif"}),
    ("box-shadow", {"box-shadow": "rgba(0, 0, 0, 0.25) 0px 4px 14px"}),
    ("cursor", {"cursor": "pointer"}),
]

DESCRIBE_BUTTON = """
const botoes = document.querySelectorAll("#qvVoltar");
const b = botoes[0];
if (!b) return { quantos: 0 };
return { quantos: botoes.length, tag: b.tagName, tipo: b.type, texto: b.textContent,
         ultimo: document.body.lastElementChild === b, estilo: b.getAttribute("style"),
         valores: Object.fromEntries(%s.map(p => [p, b.style.getPropertyValue(p)])) };
"""

# A page that already has its own element with the button's id.
OWN_BUTTON_PAGE = """<!doctype html><html><body><h1>Baixar</h1>
<button id="qvVoltar">proprio</button>
<script src="/__qv/driver.js"></script></body></html>"""

# A document without a body: an SVG image shown on its own.
SVG_PAGE = """<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">
<title>Figura</title><rect width="200" height="200" fill="#1F5FBF"/>
<script href="/__qv/driver.js"/></svg>"""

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
    page = (GENERATED / "index.html").read_text(encoding="utf-8")
    page = page.replace("<head>", "<head>\n" + RECORDER, 1)
    return page.replace("</body>", '<script src="/__qv/driver.js"></script>\n</body>', 1)


def go(h, url):
    """Sends the window's current page to `url`; returns the new page's report."""
    h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(url)}; }}, 50)")
    return h.wait_report("carregou", href=url)


def shorthand(name):
    """The shorthand a property written back by the engine belongs to (some come back
    as their longhands)."""
    if name.endswith("-radius"):
        return "border-radius"
    if name == "line-height":
        return "font"
    return next((s for s in ("font", "padding", "border", "background") if name.startswith(s + "-")), name)


def declared_order(style):
    """The shorthands of an inline style text, in order, runs of longhands folded."""
    order = []
    for declaration in filter(None, (d.strip() for d in style.split(";"))):
        group = shorthand(declaration.split(":", 1)[0].strip())
        if not order or order[-1] != group:
            order.append(group)
    return order


class Screen:
    """The page area of the program's window, read from a picture of the window."""

    def __init__(self, h, inner_size):
        self.h, (self.width, self.height) = h, inner_size
        self.folder = Path(tempfile.mkdtemp(prefix="telas-", dir=h.dir))
        self.count = 0

    def grab(self):
        self.count += 1
        path = self.folder / f"{self.count}.ppm"
        self.h.x("import", "-window", str(self.h.window()), "-depth", "8", str(path))
        data = path.read_bytes()
        # P6: magic, width, height, maximum, then RGB bytes.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        width, height = int(fields[1]), int(fields[2])
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        pixels = data[at + 1:]
        # The page area is the bottom-centre rectangle of the window.
        left = (width - self.width) // 2
        top = height - left - self.height
        return Picture(pixels, width, left, top, self.width, self.height)

    def wait(self, what, test, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            picture = self.grab()
            if test(picture):
                return picture
            if time.monotonic() > deadline:
                raise TimeoutError(f"the window never showed {what}")
            time.sleep(0.1)


class Picture:
    def __init__(self, pixels, stride, left, top, width, height):
        self.pixels, self.stride, self.left, self.top = pixels, stride, left, top
        self.width, self.height = width, height

    def at(self, x, y):
        i = ((self.top + y) * self.stride + self.left + x) * 3
        return tuple(self.pixels[i:i + 3])

    def band(self, top, bottom):
        """The rows [top, bottom) of the page area, as RGB triples."""
        return [self.at(x, y) for y in range(top, bottom) for x in range(self.width)]

    def is_splash(self):
        # The page's background away from its pictures, its text and the button.
        return all(close(self.at(x, y), SPLASH_BLUE) for x, y in
                   ((self.width - 30, 30), (self.width - 30, self.height // 2), (30, self.height // 2)))

    def notice_line(self):
        # The notice line sits 22px above the bottom edge in 12px type.
        return self.band(self.height - 50, self.height - 10)


def close(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def lit(pixels):
    """How many pixels stand out from the splash page's background."""
    return sum(1 for p in pixels if not close(p, SPLASH_BLUE, 20))


class BackButtonTest(unittest.TestCase):
    def assert_button(self, h, url):
        names_ = sorted({p for _, values in BUTTON_STYLE for p in values})
        button = h.run_js(DESCRIBE_BUTTON % json.dumps(names_))
        self.assertEqual(button["quantos"], 1, url)
        self.assertEqual((button["tag"], button["tipo"], button["texto"], button["ultimo"]),
                         ("BUTTON", "button", BUTTON_TEXT, True), url)
        self.assertEqual(declared_order(button["estilo"]), [name for name, _ in BUTTON_STYLE], button["estilo"])
        for _, values in BUTTON_STYLE:
            for prop, value in values.items():
                self.assertEqual(button["valores"][prop], value, f"{prop} on {url}")

    def test_marker_everywhere_and_the_button_outside_the_panel(self):
        cases = [
            (PANEL, False),
            (f"https://{names.SERVICE}/app/relatorios/vendas", False),
            (f"https://{names.WWW}/app/administrador/", False),
            (f"https://{names.SERVICE}/baixar/", True),
            (f"https://{names.SERVICE}/", True),
            (f"https://{names.SERVICE}/app", True),
            (f"https://{names.SERVICE}/App/", True),
            (f"https://{names.SERVICE}/apps/", True),
            (f"https://{names.SERVICE}/baixar/app/", True),
            (f"https://{names.SERVICE}/baixar/figura.svg", False),  # no body to put it in
        ]
        with Harness() as h:
            h.service.set_response(None, "/baixar/figura.svg", SVG_PAGE, content_type="image/svg+xml")
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            for url, button in cases:
                with self.subTest(url):
                    report = go(h, url)
                    self.assertEqual((report["quorvaneApp"], report["valorQuorvaneApp"]), ("string", "admin"))
                    self.assertEqual(report["voltar"], button)
                    if button:
                        self.assert_button(h, url)
                    else:
                        self.assertEqual(h.run_js("return document.querySelectorAll('#qvVoltar').length"), 0)
            self.assertEqual(h.quit(), 0)

    def test_one_button_however_often_the_script_runs(self):
        script = (GENERATED / "voltar.js").read_text(encoding="utf-8")
        downloads = f"https://{names.SERVICE}/baixar/"
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/baixar/proprio", OWN_BUTTON_PAGE)
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            go(h, downloads)
            with self.subTest("the same script again in the same document"):
                self.assertEqual(h.run_js(script + "\nreturn document.querySelectorAll('#qvVoltar').length"), 1)
                self.assert_button(h, downloads)
            with self.subTest("a reload"):
                h.run_js("setTimeout(() => location.reload(), 50)")
                h.wait_report("carregou", href=downloads)
                self.assert_button(h, downloads)
            with self.subTest("a page with its own qvVoltar"):
                go(h, f"https://{names.SERVICE}/baixar/proprio")
                self.assertEqual(h.run_js("return [...document.querySelectorAll('#qvVoltar')].map(e => e.textContent)"),
                                 ["proprio"])
            self.assertEqual(h.quit(), 0)

    def test_a_click_goes_back_or_to_the_panel(self):
        downloads = f"https://{names.SERVICE}/baixar/"
        home = f"https://{names.SERVICE}/"
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            with self.subTest("one history entry: to the panel, as a new entry"):
                h.run_js(f"setTimeout(() => location.replace({json.dumps(downloads)}), 50)")
                h.wait_report("carregou", href=downloads)
                self.assertEqual(h.run_js("return history.length"), 1)
                h.click_element("#qvVoltar")
                h.wait_report("carregou", href=PANEL)
                self.assertEqual(h.run_js("return history.length"), 2)
            with self.subTest("two history entries: one back"):
                go(h, home)
                self.assertEqual(h.run_js("return history.length"), 3)
                h.click_element("#qvVoltar")
                h.wait_report("carregou", href=PANEL)
                # Back, not a new visit: the entry of the home page is still ahead.
                self.assertEqual(h.run_js("return history.length"), 3)
                h.run_js("setTimeout(() => history.forward(), 50)")
                h.wait_report("carregou", href=home)
            self.assertEqual(h.quit(), 0)

    def test_a_path_change_without_a_new_document_keeps_what_there_was(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            count = "return document.querySelectorAll('#qvVoltar').length"
            cases = [
                (f"https://{names.SERVICE}/baixar/", "/app/administrador/clientes", 1),
                (PANEL, "/baixar/", 0),
                (f"https://{names.SERVICE}/", "/App/", 1),
            ]
            for start, new_path, buttons in cases:
                with self.subTest(start=start, to=new_path):
                    go(h, start)
                    self.assertEqual(h.run_js(count), buttons)
                    h.run_js(f"history.pushState({{}}, '', {json.dumps(new_path)})")
                    h.run_js("history.replaceState({}, '', location.pathname + '?de-novo=1')")
                    self.assertEqual(h.run_js("return location.pathname"), new_path)
                    self.assertEqual(h.run_js(count), buttons)
            self.assertEqual(h.quit(), 0)


class SplashTest(unittest.TestCase):
    """The splash page itself, served by the program on its own origin."""

    def setUp(self):
        Connection.down()
        self.addCleanup(Connection.down)

    def test_online_it_moves_on_to_the_panel_after_its_wait(self):
        downloads = f"https://{names.SERVICE}/baixar/"
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            Connection.up()
            Connection.wait_engine(h, True)
            go(h, downloads)
            # A fresh engine process shows the page: on a machine without graphics
            # hardware its first picture can come after the wait, so the window is
            # not looked at here.
            sent = h.run_js(f"const t = Date.now(); setTimeout(() => {{ location.href = {json.dumps(SPLASH)}; }}, 0);"
                            "return t")
            h.wait_report("carregou", href=PANEL, timeout=30)
            left = h.run_js("return performance.timeOrigin")
            self.assertGreaterEqual(left - sent, WAIT_MS)
            # The splash page replaced itself: the panel took its place in the history.
            self.assertEqual(h.run_js("return history.length"), 3)
            h.run_js("setTimeout(() => history.back(), 50)")
            h.wait_report("carregou", href=downloads)
            h.run_js("setTimeout(() => history.forward(), 50)")
            h.wait_report("carregou", href=PANEL)
            self.assertEqual(h.quit(), 0)

    def test_offline_it_shows_the_message_waits_and_moves_on_when_the_connection_returns(self):
        with Harness() as h:
            h.service.set_page(names.SERVICE, COPY_PATH, splash_copy())
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            self.assertIs(h.run_js("return navigator.onLine"), False)
            screen = Screen(h, h.run_js("return [innerWidth, innerHeight]"))

            # The same page from the service shows the message as text a test can read:
            # the program's own copy must look the same where the message is.
            go(h, COPY)
            self.assertEqual(h.run_js("return document.getElementById('aviso').textContent"), OFFLINE_MESSAGE)
            reference = screen.wait("the copy", Picture.is_splash).notice_line()
            self.assertGreater(lit(reference), 100)

            panel_requests = len(h.service.requests(path="/app/administrador/"))
            h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(SPLASH)}; }}, 0)")
            shown = screen.wait("the splash page", Picture.is_splash)
            differing = sum(1 for a, b in zip(shown.notice_line(), reference) if not close(a, b, 24))
            self.assertLess(differing, len(reference) // 200, "the notice line differs from the message")

            time.sleep((WAIT_MS + 1500) / 1000)
            self.assertTrue(screen.grab().is_splash())
            self.assertEqual(len(h.service.requests(path="/app/administrador/")), panel_requests)

            with self.subTest("its Voltar button goes back"):
                h.x("xdotool", "mousemove", "--sync", *self.page_point(h, screen, 40, 34), "click", "1")
                h.wait_report("carregou", href=COPY)

            with self.subTest("the panel once the connection returns"):
                h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(SPLASH)}; }}, 0)")
                screen.wait("the splash page", Picture.is_splash)
                Connection.up()
                h.wait_report("carregou", href=PANEL, timeout=20)
                self.assertEqual(h.run_js("return history.length"), 3)
            self.assertEqual(h.quit(), 0)

    @staticmethod
    def page_point(h, screen, x, y):
        """Screen coordinates of a point of the page area."""
        geometry = dict(line.split("=", 1) for line in
                        h.x("xdotool", "getwindowgeometry", "--shell", str(h.window())).split())
        border = (int(geometry["WIDTH"]) - screen.width) // 2
        left = int(geometry["X"]) + border
        top = int(geometry["Y"]) + int(geometry["HEIGHT"]) - border - screen.height
        return str(left + x), str(top + y)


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
        go(h, f"https://{names.SERVICE}/baixar/")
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
        go(h, f"https://{names.SERVICE}/baixar/")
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
        go(h, f"https://{names.SERVICE}/baixar/")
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
            go(h, f"https://{names.SERVICE}/baixar/")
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
