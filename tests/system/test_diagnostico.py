"""The Diagnóstico window: opened from the menu with the keyboard alone, every check
settled within 10 s, the report saved whole in the downloads folder, naming what is
wrong — the service's name not found, no network, a refused connection, a certificate
nobody trusts, the desktop's proxy down, the printing system stopped or hanging, a
paused queue, a printer that does not answer, a data folder that cannot be written, a
downloads folder that cannot be written — and never a secret. A queue's "Imprimir
cupom de teste" reaches the printer. Runs inside tests/harness/in-namespace.

Every failure is staged in what the desktop gives the program: the hosts file and the
resolver's configuration, the network's route, the desktop's proxy settings, a
printing system stopped or silent, a folder mounted read-only."""

import contextlib
import datetime
import os
import re
import socket
import subprocess
import threading
import time
import unittest
from pathlib import Path

from qvharness import Harness, StandIn, VERSION, free_port, names, namespace_dir, wait_for
from qvharness.cups import RECEIPT_QUEUE, CupsFixture
from qvharness.network import Connection

TITLE = "Diagnóstico — Quorvane Administrador"
DATA = "com.quorvane.sistemas.administrador"
# The window's time for every check, and a margin for saving on a busy machine.
LIMIT = 10
MARGIN = 3
SECTIONS = ["== Programa ==", "== Rede ==", "== Impressão ==", "== Atualização ==", "== Dados ==",
            "== Registro =="]
INSTALLER_PATH = "/baixar/quorvane-admin_0.1.8_amd64.deb"
INSTALLER_SIZE = 400_000
NOT_DONE = f"não terminou em {LIMIT} s"

needs_cups = unittest.skipUnless(os.geteuid() == 0 and Path("/usr/sbin/cupsd").exists(),
                                 "a private cupsd needs root and the cups package")


def downloads_folder(h):
    """Where the program saves: the desktop's downloads folder, as xdg-user-dir names it,
    or ~/Downloads when the desktop names none (it then answers the home folder)."""
    found = subprocess.run(["xdg-user-dir", "DOWNLOAD"], env=h.env, capture_output=True, text=True).stdout.strip()
    return Path(found) if found and Path(found) != h.home else h.home / "Downloads"


def reports(h):
    folder = downloads_folder(h)
    return sorted(folder.glob("diagnostico-quorvane-*.txt")) if folder.is_dir() else []


def diagnosis_window(h, timeout=20.0):
    """The X id of the Diagnóstico window."""
    def find():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}"],
                               env={**os.environ, "DISPLAY": h.display}, capture_output=True, text=True)
        return found.stdout.split()[-1] if found.stdout.split() else None
    return wait_for(find, "the Diagnóstico window", timeout)


def keys_in_diagnosis(h, *keys):
    h.x("xdotool", "windowfocus", "--sync", diagnosis_window(h))
    h.x("xdotool", "key", "--clearmodifiers", *keys)


def open_diagnosis(h):
    """F10, then "Diagnóstico" (after "Recarregar" and "Procurar…") with the arrows and
    Enter; returns when the window is there, with the moment it was asked for."""
    h.key("F10")
    h.wait_accessible(lambda n: n["role"] == "menu" and n["name"] == "Menu", "the menu")
    h.x("xdotool", "key", "Down", "Down")
    asked = time.monotonic()
    h.x("xdotool", "key", "Return")
    h.wait_accessible(lambda n: n["role"] == "dialog" and n["name"] == TITLE, "the Diagnóstico window")
    return asked


def close_diagnosis(h):
    keys_in_diagnosis(h, "Escape")
    wait_for(lambda: not [n for n in h.accessible() if n["role"] == "dialog"], "the Diagnóstico window closed")


def save_report(h, asked=None):
    """Enter in the window (its "Salvar diagnóstico" has the focus); the new report's
    text, and how long after `asked` (or Enter) it was there."""
    before = set(reports(h))
    pressed = time.monotonic()
    keys_in_diagnosis(h, "Return")
    saved = wait_for(lambda: set(reports(h)) - before, "a saved report", 2 * LIMIT + 10)
    took = time.monotonic() - (asked or pressed)
    (path,) = saved
    return path.read_text(encoding="utf-8"), took


def section(text, title):
    """The lines of one section of a report."""
    lines = text.splitlines()
    start = lines.index(f"== {title} ==") + 1
    end = next((k for k in range(start, len(lines)) if lines[k].startswith("== ")), len(lines))
    return [line for line in lines[start:end] if line]


@contextlib.contextmanager
def hosts(mapping):
    """The namespace's hosts file with each test name of `mapping` leading to its address
    (None: the name is in no line); put back afterwards."""
    path = namespace_dir() / "hosts"
    before = path.read_text()
    lines = []
    for line in before.splitlines():
        fields = line.split()
        kept = [field for field in fields[1:] if field not in mapping]
        if fields and kept:
            lines.append(" ".join([fields[0], *kept]))
    for name, address in mapping.items():
        if address:
            lines.append(f"{address} {name}")
    # The same file: it is bind-mounted over /etc/hosts.
    path.write_text("\n".join(lines) + "\n")
    try:
        yield
    finally:
        path.write_text(before)


@contextlib.contextmanager
def read_only(folder):
    """`folder` (made if missing) mounted read-only over itself, as a read-only disk would
    be; writable again afterwards."""
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run(["mount", "--bind", str(folder), str(folder)], check=True)
    try:
        subprocess.run(["mount", "-o", "remount,bind,ro", str(folder)], check=True)
        yield folder
    finally:
        subprocess.run(["umount", str(folder)], check=True)


class NameServer:
    """A name server on loopback that knows no name at all: every question gets "no such
    name" (NXDOMAIN), as a real one answers for a name that does not exist. While it runs
    it is the system's resolver (its configuration is mounted over /etc/resolv.conf)."""

    ADDRESS = "127.0.0.53"

    def __enter__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind((self.ADDRESS, 53))
        threading.Thread(target=self._answer, daemon=True).start()
        self.conf = namespace_dir() / "resolv.conf"
        self.conf.write_text(f"nameserver {self.ADDRESS}\noptions timeout:1 attempts:1\n")
        subprocess.run(["mount", "--bind", str(self.conf), "/etc/resolv.conf"], check=True)
        return self

    def __exit__(self, *exc):
        subprocess.run(["umount", "/etc/resolv.conf"], check=True)
        self.socket.close()

    def _answer(self):
        while True:
            try:
                query, peer = self.socket.recvfrom(512)
            except OSError:
                return
            if len(query) < 12:
                continue
            # The question as asked (its name's labels, then type and class), nothing after.
            at = 12
            while at < len(query) and query[at]:
                at += query[at] + 1
            question = query[12:at + 5]
            flags = bytes([0x80 | (query[2] & 0x79) | 0x04, 0x83])  # an answer, authoritative, NXDOMAIN
            self.socket.sendto(query[:2] + flags + b"\x00\x01" + b"\x00" * 6 + question, peer)


def foreign_certificate(folder):
    """A certificate for the service's names from a CA that nothing here trusts: its
    (cert, key) files in `folder`."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "estranha-ca.key", "-out", "estranha-ca.pem", "-days", "2",
            "-subj", "/CN=Autoridade estranha", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", "estranha.key", "-out", "estranha.csr", "-subj", f"/CN={names.SERVICE}")
    (folder / "estranha.ext").write_text(f"subjectAltName=DNS:{names.SERVICE}\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "estranha.csr", "-CA", "estranha-ca.pem", "-CAkey", "estranha-ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "estranha.ext", "-out", "estranha.pem")
    return folder / "estranha.pem", folder / "estranha.key"


class SilentPrintingSystem:
    """A printing system's socket that takes connections and never answers a word."""

    def __init__(self, path):
        self.path = path
        self.held = []

    def __enter__(self):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(str(self.path))
        self.listener.listen(16)
        threading.Thread(target=self._hold, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.listener.close()
        for connection in self.held:
            connection.close()

    def _hold(self):
        while True:
            try:
                self.held.append(self.listener.accept()[0])
            except OSError:
                return


@needs_cups
class ReportTest(unittest.TestCase):
    def test_by_keyboard_alone_complete_within_ten_seconds_and_nothing_secret(self):
        with CupsFixture() as cups, Harness() as h:
            h.env["CUPS_SERVER"] = str(cups.socket)
            h.service.set_download(INSTALLER_PATH, INSTALLER_SIZE)
            # The log holds what a run wrote: a page's address with its query, the token,
            # the home folder, a cookie.
            state = h.home / ".local" / "state" / DATA
            state.mkdir(parents=True)
            (state / "registro.log.1").write_text(
                "2026-03-05T14:03:10.001-03:00 programa token QVADM-2f8c71d9 no agente\n")
            (state / "registro.log").write_text(
                f"2026-03-05T14:03:11.002-03:00 rede https://{names.SERVICE}/app/administrador/clientes"
                "?cpf=canario-consulta#canario-fragmento\n"
                f"2026-03-05T14:03:12.003-03:00 dados {h.home}/.local/share/{DATA} sem escrita\n"
                "2026-03-05T14:03:13.004-03:00 rede Cookie: sessao=canario-cookie-do-registro\n")
            h.start_program()
            h.wait_report("carregou", timeout=90)
            h.run_js('document.cookie = "sessao=canario-cookie-da-pagina; max-age=86400; path=/; secure";')
            installer = f"https://{names.SERVICE}{INSTALLER_PATH}?chave=canario-consulta-2#canario-fragmento-2"
            h.run_js(f'return await __QUORVANE__.invoke("baixar_atualizacao", '
                     f'{{url: "{installer}", nome: "quorvane-admin_0.1.8_amd64.deb"}})', timeout=90)

            asked = open_diagnosis(h)
            wait_for(lambda: (h.focused() or {}).get("name") == "Salvar diagnóstico", "the focus on saving")
            buttons = [n for n in h.accessible() if n["role"] == "push button"]
            self.assertEqual([b for b in buttons if not b["name"]], [])
            self.assertTrue({"Salvar diagnóstico", "Copiar diagnóstico", "Fechar",
                             f"Imprimir cupom de teste em {RECEIPT_QUEUE}"} <= {b["name"] for b in buttons})
            # Enter at once: the report is saved as soon as every check has settled.
            text, took = save_report(h, asked)
            self.assertLess(took, LIMIT + MARGIN, text)

            lines = text.splitlines()
            self.assertEqual(lines[0], TITLE)
            self.assertEqual([line for line in lines if line.startswith("== ")], SECTIONS)
            self.assertNotIn("não terminou", text)
            self.assertIn(f"Programa · versão: ok — {VERSION}", lines)
            self.assertIn("Programa · configuração: ok — serviço quorvane.com.br · sem chave de atualização · "
                          "token QVADM…", lines)
            self.assertTrue(any(line.startswith("Programa · sistema: ok — ") and line.endswith(" · X11")
                                for line in lines), lines)
            self.assertEqual([line.split(": ")[1].split(" ")[0] for line in section(text, "Rede")], ["ok"] * 5)
            self.assertTrue(section(text, "Rede")[-1].startswith(f"Rede · resposta de {names.SERVICE}: ok — HTTP 200"))
            self.assertIn("Impressão · sistema de impressão: ok — responde · 2 impressoras", lines)
            self.assertIn(f"Impressão · fila {RECEIPT_QUEUE}: ok — pronta · nenhum trabalho esperando", lines)
            self.assertIn("Atualização · último instalador: ok — quorvane-admin_0.1.8_amd64.deb · 400 kB · "
                          "assinatura não conferida (esta versão não tem chave de atualização)", lines)
            self.assertIn(f"Dados · pasta de dados ~/.local/share/{DATA}: ok — só do usuário · gravável",
                          " ".join(lines))
            self.assertIn("Dados · login guardado: ok — sim", lines)
            # The log's events, oldest first, each with what it may say: the earlier run's,
            # then this run's own (its start, the installer with its canaries).
            logged = section(text, "Registro")
            self.assertEqual(logged[:4], [
                "2026-03-05T14:03:10.001-03:00 programa token QVADM… no agente",
                f"2026-03-05T14:03:11.002-03:00 rede https://{names.SERVICE}/app/administrador/clientes?…#…",
                f"2026-03-05T14:03:12.003-03:00 dados ~/.local/share/{DATA} sem escrita",
                "2026-03-05T14:03:13.004-03:00 rede Cookie: sessao=[oculto]"])
            self.assertRegex(logged[4], r" inicio Quorvane Administrador .* iniciado$")
            self.assertTrue(any(" instalador " in line for line in logged[5:]), logged)
            for secret in ("canario", "QVADM-2f8c71d9", "2f8c71d9", str(h.home)):
                self.assertNotIn(secret, text)

            # "Copiar diagnóstico" gives the same text (made a moment later).
            h.press("Copiar diagnóstico")
            h.wait_accessible(lambda n: n["role"] == "alert" and n["name"].startswith("Diagnóstico copiado"),
                              "the copied notice")
            copied = h.x("xclip", "-o", "-selection", "clipboard")
            self.assertEqual([line for line in copied.splitlines() if not line.startswith("Feito em ")],
                             [line for line in lines if not line.startswith("Feito em ")])

            # Esc closes it; asked again, there is still one window.
            close_diagnosis(h)
            open_diagnosis(h)
            h.key("F10")
            h.wait_accessible(lambda n: n["role"] == "menu", "the menu")
            h.x("xdotool", "key", "Down", "Down", "Return")
            time.sleep(1)
            self.assertEqual(len([n for n in h.accessible() if n["role"] == "dialog"]), 1)
            # Saved again, the report takes a name of its own: none is written over.
            first, _ = save_report(h)
            self.assertEqual(len(reports(h)), 2)
            self.assertEqual([p.name for p in downloads_folder(h).iterdir() if p.name.startswith(".")], [])
            self.assertIn(TITLE, first)
            self.assertEqual(h.quit(), 0)


class NetworkTest(unittest.TestCase):
    def report_with(self, stage, expected):
        """The Rede section of a report made while `stage(h, stack)` holds, after checking
        that its checks end with `expected` (whole lines, in order): no step is told after
        the one that failed."""
        with contextlib.ExitStack() as stack:
            h = stack.enter_context(Harness())
            stage(h, stack)
            h.start_program()
            h.window(timeout=90)
            asked = open_diagnosis(h)
            text, took = save_report(h, asked)
            self.assertLess(took, LIMIT + MARGIN)
            self.assertNotIn(NOT_DONE, text)
            rede = section(text, "Rede")
            checks = [line for line in rede if line.startswith("Rede · ")]
            self.assertEqual(checks[len(checks) - len(expected):], expected, text)
            for secret in ("QVADM-2f8c71d9", str(h.home)):
                self.assertNotIn(secret, text)
            self.assertEqual(h.quit(), 0)
            return rede

    def test_each_way_the_panel_cannot_be_reached_is_named(self):
        service = names.SERVICE
        proxy_port = free_port()

        def name_not_found(h, stack):
            Connection.up()
            stack.callback(Connection.down)
            stack.enter_context(hosts({service: None}))
            stack.enter_context(NameServer())

        def no_network(h, stack):
            Connection.down()
            stack.enter_context(hosts({service: None}))

        def refused(h, stack):
            h.point_service_nowhere()

        def untrusted(h, stack):
            cert, key = foreign_certificate(h.dir)
            stack.enter_context(StandIn(cert, key, VERSION, service, address="127.0.0.3"))
            stack.enter_context(hosts({service: "127.0.0.3"}))

        def proxy_down(h, stack):
            h.desktop_proxy("manual", https=f"127.0.0.1:{proxy_port}")

        cases = [
            (name_not_found, [f"Rede · nome {service}: problema — o nome {service} não foi encontrado",
                              "    O que fazer: Confira se o computador está na internet (cabo ou Wi-Fi); se "
                              "estiver, confira o endereço do painel e o DNS da rede."]),
            (no_network, [f"Rede · nome {service}: problema — o computador está sem rede",
                          "    O que fazer: Confira o cabo de rede ou o Wi-Fi do computador."]),
            (refused, [f"Rede · conexão com {service}: problema — {service} recusou a conexão"]),
            (untrusted, [f"Rede · certificado de {service}: problema — o certificado de {service} não é confiável"]),
            (proxy_down, [f"Rede · conexão com o proxy 127.0.0.1:{proxy_port}: problema — o proxy "
                          f"127.0.0.1:{proxy_port} não respondeu"]),
        ]
        for stage, expected in cases:
            with self.subTest(stage.__name__):
                rede = self.report_with(stage, expected[:1])
                # What to do follows the line.
                for line in expected[1:]:
                    self.assertEqual(rede[rede.index(expected[0]) + 1], line)
                if stage is proxy_down:
                    self.assertEqual(rede[0].split(": ok — ")[1].split(" · ")[0], f"pelo proxy 127.0.0.1:{proxy_port}")


@needs_cups
class PrintingTest(unittest.TestCase):
    def test_the_test_receipt_reaches_the_printer_and_troubles_are_named(self):
        paused, dead = "Pausada", "Sem_Resposta"
        with CupsFixture() as cups, Harness() as h:
            cups.add_queue(paused)
            cups.tool("cupsdisable", paused)
            cups.add_queue(dead, device=f"socket://127.0.0.1:{free_port()}")
            h.env["CUPS_SERVER"] = str(cups.socket)
            h.start_program()
            h.wait_report("carregou", timeout=90)

            open_diagnosis(h)
            h.wait_accessible(lambda n: n["name"] == f"Imprimir cupom de teste em {RECEIPT_QUEUE}", "the button")
            before = time.time()
            h.press(f"Imprimir cupom de teste em {RECEIPT_QUEUE}")
            h.wait_accessible(lambda n: n["role"] == "alert"
                              and n["name"] == f"Cupom de teste enviado para a fila {RECEIPT_QUEUE}.", "the notice")
            (job,) = cups.wait_for_jobs(RECEIPT_QUEUE, 1, timeout=60)
            printed = job.read_bytes()
            match = re.fullmatch(rb"\x1b@Quorvane Administrador\nCupom de teste\n"
                                 rb"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) [+-]\d\d:\d\d\n"
                                 rb"Fila: " + RECEIPT_QUEUE.encode() + rb"\n\n\n\n\x1dV\x41\x03", printed)
            self.assertIsNotNone(match, printed)
            when = datetime.datetime.strptime(match.group(1).decode(), "%Y-%m-%d %H:%M:%S").timestamp()
            self.assertLess(abs(when - before), 60)

            # A queue deleted while the window shows it: its button says what lp said.
            cups.tool("lpadmin", "-x", "Escritorio")
            h.press("Imprimir cupom de teste em Escritorio")
            refused = h.wait_accessible(lambda n: n["role"] == "alert" and "Escritorio" in n["name"],
                                        "the refusal")
            self.assertTrue(refused["name"].startswith("O cupom de teste não foi para a fila Escritorio: "),
                            refused)

            # A test receipt to the printer that does not answer, followed like any receipt.
            h.press(f"Imprimir cupom de teste em {dead}")
            sent = time.monotonic()
            h.wait_accessible(lambda n: n["role"] == "alert"
                              and n["name"] == f"Cupom de teste enviado para a fila {dead}.", "the notice")
            close_diagnosis(h)
            time.sleep(max(0.0, 17 - (time.monotonic() - sent)))
            asked = open_diagnosis(h)
            text, took = save_report(h, asked)
            self.assertLess(took, LIMIT + MARGIN)
            impressao = section(text, "Impressão")
            self.assertIn(f"Impressão · fila {paused}: problema — A impressora {paused} está pausada — o cupom "
                          "ficou na fila.", impressao)
            self.assertIn("    O que fazer: Retome a impressora nas configurações de impressoras do computador.",
                          impressao)
            self.assertIn(f"Impressão · fila {dead}: problema — A impressora {dead} não responde.", impressao)
            self.assertIn("Impressão · cupons desta sessão: problema — 1 de 2 cupons teve problema", impressao)
            self.assertTrue(any(line.strip().endswith(f"· {dead} · na fila — A impressora {dead} não responde.")
                                for line in impressao), impressao)
            self.assertTrue(any(line.strip().endswith(f"· {RECEIPT_QUEUE} · impresso") for line in impressao),
                            impressao)

            # The printing system stopped.
            close_diagnosis(h)
            cups.stop_scheduler()
            asked = open_diagnosis(h)
            text, took = save_report(h, asked)
            self.assertLess(took, LIMIT + MARGIN)
            self.assertIn("Impressão · sistema de impressão: problema — o sistema de impressão (CUPS) não responde",
                          section(text, "Impressão"))
            self.assertEqual(h.quit(), 0)

class HangTest(unittest.TestCase):
    def test_a_printing_system_that_hangs_is_cut_at_ten_seconds(self):
        with Harness() as h, SilentPrintingSystem(h.dir / "cups.sock") as silent:
            h.env["CUPS_SERVER"] = str(silent.path)
            h.start_program()
            h.wait_report("carregou", timeout=90)
            asked = open_diagnosis(h)
            text, took = save_report(h, asked)
            self.assertGreaterEqual(took, LIMIT - 1)
            self.assertLess(took, LIMIT + MARGIN)
            self.assertEqual(section(text, "Impressão")[:2], [f"Impressão · sistema de impressão: {NOT_DONE}",
                                                             "Impressão · cupons desta sessão: ok — nenhum cupom "
                                                             "enviado"])
            # Nothing else waited for it.
            self.assertEqual(text.count("não terminou"), 1, text)
            # Closing does not wait for the check still hanging, and the window answers.
            closing = time.monotonic()
            close_diagnosis(h)
            self.assertLess(time.monotonic() - closing, 5)
            self.assertEqual(h.run_js("return 1 + 1"), 2)
            self.assertEqual(h.quit(), 0)


class DataTest(unittest.TestCase):
    def test_folders_that_cannot_be_written_are_named(self):
        with Harness() as h, contextlib.ExitStack() as stack:
            data = h.home / ".local" / "share" / DATA
            data.mkdir(parents=True, mode=0o700)
            stack.enter_context(read_only(data))
            downloads = stack.enter_context(read_only(downloads_folder(h)))
            h.start_program()
            h.wait_report("carregou", timeout=90)

            open_diagnosis(h)
            keys_in_diagnosis(h, "Return")
            notice = h.wait_accessible(lambda n: n["role"] == "alert" and n["name"].startswith("Não foi possível"),
                                       "the notice saying why nothing was saved", timeout=2 * LIMIT)
            self.assertEqual(notice["name"], f"Não foi possível salvar o diagnóstico em {downloads}: o disco ou a "
                                             "pasta está protegido contra gravação.")
            self.assertEqual(list(downloads.iterdir()), [])

            # Writable again, the same window saves.
            stack.close()
            h.press("Salvar diagnóstico")
            text = wait_for(lambda: reports(h), "the report").pop().read_text()
            dados = section(text, "Dados")
            self.assertIn(f"Dados · pasta de dados ~/.local/share/{DATA}: problema — não é possível gravar na "
                          "pasta: o disco ou a pasta está protegido contra gravação", dados)
            self.assertIn("    Erro do sistema: Read-only file system (os error 30)", dados)
            self.assertIn("Dados · login guardado: problema — o login não será guardado neste computador", dados)
            self.assertEqual([p.name for p in downloads.iterdir()], [reports(h)[0].name])
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
