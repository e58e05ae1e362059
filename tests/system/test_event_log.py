"""The program's own log of events, registro.log in its state folder, as the real
program leaves it: what a session did, one timed line per event; none of the secrets
that went by on the way (a cookie, the app token, an address's query and fragment, a
receipt's bytes, the home folder); every line already recorded when the program is
killed; and the file giving way to registro.log.1 near 1 MiB.

The receipt goes through a private CUPS scheduler (qvharness.cups) to a real raw queue.
Runs inside tests/harness/in-namespace (as CTest does).
"""

import base64
import json
import os
import re
import signal
import socket
import stat
import time
import unittest
from pathlib import Path

from qvharness import VERSION, Harness, PageError, names, wait_for
from qvharness.cups import RECEIPT_QUEUE, printing_session

TOKEN = os.environ.get("QV_APP_TOKEN", "QVADM-2f8c71d9")
STATE = Path(".local") / "state" / "com.quorvane.sistemas.administrador"
PANEL = f"https://{names.SERVICE}/app/administrador/"
LIMIT = 1024 * 1024
# "2026-03-05T14:03:12.045-03:00 kind text"
LINE = re.compile(r"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d) (\S+) (.*)")
CSV = "data;valor\n2026-12-01;10,50\n"
ATTACHMENT = {"Content-Disposition": 'attachment; filename="relatorio.csv"'}


def state_folder(h):
    return h.home / STATE


def events(h):
    """[(kind, text)] of registro.log; every line must have its time."""
    found = []
    for line in (state_folder(h) / "registro.log").read_text().splitlines():
        match = LINE.fullmatch(line)
        if not match:
            raise AssertionError(f"a line without its time: {line!r}")
        found.append((match[2], match[3]))
    return found


def wait_event(h, kind, pattern, timeout=60.0):
    """The first event of `kind` whose text matches `pattern` (a regular expression)."""
    def seen():
        if not (state_folder(h) / "registro.log").exists():
            return None
        return next((text for k, text in events(h) if k == kind and re.fullmatch(pattern, text)), None)
    try:
        return wait_for(seen, f"a {kind} event {pattern!r} in the log", timeout)
    except TimeoutError as error:
        raise TimeoutError(f"{error}; the log holds {events(h)}") from None


def mode(path):
    return stat.S_IMODE(path.stat().st_mode)


def invoke(h, command, args, page=None):
    return h.run_js(f"return await __QUORVANE__.invoke({json.dumps(command)}, {json.dumps(args)})", page=page,
                    timeout=60)


def closed_port():
    """A loopback port where nothing listens (taken and let go at once)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@unittest.skipUnless(os.geteuid() == 0 and Path("/usr/sbin/cupsd").exists(),
                     "a private cupsd needs root and the cups package")
class SessionLogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        printing_session(cls, lambda h: h.service.set_response(names.SERVICE, "/exportar", CSV,
                                                                content_type="text/csv", headers=ATTACHMENT))

    def test_a_session_leaves_each_event_timed_and_none_of_its_secrets(self):
        h, mark = self.h, f"{os.getpid()}-{time.monotonic_ns()}"
        canaries = {
            "cookie": f"CANARIO-COOKIE-{mark}",
            "query": f"CANARIO-CONSULTA-{mark}",
            "fragment": f"CANARIO-FRAGMENTO-{mark}",
            "receipt": f"CANARIO-CUPOM-{mark}",
            "frame": f"CANARIO-QUADRO-{mark}",
            "installer": f"CANARIO-INSTALADOR-{mark}",
        }
        # A cookie the page sets, then the panel again with the app token in its address:
        # every later request carries both.
        h.run_js(f"document.cookie = 'sessao={canaries['cookie']}; path=/; max-age=3600'")
        h.go(f"{PANEL}?token={TOKEN}&c={canaries['query']}")

        # Bridge calls: one answered, one refused by the command itself.
        self.assertEqual(invoke(h, "versao_do_app", {}), VERSION)
        with self.assertRaises(PageError):
            invoke(h, "imprimir_termica", {"impressora": "-d", "dados": "QUJD"})

        # A frame of another site tries to take the window over on the user's click (the
        # engine itself stops it without one).
        h.run_js(f"const f = document.createElement('iframe'); f.id = 'quadro'; f.src = 'https://{names.FORA}/quadro';"
                 "f.style = 'position:fixed;left:0;top:0;width:400px;height:300px;border:0';"
                 "document.body.appendChild(f);")
        frame = h.wait_report("carregou", href=f"https://{names.FORA}/quadro")["pagina"]
        h.run_js("const b = document.createElement('button'); b.textContent = 'ir';"
                 "b.style = 'position:fixed;left:0;top:0;width:100%;height:100%';"
                 f"b.onclick = () => {{ top.location.href = 'https://{names.FORA}/tomada?t={TOKEN}"
                 f"&c={canaries['frame']}'; }}; document.body.appendChild(b);", page=frame)
        h.click_element("#quadro")
        wait_event(h, "confianca", re.escape(f"navegação recusada para https://{names.FORA} ") + ".+")

        # A receipt to the real raw queue, whose bytes carry a canary.
        receipt = f"\x1b@{canaries['receipt']}\n".encode()
        before = len(self.cups.jobs(RECEIPT_QUEUE))
        self.assertEqual(invoke(h, "imprimir_termica", {"impressora": RECEIPT_QUEUE,
                                                        "dados": base64.b64encode(receipt).decode()}), len(receipt))
        self.assertEqual(self.cups.wait_for_jobs(RECEIPT_QUEUE, before + 1)[-1].read_bytes(), receipt)

        # A file the panel hands over, and an installer the service does not have.
        h.run_js("location.href = '/exportar'")
        h.wait_downloads(["relatorio.csv"])
        installer = f"https://{names.SERVICE}/baixar/nao-ha.deb?c={canaries['installer']}&token={TOKEN}"
        with self.assertRaises(PageError):
            invoke(h, "baixar_atualizacao", {"url": installer, "nome": "nao-ha.deb"})

        # Last, a load that fails: the window then shows the program's own page.
        port = closed_port()
        h.run_js(f"setTimeout(() => {{ location.href = 'https://{names.SERVICE}:{port}/falhou?token={TOKEN}"
                 f"&c={canaries['query']}#{canaries['fragment']}'; }}, 50)")
        wait_event(h, "carga", rf"não carregou https://{re.escape(names.SERVICE)}:{port}/falhou: .+")
        wait_event(h, "cupom", rf"trabalho \d+ na fila {RECEIPT_QUEUE}: impresso; acompanhamento encerrado")
        self.assertEqual(h.quit(), 0)

        logged = events(h)
        expected = [
            ("inicio", re.escape(f"Quorvane Administrador {VERSION} iniciado")),
            ("comando", "versao_do_app: ok"),
            ("comando", "imprimir_termica: erro: nome de impressora invalido"),
            ("confianca", re.escape(f"navegação recusada para https://{names.FORA} (quem pediu: ") + ".+"),
            ("cupom", rf"enviado à fila {RECEIPT_QUEUE} \(trabalho \d+, {len(receipt)} bytes\)"),
            ("comando", "imprimir_termica: ok"),
            ("download", "salvo em ~/Downloads/relatorio.csv"),
            ("instalador", re.escape(f"baixando https://{names.SERVICE}/baixar/nao-ha.deb")),
            ("instalador", re.escape(f"não baixado de https://{names.SERVICE}/baixar/nao-ha.deb: ") + ".+"),
            ("comando", "baixar_atualizacao: erro: .+"),
            # The reason depends on whether the namespace looks online to the system.
            ("carga", re.escape(f"não carregou https://{names.SERVICE}:{port}/falhou: ") + ".+"),
            ("fim", re.escape(f"Quorvane Administrador {VERSION} encerrado (código 0)")),
        ]
        # In this order, other events between them allowed.
        at = 0
        for kind, pattern in expected:
            with self.subTest(kind=kind, pattern=pattern):
                found = next((i for i in range(at, len(logged))
                              if logged[i][0] == kind and re.fullmatch(pattern, logged[i][1])), None)
                self.assertIsNotNone(found, f"not in the log after line {at}: {logged}")
                at = found + 1
        # Followed on its own time, beside the other events.
        self.assertTrue(any(kind == "cupom" and re.fullmatch(rf"trabalho \d+ na fila {RECEIPT_QUEUE}: impresso; "
                                                             "acompanhamento encerrado", text)
                            for kind, text in logged), logged)
        self.assertEqual(logged[0][0], "inicio")
        self.assertEqual(logged[-1][0], "fim")

        text = (state_folder(h) / "registro.log").read_text()
        for what, canary in {**canaries, "app token": TOKEN, "home folder": str(h.home),
                             "receipt in base64": base64.b64encode(receipt).decode()[4:]}.items():
            with self.subTest(secret=what):
                self.assertNotIn(canary, text)
        self.assertEqual(mode(state_folder(h)), 0o700)
        self.assertEqual(mode(state_folder(h) / "registro.log"), 0o600)


class KilledProcessesTest(unittest.TestCase):
    def test_a_dead_page_process_is_logged_and_a_killed_program_keeps_its_last_line(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            # The page's process dies: the page is loaded again, and the log says why.
            pids = wait_for(h.web_processes, "a page process")
            for pid in pids:
                os.kill(pid, signal.SIGKILL)
            h.wait_report("carregou", href=PANEL, timeout=60)
            wait_event(h, "processo", re.escape("o processo da página parou (falha); recarregando"))

            # The program itself is killed right after an event.
            self.assertEqual(invoke(h, "versao_do_app", {}), VERSION)
            os.kill(h.program.pid, signal.SIGKILL)
            self.assertEqual(h.wait_exit(), -signal.SIGKILL)
            text = (state_folder(h) / "registro.log").read_text()
            self.assertTrue(text.endswith("\n"), text[-200:])
            self.assertEqual(events(h)[-1], ("comando", "versao_do_app: ok"))
            self.assertNotIn("fim", [kind for kind, _ in events(h)])


class RotationTest(unittest.TestCase):
    def test_a_log_near_the_limit_gives_way_to_one_older_file(self):
        with Harness() as h:
            folder = state_folder(h)
            folder.mkdir(parents=True)
            folder.chmod(0o755)
            # The user's log from earlier runs, a few bytes short of the limit, and the
            # one before it.
            old_line = "2026-01-02T08:00:00.000-03:00 inicio uma linha de antes\n"
            old = old_line * ((LIMIT - 20) // len(old_line))
            old += "x" * (LIMIT - 20 - len(old) - 1) + "\n"
            (folder / "registro.log").write_text(old)
            (folder / "registro.log.1").write_text("o registro mais antigo\n")
            for name in ("registro.log", "registro.log.1"):
                (folder / name).chmod(0o644)

            h.start_program()
            h.wait_report("carregou")
            self.assertEqual(invoke(h, "versao_do_app", {}), VERSION)
            self.assertEqual(h.quit(), 0)

            self.assertEqual(sorted(p.name for p in folder.iterdir() if p.name.startswith("registro")),
                             ["registro.log", "registro.log.1"])
            self.assertTrue((folder / "registro.log.1").read_text() == old, "registro.log.1 is not the old log")
            self.assertLess((folder / "registro.log").stat().st_size, 4096)
            kinds = [kind for kind, _ in events(h)]
            self.assertEqual((kinds[0], kinds[-1]), ("inicio", "fim"))
            self.assertIn(("comando", "versao_do_app: ok"), events(h))
            self.assertEqual(mode(folder), 0o700)
            for name in ("registro.log", "registro.log.1"):
                self.assertEqual(mode(folder / name), 0o600, name)


if __name__ == "__main__":
    unittest.main()
