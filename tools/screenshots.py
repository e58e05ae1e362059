#!/usr/bin/python3
"""Takes the README's pictures of the real program: the splash page in the middle of
its entrance, a service page outside the panel with its "Voltar" button, the find bar,
a pop-up of the panel, a receipt's notice (a paused printer, then the receipt out), and
the program's own page when a page cannot be shown (no
network; a certificate that cannot be verified).

    tests/harness/in-namespace /usr/bin/python3 tools/screenshots.py BINARY SPLASH_BINARY OUT_DIR

Writes OUT_DIR/splash.png, voltar.png, procurar.png, janela-do-painel.png,
cupom-pausado.png, cupom-impresso.png, sem-internet.png and certificado.png, each the program's window alone (the pop-up's
picture, the pop-up alone). The splash page is the start page only of a build whose
panel address cannot be used, and no web page may open the program's own pages:
SPLASH_BINARY is such a build (the tests make one in build/splash-start, see
tests/config/splash_start.cmake).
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

# in-namespace puts the harness package (tests/harness) on PYTHONPATH.
from qvharness import Harness, names
from qvharness.cups import CupsFixture

DOWNLOADS_PAGE = """<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Baixar</title>
<style>body{font:16px system-ui,sans-serif;margin:0;padding:80px 48px;color:#1d2433}
h1{color:#1F5FBF}</style></head><body><h1>Baixar o Quorvane</h1>
<p>Instaladores do Quorvane Administrador para macOS e Windows.</p>
<script src="/__qv/driver.js"></script></body></html>"""

SALES_PAGE = f"""<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Vendas</title>
<style>body{{font:16px system-ui,sans-serif;margin:0;padding:48px;color:#1d2433}}
h1{{color:#1F5FBF}} td,th{{padding:6px 18px;text-align:left}}</style></head><body>
<h1>Vendas de hoje</h1>
<table><tr><th>Venda</th><th>Cliente</th><th>Total</th><th></th></tr>
<tr><td>12</td><td>Mercearia Bom Preco</td><td>R$ 84,90</td><td><a href="#" onclick="abrir(12)">recibo</a></td></tr>
<tr><td>13</td><td>Padaria Sao Joao</td><td>R$ 23,50</td><td><a href="#" onclick="abrir(13)">recibo</a></td></tr>
<tr><td>14</td><td>Farmacia Central</td><td>R$ 152,00</td><td><a href="#" onclick="abrir(14)">recibo</a></td></tr>
</table>
<button id="recibo" style="margin-top:24px;font-size:16px;padding:8px 16px" onclick="abrir(12)">Imprimir recibo da venda 12</button>
<script>function abrir(n) {{ window.open("/recibo?venda=" + n, "recibo", "width=420,height=560"); }}</script>
<script src="/__qv/driver.js"></script></body></html>"""

RECEIPT_PAGE = """<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Recibo</title>
<style>body{font:15px ui-monospace,monospace;margin:0;padding:32px;color:#1d2433}
h2{font:bold 18px system-ui,sans-serif}</style></head><body>
<h2>Recibo da venda 12</h2><p>Mercearia Bom Preco</p>
<p>2 x Cafe 500 g ...... R$ 39,80<br>1 x Acucar 1 kg ..... R$ 5,10<br>4 x Leite 1 l ...... R$ 40,00</p>
<p><b>Total ............. R$ 84,90</b></p>
<script src="/__qv/driver.js"></script></body></html>"""

DOWNLOADS = f"https://{names.SERVICE}/baixar/"
SALES = f"https://{names.SERVICE}/app/administrador/vendas"
BLUE = (31, 95, 191)
RECEIPT_PRINTER = "Cupom_Balcao"


def route(action):
    subprocess.run(["ip", "route", action, "default", "dev", "qv0"], capture_output=True)


def is_splash(picture):
    # Background to the right of the page, away from pictures, text and button.
    return all(abs(a - b) <= 6 for a, b in zip(picture.at(picture.width - 40, picture.height // 2), BLUE))


def shown(picture):
    """How much of the icon and wordmark shows: their white, in the middle of the page."""
    count = 0
    for y in range(picture.height // 4, picture.height * 3 // 4, 2):
        for x in range(picture.width // 3, picture.width * 2 // 3, 2):
            r, g, b = picture.at(x, y)
            count += r > 200 and g > 200 and b > 200
    return count


def deselect(h):
    """A click on an empty spot: reading the page's text selected all of it."""
    h.x("xdotool", "mousemove", "--window", str(h.window()), "200", "760", "click", "1")
    time.sleep(0.5)


def main(binary, splash_binary, out):
    # The harness starts the program from its own folder: a relative path would miss it.
    os.environ["QV_BINARY"] = str(Path(binary).resolve())
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    frames = Path(tempfile.mkdtemp(prefix="quadros-"))
    with CupsFixture(queues=(RECEIPT_PRINTER,), default=None) as cups, Harness() as h:
        h.env["CUPS_SERVER"] = str(cups.socket)
        # Xvfb has no graphics device: through the DMA-BUF renderer a fresh engine
        # process takes seconds for its first picture, and the splash page (shown by
        # one, since it comes from another origin) would move on before it showed.
        h.env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
        h.service.set_page(names.SERVICE, "/baixar/", DOWNLOADS_PAGE)
        h.service.set_page(names.SERVICE, "/app/administrador/vendas", SALES_PAGE)
        h.service.set_page(names.SERVICE, "/recibo", RECEIPT_PAGE)
        h.start_program()
        h.wait_report("carregou")

        # The find bar over a page of sales, and one of the panel's pop-ups.
        sales = h.go(SALES)["pagina"]
        h.key("ctrl+f")
        h.x("xdotool", "type", "--delay", "60", "recibo")
        h.wait_accessible(lambda n: n["role"] == "label" and "de 4" in (n["name"] or n["text"]), "the count")
        time.sleep(0.8)
        h.screenshot(out / "procurar.png", window_only=True)
        h.x("xdotool", "key", "Escape")
        h.click_element("#recibo")
        popup = h.wait_report("carregou", href=f"https://{names.SERVICE}/recibo?venda=12")["pagina"]
        time.sleep(1.5)
        h.screenshot(out / "janela-do-painel.png", window_only=True)
        h.run_js("setTimeout(() => window.close(), 50)", page=popup)
        time.sleep(1.0)

        # A receipt sent to a paused printer: the notice, then the word once it is out.
        cups.tool("cupsdisable", RECEIPT_PRINTER)
        h.run_js(f"__QUORVANE__.invoke('imprimir_termica', {{impressora: {json.dumps(RECEIPT_PRINTER)}, "
                 "dados: btoa('recibo da venda 12\\n')}); return true", page=sales)
        h.wait_accessible(lambda n: n["role"] == "label" and "está pausada" in n["text"], "the notice")
        time.sleep(1.0)
        h.screenshot(out / "cupom-pausado.png", window_only=True)
        cups.tool("cupsenable", RECEIPT_PRINTER)
        h.wait_accessible(lambda n: n["role"] == "label" and n["text"] == "Cupom impresso", "the receipt out", 30)
        time.sleep(0.6)
        h.screenshot(out / "cupom-impresso.png", window_only=True)
        h.run_js(f"setTimeout(() => {{ location.href = {json.dumps(DOWNLOADS)}; }}, 100)", page=sales)
        h.wait_report("carregou", href=DOWNLOADS)
        time.sleep(1.0)
        h.screenshot(out / "voltar.png", window_only=True)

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
            h.wait_text("Conexão não verificada", timeout=60)
            deselect(h)
            h.screenshot(out / "certificado.png", window_only=True)
        finally:
            route("del")
        h.quit()

        # The splash page, online, in the middle of its entrance: pictures one after
        # the other; the one where icon and wordmark show most (both fade in, then out).
        h.binary = str(Path(splash_binary).resolve())
        route("replace")
        try:
            h.start_program()
            best, best_score, seen_at = None, -1, None
            deadline = time.monotonic() + 30
            for number in range(200):
                path = frames / f"{number}.ppm"
                picture = h.picture(path)
                if is_splash(picture):
                    seen_at = seen_at or time.monotonic()
                    score = shown(picture)
                    if score > best_score:
                        best, best_score = path, score
                if (seen_at and time.monotonic() - seen_at > 4) or time.monotonic() > deadline:
                    break
            if best is None:
                raise SystemExit("the splash page never showed")
            h.x("convert", str(best), str(out / "splash.png"))
        finally:
            route("del")
        h.quit()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:4])
