"""A day of real use, then the next: the login is still there after a restart, and the
web data is the user's alone. Runs inside tests/harness/in-namespace."""

import os
import sqlite3
import stat
import unittest

from qvharness import Harness, names

PANEL_PATH = "/app/administrador/"
DATA = "com.quorvane.sistemas.administrador"


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class SessionTest(unittest.TestCase):
    def test_a_login_survives_a_restart_and_a_session_cookie_does_not(self):
        with Harness() as h:
            # A cache folder left open to everyone (by an older version, say).
            cache = h.home / ".cache" / DATA
            cache.mkdir(parents=True)
            cache.chmod(0o755)
            # The service's own login answer sets one cookie, the page another.
            h.service.set_response(names.SERVICE, "/entrar", "ok", headers={
                "Set-Cookie": "login=servico; Max-Age=86400; Path=/; Secure; HttpOnly"})
            h.start_program()
            h.wait_report("carregou")
            h.run_js("""document.cookie = "sessao=abc123; max-age=86400; path=/; secure";
                        document.cookie = "temporario=1; path=/; secure";
                        await fetch("/entrar", { cache: "no-store" });""")
            self.assertEqual(h.quit(), 0)

            seen_before = len(h.service.requests(host=names.SERVICE, path=PANEL_PATH))
            h.start_program()
            h.wait_report("carregou")
            first = h.service.requests(host=names.SERVICE, path=PANEL_PATH)[seen_before]
            sent = sorted(part.strip() for part in first.headers.get("Cookie", "").split(";"))
            self.assertEqual(sent, ["login=servico", "sessao=abc123"])
            self.assertEqual(h.run_js("return document.cookie"), "sessao=abc123")

            # Cookies are logins: only the user may read where they are kept.
            data = h.home / ".local" / "share" / DATA
            store = data / "webkit" / "cookies.sqlite"
            self.assertEqual(mode(data), 0o700)
            self.assertEqual(mode(data / "webkit"), 0o700)
            self.assertEqual(mode(store), 0o600)
            # The HTTP cache holds the panel's answers (customers' data) the same way.
            self.assertEqual(mode(cache), 0o700)
            self.assertTrue(any(cache.iterdir()))
            with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
                kept = sorted(row[0] for row in db.execute("select name from moz_cookies"))
            self.assertEqual(kept, ["login", "sessao"])
            self.assertEqual(h.quit(), 0)

    def test_where_the_login_cannot_be_kept_the_user_is_told_and_the_panel_works(self):
        with Harness() as h:
            # Something that is no folder stands where the program keeps its data.
            blocked = h.home / ".local" / "share" / DATA
            blocked.parent.mkdir(parents=True)
            blocked.write_text("nao e uma pasta")
            h.start_program()
            h.wait_report("carregou")
            notice = h.wait_accessible(
                lambda n: n["role"] == "label" and n["text"].startswith("O login não será guardado neste computador: "),
                "the notice")
            self.assertIn(str(blocked), notice["text"])
            # The panel is there all the same, and its login lasts while the program runs.
            h.run_js('document.cookie = "sessao=abc123; max-age=86400; path=/; secure";')
            self.assertEqual(h.run_js("return document.cookie"), "sessao=abc123")
            self.assertEqual(blocked.read_text(), "nao e uma pasta")
            self.assertEqual(h.quit(), 0)
            self.assertIn("aviso: o login não será guardado: ", h.program_messages())


if __name__ == "__main__":
    unittest.main()
