#!/usr/bin/python3
"""Takes the README's pictures of the real program: the splash page and a service
page outside the panel with its "Voltar" button.

    tests/harness/in-namespace /usr/bin/python3 tools/screenshots.py BINARY OUT_DIR
"""

import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "harness"))
from qvharness import Harness, names  # noqa: E402

DOWNLOADS_PAGE = """<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Baixar</title>
<style>body{font:16px system-ui,sans-serif;margin:0;padding:80px 48px;color:#1d2433}
h1{color:#1F5FBF}</style></head><body><h1>Baixar o Quorvane</h1>
<p>Instaladores do Quorvane Administrador para macOS e Windows.</p>
<script src="/__qv/driver.js"></script></body></html>"""


def main(binary, out):
    os.environ["QV_BINARY"] = binary
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    with Harness() as h:
        h.service.set_page(names.SERVICE, "/baixar/", DOWNLOADS_PAGE)
        h.start_program()
        h.wait_report("carregou")
        h.run_js(f"setTimeout(() => {{ location.href = 'https://{names.SERVICE}/baixar/'; }}, 300)")
        h.wait_report("carregou", href=f"https://{names.SERVICE}/baixar/")
        time.sleep(1.5)
        h.screenshot(out / "voltar.png")
        # The shell's own origin serves the splash page for every path.
        h.run_js("setTimeout(() => { location.href = 'quorvane-app://localhost/'; }, 300)")
        time.sleep(1.8)
        h.screenshot(out / "splash.png")
        h.quit()


if __name__ == "__main__":
    main(*sys.argv[1:3])
