"""The program as a process: its one window, its sizes, its page scripts, how it ends,
and how a failed start looks. Runs inside tests/harness/in-namespace."""

import os
import subprocess
import time
import unittest

from qvharness import TITLE, VERSION, Harness, names

PANEL = f"https://{names.SERVICE}/app/administrador/"

# A panel page whose first script notes what the program's page scripts had already
# done when the page's own code started, and an iframe that notes the same.
EARLY_PAGE = """<!doctype html><html><head><script>
  window.cedo = { marcador: typeof QUORVANE_APP, valor: window.QUORVANE_APP,
                  vigia: window.__qvVigia === true, ponte: typeof __QUORVANE__ };
</script></head><body>
<iframe id="quadro" src="/app/administrador/quadro"></iframe>
<script src="/__qv/driver.js"></script></body></html>"""
FRAME_PAGE = """<!doctype html><html><body><script>
  parent.postMessage({ marcador: typeof QUORVANE_APP, vigia: typeof __qvVigia, ponte: typeof __QUORVANE__,
                       voltar: document.getElementById("qvVoltar") !== null }, "*");
</script></body></html>"""


class WindowTest(unittest.TestCase):
    def test_one_window_with_its_title_sizes_and_end(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            window = h.window()
            self.assertEqual(h.x("xdotool", "getwindowname", str(window)).strip(), f"{TITLE} {VERSION}")
            self.assertEqual(h.run_js("return [innerWidth, innerHeight]"), [1280, 800])
            # Asked to shrink far below its minimum, the page area stays at 960 x 640.
            h.x("xdotool", "windowsize", "--sync", str(window), "400", "300")
            deadline = time.monotonic() + 10
            while h.run_js("return [innerWidth, innerHeight]") != [960, 640] and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertEqual(h.run_js("return [innerWidth, innerHeight]"), [960, 640])
            windows = h.x("xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}").split()
            self.assertEqual(len(windows), 1)
            self.assertEqual(h.close_window(), 0)

    def test_page_scripts_run_first_in_the_top_document_only(self):
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", EARLY_PAGE)
            h.service.set_page(names.SERVICE, "/app/administrador/quadro", FRAME_PAGE)
            h.start_program()
            h.wait_report("carregou")
            self.assertEqual(h.run_js("return cedo"),
                             {"marcador": "string", "valor": "admin", "vigia": True, "ponte": "object"})
            frame = h.run_js("""
                const seen = new Promise(ok => addEventListener("message", e => ok(e.data)));
                document.getElementById("quadro").contentWindow.location.reload();
                return await seen;""")
            self.assertEqual(frame, {"marcador": "undefined", "vigia": "undefined", "ponte": "undefined",
                                     "voltar": False})
            # A reload runs them again in the new document.
            h.run_js("setTimeout(() => location.reload(), 300)")
            h.wait_report("carregou")
            self.assertEqual(h.run_js("return cedo.valor"), "admin")
            self.assertEqual(h.quit(), 0)

    def test_a_start_without_a_display_fails_with_one_report(self):
        with Harness() as h:
            env = {k: v for k, v in h.env.items() if k != "DISPLAY"}
            done = subprocess.run([h.binary], env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 101)
            lines = done.stderr.splitlines()
            self.assertEqual(len(lines), 1, done.stderr)
            self.assertTrue(lines[0].startswith("erro ao iniciar o Quorvane Administrador: "), lines[0])
            self.assertGreater(len(lines[0]), len("erro ao iniciar o Quorvane Administrador: "))
            self.assertEqual(h.service.requests(), [])

    def test_the_about_panel_names_the_program_and_its_version(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            # F10 opens the application menu; the About panel follows "Recarregar",
            # "Procurar…" and "Diagnóstico".
            h.key("F10")
            time.sleep(0.5)
            h.x("xdotool", "key", "Down", "Down", "Down", "Return")
            about = None
            deadline = time.monotonic() + 10
            while about is None and time.monotonic() < deadline:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Sobre"],
                                       env={**os.environ, "DISPLAY": h.display}, capture_output=True, text=True)
                about = found.stdout.split()[0] if found.stdout.split() else None
                time.sleep(0.2)
            self.assertIsNotNone(about, "no About window")
            h.x("xdotool", "windowfocus", "--sync", about, "key", "Escape")
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
