#!/usr/bin/python3
"""Takes the README's pictures of the real program: the splash page in the middle of
its entrance, a service page outside the panel with its "Voltar" button, and the
program's own page when a page cannot be shown (no network; a certificate that
cannot be verified).

    tests/harness/in-namespace /usr/bin/python3 tools/screenshots.py BINARY OUT_DIR

Writes OUT_DIR/splash.png, voltar.png, sem-internet.png and certificado.png, each
the program's window alone.
The namespace starts offline (it has no default route), where the splash page would
show its offline notice instead of moving on: for its picture the namespace gets a
default route on its spare veth device, which the engine takes for being online.
Nothing is sent through it; every host of the stand-in is 127.0.0.1.
"""

import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "harness"))
from qvharness import Harness, names  # noqa: E402

DOWNLOADS_PAGE = """<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Baixar</title>
<style>body{font:16px system-ui,sans-serif;margin:0;padding:80px 48px;color:#1d2433}
h1{color:#1F5FBF}</style></head><body><h1>Baixar o Quorvane</h1>
<p>Instaladores do Quorvane Administrador para macOS e Windows.</p>
<script src="/__qv/driver.js"></script></body></html>"""

DOWNLOADS = f"https://{names.SERVICE}/baixar/"
# The program's own origin serves the splash page for every path.
SPLASH = "quorvane-app://localhost/"
BLUE = (31, 95, 191)


def route(action):
    subprocess.run(["ip", "route", action, "default", "dev", "qv0"], capture_output=True)


def read_ppm(path):
    """(width, height, RGB bytes) of an 8-bit binary PPM."""
    data = Path(path).read_bytes()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path}: not an 8-bit PPM")
    return int(fields[1]), int(fields[2]), data[at + 1:]


def grab(h, path):
    h.x("import", "-window", str(h.window()), "-depth", "8", str(path))
    return read_ppm(path)


def pixel(picture, x, y):
    width, _, rgb = picture
    i = (y * width + x) * 3
    return tuple(rgb[i:i + 3])


def is_splash(picture):
    width, height, _ = picture
    # Background to the right of the page, away from pictures, text and button.
    return all(abs(a - b) <= 6 for a, b in zip(pixel(picture, width - 40, height // 2), BLUE))


def shown(picture):
    """How much of the icon and wordmark shows: their white, in the middle of the page."""
    width, height, _ = picture
    count = 0
    for y in range(height // 4, height * 3 // 4, 2):
        for x in range(width // 3, width * 2 // 3, 2):
            r, g, b = pixel(picture, x, y)
            count += r > 200 and g > 200 and b > 200
    return count


def deselect(h):
    """A click on an empty spot: reading the page's text selected all of it."""
    h.x("xdotool", "mousemove", "--window", str(h.window()), "200", "760", "click", "1")
    time.sleep(0.5)


def wait_online(h, timeout=20.0):
    deadline = time.monotonic() + timeout
    while h.run_js("return navigator.onLine") is not True:
        if time.monotonic() > deadline:
            raise TimeoutError("the engine never went online")
        time.sleep(0.2)


def main(binary, out):
    os.environ["QV_BINARY"] = binary
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    frames = Path(tempfile.mkdtemp(prefix="quadros-"))
    with Harness() as h:
        # Xvfb has no graphics device: through the DMA-BUF renderer a fresh engine
        # process takes seconds for its first picture, and the splash page (shown by
        # one, since it comes from another origin) would move on before it showed.
        h.env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
        h.service.set_page(names.SERVICE, "/baixar/", DOWNLOADS_PAGE)
        h.start_program()
        h.wait_report("carregou")
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(DOWNLOADS)}; }}, 100)")
        h.wait_report("carregou", href=DOWNLOADS)
        time.sleep(1.0)
        h.screenshot(out / "voltar.png", window_only=True)

        route("replace")
        try:
            wait_online(h)
            h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(SPLASH)}; }}, 0)")
            # Pictures one after the other until the panel takes the splash page's
            # place; the one where icon and wordmark show most is in the middle of
            # the entrance (both fade in, then both fade out).
            best, best_score, deadline, seen = None, -1, time.monotonic() + 20, False
            for number in range(200):
                path = frames / f"{number}.ppm"
                picture = grab(h, path)
                if is_splash(picture):
                    seen = True
                    score = shown(picture)
                    if score > best_score:
                        best, best_score = path, score
                elif seen or time.monotonic() > deadline:
                    break
            if best is None:
                raise SystemExit("the splash page never showed")
            h.x("convert", str(best), str(out / "splash.png"))
            h.wait_report("carregou", href=f"https://{names.SERVICE}/app/administrador/", timeout=30)
        finally:
            route("del")

        # No network and the service gone: the program's page waits for the network.
        wanted = f"https://{names.SERVICE}/app/administrador/vendas"
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(wanted)}; }}, 1500)")
        h.service.stop()
        h.wait_text("Sem internet", timeout=60)
        deselect(h)
        h.screenshot(out / "sem-internet.png", window_only=True)
        h.service.start()
        route("replace")
        try:
            h.wait_report("carregou", href=wanted, timeout=60)
            # A service page whose certificate cannot be verified is never shown.
            untrusted = f"https://{names.SEM_CERTIFICADO}/app/administrador/"
            h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(untrusted)}; }}, 100)")
            h.wait_text("Conexao nao verificada", timeout=60)
            deselect(h)
            h.screenshot(out / "certificado.png", window_only=True)
        finally:
            route("del")
        h.quit()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:3])
