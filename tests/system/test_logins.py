"""Logins a server asks for (HTTP authentication): the service's own https pages get
the program's dialog, in its words, and the user's answer; a site in a frame never gets
to ask for a password. Runs inside tests/harness/in-namespace."""

import json
import unittest

from qvharness import Harness, names, wait_for

PANEL = f"https://{names.SERVICE}/app/administrador/"
FRAME = f"https://{names.FORA}/quadro"
PROTECTED = f"https://{names.SERVICE}/protegido"
USER, PASSWORD = "maria.souza", "s3nha forte!"
# The server's own words, shown as text and never as markup.
REALM = "Painel <b>interno</b>"
QUESTION = f"O servidor {names.SERVICE} pede usuário e senha."
WRONG = "Usuário ou senha não conferem."
EXPECTED = "Basic bWFyaWEuc291emE6czNuaGEgZm9ydGUh"  # USER:PASSWORD

PAGE = f"""<!doctype html><html><body style="margin:0">
<iframe id="quadro" src="{FRAME}" style="width:480px;height:300px;border:0"></iframe>
<script src="/__qv/driver.js"></script></body></html>"""


def shows(node, text):
    return text in node["name"] or text in node["text"]


class LoginTest(unittest.TestCase):
    def session(self):
        h = Harness()
        self.addCleanup(h.close)
        h.__enter__()
        h.service.set_page(names.SERVICE, "/app/administrador/", PAGE)
        h.service.set_login(None, "/protegido", USER, PASSWORD, REALM)
        h.start_program()
        self.frame = h.wait_report("carregou", href=FRAME)["pagina"]
        h.wait_report("carregou", href=PANEL)
        return h

    def dialog(self, h, *texts):
        """Waits for the login dialog showing every one of `texts`; focuses it."""
        h.wait_accessible(lambda n: n["role"] == "dialog", "the login dialog")
        for text in texts:
            h.wait_accessible(lambda n: shows(n, text), repr(text))
        found = wait_for(lambda: h.x("xdotool", "search", "--onlyvisible", "--name", "senha$").split(),
                         "the login dialog's window")
        h.x("xdotool", "windowfocus", "--sync", found[-1])

    def no_dialog(self, h):
        return not [n for n in h.accessible() if n["role"] == "dialog"]

    def test_a_frame_of_another_site_gets_no_login_dialog(self):
        h = self.session()
        # A frame of another site, nested in the one the panel shows, answers 401: it
        # shows its own page of refusal, and nobody is asked for a password.
        body = h.run_js("const f = document.createElement('iframe'); f.src = '/protegido';"
                        "const loaded = new Promise(ok => f.onload = ok); document.body.appendChild(f);"
                        "await loaded; return f.contentDocument.body.innerText.trim()", page=self.frame)
        self.assertEqual(body, "acesso negado: login exigido")
        asked = h.service.requests(host=names.FORA, path="/protegido")
        self.assertTrue(asked)
        self.assertFalse([r for r in asked if "Authorization" in r.headers])
        self.assertTrue(self.no_dialog(h), h.accessible())
        self.assertFalse([n for n in h.accessible() if shows(n, "senha")])
        self.assertEqual(h.run_js("return location.href"), PANEL)
        self.assertEqual(h.quit(), 0)

    def test_the_services_page_gets_the_programs_dialog_and_the_users_answer(self):
        h = self.session()
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(PROTECTED)}; }}, 50)")
        # Named by the program, the realm as plain text; Escape cancels and the page
        # shows the server's refusal.
        self.dialog(h, QUESTION, "Área: " + REALM)
        labels = {n["name"] for n in h.accessible()}
        self.assertTrue({"Usuário", "Senha", "Cancelar", "Entrar"} <= labels, labels)
        h.x("xdotool", "key", "Escape")
        wait_for(lambda: self.no_dialog(h), "the dialog closed")
        h.wait_text("acesso negado")
        # Asked again on a reload; a wrong password is said so on the next try.
        h.key("F5")
        self.dialog(h, QUESTION)
        self.assertFalse([n for n in h.accessible() if shows(n, WRONG)])
        h.x("xdotool", "type", "--delay", "20", USER)
        h.x("xdotool", "key", "Tab")
        h.x("xdotool", "type", "--delay", "20", "errada")
        h.press("Entrar")
        self.dialog(h, QUESTION, WRONG)
        h.x("xdotool", "type", "--delay", "20", USER)
        h.x("xdotool", "key", "Tab")
        h.x("xdotool", "type", "--delay", "20", PASSWORD)
        h.x("xdotool", "key", "Return")
        h.wait_report("carregou", href=PROTECTED)
        self.assertEqual(h.service.requests(host=names.SERVICE, path="/protegido")[-1].headers.get("Authorization"),
                         EXPECTED)
        wait_for(lambda: self.no_dialog(h), "the dialog closed")
        self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
