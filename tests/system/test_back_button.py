"""The page marker and the "Voltar" button on the program's pages: on every page of the
service, the button outside the panel only, once, and a click goes back or to the
panel. Runs inside tests/harness/in-namespace."""

import json
import unittest

from qvharness import GENERATED_WEB, Harness, names

PANEL = f"https://{names.SERVICE}/app/administrador/"
BUTTON_TEXT = "\u2190 Voltar"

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
                    report = h.go(url)
                    self.assertEqual((report["quorvaneApp"], report["valorQuorvaneApp"]), ("string", "admin"))
                    self.assertEqual(report["voltar"], button)
                    if button:
                        self.assert_button(h, url)
                    else:
                        self.assertEqual(h.run_js("return document.querySelectorAll('#qvVoltar').length"), 0)
            self.assertEqual(h.quit(), 0)

    def test_one_button_however_often_the_script_runs(self):
        script = (GENERATED_WEB / "voltar.js").read_text(encoding="utf-8")
        downloads = f"https://{names.SERVICE}/baixar/"
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/baixar/proprio", OWN_BUTTON_PAGE)
            h.start_program()
            h.wait_report("carregou", href=PANEL)
            h.go(downloads)
            with self.subTest("the same script again in the same document"):
                self.assertEqual(h.run_js(script + "\nreturn document.querySelectorAll('#qvVoltar').length"), 1)
                self.assert_button(h, downloads)
            with self.subTest("a reload"):
                h.run_js("setTimeout(() => location.reload(), 50)")
                h.wait_report("carregou", href=downloads)
                self.assert_button(h, downloads)
            with self.subTest("a page with its own qvVoltar"):
                h.go(f"https://{names.SERVICE}/baixar/proprio")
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
                h.go(home)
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
                    h.go(start)
                    self.assertEqual(h.run_js(count), buttons)
                    h.run_js(f"history.pushState({{}}, '', {json.dumps(new_path)})")
                    h.run_js("history.replaceState({}, '', location.pathname + '?de-novo=1')")
                    self.assertEqual(h.run_js("return location.pathname"), new_path)
                    self.assertEqual(h.run_js(count), buttons)
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
