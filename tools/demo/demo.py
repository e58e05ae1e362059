#!/usr/bin/python3
"""Shows Quorvane Administrador working on a machine that cannot reach the real service.

    tools/demo/demo.py [--binario build/quorvane-admin] [--captura ARQUIVO.png]
                       [--sair-apos-captura] [--impressoras-de-teste]

The real, unchanged program runs in a private namespace (tests/harness/in-namespace)
where its service host is the local stand-in (tests/standin), which serves a demo
panel at /app/administrador/ and announces the next version, so the update banner
shows. The panel's buttons call the program's commands: list the printers, print a
test receipt, open a printer's queue, show the version. What the program asks the
system to open is recorded and listed on the page, never really opened.

With DISPLAY set the window shows there. Without it the demo starts its own Xvfb and
saves a picture of the window (--captura, by default quorvane-demo.png) after a short
tour of the buttons. It runs until Ctrl+C or until the window is closed;
--sair-apos-captura ends it once the picture is saved.

Printers: the system's own (CUPS) when its scheduler answers; otherwise, or with
--impressoras-de-teste, two demo printers whose `lpstat` and `lp` only record.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WRAPPER = ROOT / "tests" / "harness" / "in-namespace"
PAGE = Path(__file__).resolve().parent / "painel.html"
TOUR_PAUSE = 0.6

DEMO_LPSTAT = """#!/usr/bin/python3
# Demo printers: an office laser printer (the default) and a receipt printer.
import sys
if "-e" in sys.argv[1:]:
    print("Escritorio_Laser")
    print("EPSON_TM-T20_Balcao")
elif "-d" in sys.argv[1:]:
    print("system default destination: Escritorio_Laser")
"""

DEMO_LP = """#!/usr/bin/python3
# Demo printer: takes the job and records what arrived.
import json, sys
data = sys.stdin.buffer.read()
with open({log!r}, "a") as log:
    log.write(json.dumps({{"argv": sys.argv[1:], "bytes": len(data)}}) + "\\n")
args = sys.argv[1:]
print("request id is %s-1 (1 file(s))" % (args[args.index("-d") + 1] if "-d" in args else "?"))
"""


def options(argv):
    parser = argparse.ArgumentParser(description="Quorvane Administrador contra o servico substituto local.")
    parser.add_argument("--binario", help="o quorvane-admin compilado (padrao: $QV_BINARY ou build/quorvane-admin)")
    parser.add_argument("--captura", help="salva uma imagem da janela neste arquivo PNG")
    parser.add_argument("--sair-apos-captura", action="store_true", help="termina depois de salvar a imagem")
    parser.add_argument("--impressoras-de-teste", action="store_true",
                        help="usa duas impressoras de demonstracao em vez das do sistema")
    return parser.parse_args(argv)


# ---- outside the namespace: find the build, then enter ------------------------------

def build_settings(binary):
    """Service host and version the binary was built with, from its CMake cache."""
    settings = {"QV_SERVICE_HOST": "quorvane.com.br", "QV_VERSION": None}
    cache = binary.parent / "CMakeCache.txt"
    if cache.exists():
        text = cache.read_text(errors="replace")
        for key, name in (("QV_SERVICE_HOST", "QV_SERVICE_HOST"), ("QV_VERSION", "CMAKE_PROJECT_VERSION")):
            found = re.search(rf"^{name}:[A-Z]+=(.*)$", text, re.M)
            if found:
                settings[key] = found.group(1)
    if not settings["QV_VERSION"]:
        found = re.search(r"project\([^)]*VERSION\s+([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())
        settings["QV_VERSION"] = found.group(1)
    return settings


def enter(args, argv):
    binary = Path(args.binario or os.environ.get("QV_BINARY") or ROOT / "build" / "quorvane-admin").resolve()
    if not os.access(binary, os.X_OK):
        sys.exit(f"demo: {binary} nao existe; compile antes: cmake -S . -B build -G Ninja && cmake --build build")
    env = dict(os.environ, QV_BINARY=str(binary), **build_settings(binary))
    # On a desktop the window goes to its display, through the display's socket file.
    share = ["--share-x11"] if os.environ.get("DISPLAY") else []
    os.execve(sys.executable,
              [sys.executable, str(WRAPPER), *share, sys.executable, str(Path(__file__).resolve()), *argv], env)


# ---- inside: the stand-in, the program, the tour ------------------------------------

def next_version(version):
    parts = version.split(".")
    parts[-1] = str(int(parts[-1]) + 1) if parts[-1].isdigit() else parts[-1] + "1"
    return ".".join(parts)


def cups_answers():
    try:
        done = subprocess.run(["lpstat", "-r"], capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0 and "not running" not in done.stdout


def publish(h, jobs_log):
    pedidos = [{"oque": "Abrir (xdg-open):", "detalhe": " ".join(argv)} for argv in h.opened()]
    if jobs_log.exists():
        for line in jobs_log.read_text().splitlines():
            job = json.loads(line)
            pedidos.append({"oque": f"Impressora de demonstracao recebeu {job['bytes']} bytes:",
                            "detalhe": "lp " + " ".join(job["argv"])})
    h.service.set_response(None, "/demo/pedidos.json", json.dumps(pedidos), content_type="application/json")


def tour(h, printing):
    """Presses the panel's buttons, then waits for the update banner, for the picture."""
    h.wait_report("carregou", timeout=60)
    steps = ["listar", "fila", *(["imprimir"] if printing else []), "versao"]
    for button in steps:
        try:
            h.run_js(f"document.getElementById('{button}').click()", timeout=15)
        except TimeoutError as error:
            print(f"demo: o botao {button} nao respondeu: {error}", file=sys.stderr, flush=True)
        time.sleep(TOUR_PAUSE)
    h.run_js("for (let i = 0; i < 100 && !document.getElementById('qv-atualizar'); i++)"
             "  await new Promise((r) => setTimeout(r, 100));")
    time.sleep(1.5)  # the page refreshes its list of requests every second


def run(args):
    from qvharness import VERSION, Harness, names

    display = os.environ.get("DISPLAY") or None
    capture = args.captura or (None if display else "quorvane-demo.png")
    demo_printers = args.impressoras_de_teste or not cups_answers()
    log_dir = Path(os.environ["QV_NS_DIR"])
    jobs_log = log_dir / "impressos.log"
    stand_ins = {"lpstat": DEMO_LPSTAT, "lp": DEMO_LP.format(log=str(jobs_log))} if demo_printers else {}

    with Harness(stand_ins=stand_ins, display=display) as h:
        html = PAGE.read_text().replace("</body>", '<script src="/__qv/driver.js"></script>\n</body>')
        for host in (names.SERVICE, names.WWW):
            h.service.set_page(host, "/app/administrador/", html)
        announced = h.service.version_document(next_version(VERSION))
        h.service.set_version_document(announced)
        h.service.set_download(announced["linux"]["url"].split(names.SERVICE, 1)[1], 1_500_000)
        publish(h, jobs_log)
        h.start_program()
        print(f"demo: Quorvane Administrador {VERSION} em {h.display}, servico substituto em "
              f"https://{names.SERVICE}/ (so dentro do namespace); impressoras "
              f"{'de demonstracao' if demo_printers else 'do sistema'}. Ctrl+C encerra.", flush=True)

        pending = capture
        while h.program.poll() is None:
            publish(h, jobs_log)
            if pending:
                tour(h, printing=demo_printers)
                publish(h, jobs_log)
                time.sleep(1.2)
                h.screenshot(pending, window_only=True)
                print(f"demo: imagem salva em {pending}", flush=True)
                pending = None
                if args.sair_apos_captura:
                    return 0
            time.sleep(0.5)
        print(f"demo: o programa terminou com status {h.program.returncode}", flush=True)
        return h.program.returncode


def interrupted(signum, frame):
    # The harness then stops everything; a second Ctrl+C must not cut that short.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    raise KeyboardInterrupt


def main(argv):
    args = options(argv)
    if "QV_NS_DIR" not in os.environ:
        enter(args, argv)
    signal.signal(signal.SIGINT, interrupted)
    try:
        return run(args)
    except KeyboardInterrupt:
        return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
