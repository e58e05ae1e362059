#!/usr/bin/python3
"""The program against what a user would pick instead, in one table.

    bench/compare.py BUILD_DIR [RUNS]      (bench/run.sh builds what it needs and calls this)

Everything runs on this machine, against the stand-in service inside the page tests'
namespace (tests/harness/in-namespace): nothing leaves the machine. Contenders:

- quorvane-admin, the program;
- bare-webview (bench/bare_webview.cpp), a bare WebKitGTK window from the same
  libraries with the engine's defaults: the floor;
- bare-webview --program-rendering: the same window after the program's rendering
  choice, made by the program's own code (on software GL: GTK's cairo renderer and
  WebKit's hardware acceleration off); it names the machine's rendering path, which
  the table's first line repeats;
- chromium --app=URL from Debian's package, trusting the namespace's test CA through
  an NSS database in its fresh HOME (the store Chromium reads on Linux);
- GNOME Web (epiphany) in application mode, with a web-app profile and desktop file
  in its fresh HOME.

Start, memory and CPU: each contender starts RUNS + 1 times (the first round warms the
file cache and is not counted), in a rotating order, each time with a fresh HOME and
profile. The stand-in serves one panel page to all of them; on the first animation
frame after its load event the page posts a report. Start = the report's arrival at
the stand-in minus the moment just before the process was started. Memory = PSS
summed over the contender's whole process tree (UI, web, network, sandbox helpers)
from /proc/PID/smaps_rollup: sampled every 100 ms from the start to 5 s after the
first paint (peak), and once at that point (settled). CPU = user + system time of
the tree when the first paint is reported: less swayed than wall time by whatever
else the machine runs, so it is shown next to it (not judged against a goal). PSS
splits each shared page among all processes on the machine that map it, so other
programs using the same libraries lower it; the private memory (USS: pages no other
process maps) is shown too, for the same reason, and not judged either; neither is the
anonymous memory (heaps, script engine, pixel buffers), which alone does not depend on
what else runs: other WebKit programs on the machine move PSS and USS by tens of MiB.

Bridge round trip: `versao_do_app` through __QUORVANE__.invoke in the program, next
to the engine's bare script-message round trip in bench/bare_bridge.cpp, each timed
call by call in the page with performance.now(). Between the two, the same call
through the program's page scripts in bare_bridge.cpp (--page-scripts), whose native
end answers at once: what it adds to the floor is the page-side hops, what the program
adds to it is the program's native reading, checks and command; once more with
--program-context, in the program's own web context (its memory settings). The page
is served cross-origin isolated, so that WebKit gives performance.now() its fine
resolution (20 us instead of 1 ms); all of them load the same page. The bare handler also carries the text
of a 2 MiB receipt's print request (2.8 MB: the address, then the request with the
base64) to native code: the engine's own cost of moving it, which the print figure
is held to together with lp.

Print and download: bench/print.py and bench/download.sh, called RUNS times (the
download three times, whatever RUNS is) with one counted run each, so that each figure
also has a min and max. The download's ratio is of the best runs: the program's best
against curl's best on the same body, announced and chunked. The print goal is the
program's answer against the bare 2.8 MB message plus `lp -o raw` (medians), each
taken after the same pause (bench/print.py's PAUSE), as receipts come at a counter; the
message timed back to back is shown beside it.

Sizes: the stripped binary, the Installed-Size of the program's .deb (cpack -G DEB in
BUILD_DIR, made by run.sh) and of the Debian packages of the other contenders and of
the WebKitGTK libraries.

Prints one markdown table on standard output; the raw figures (per process, per run)
go to BUILD_DIR/bench-results.json.
"""

import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent
sys.path.insert(0, str(SOURCE / "tests" / "harness"))
from qvharness import descendants, parent_map  # noqa: E402
from build_cache import cache_value  # noqa: E402
from print import PAUSE as PRINT_PAUSE  # noqa: E402
PANEL_PATH = "/app/administrador/"
SETTLE = 5.0
SAMPLE_EVERY = 0.1
PAINT_TIMEOUT = 90.0
BRIDGE_CALLS = 3000
BRIDGE_WARM_UP = 300
BIG_MESSAGES = 10  # timed 2.8 MB messages per run, after two that are not
PRINT_QUEUE = "Caixa_TM-T20"  # bench/print.py's queue: part of the request's text
EPIPHANY_APP = "org.gnome.Epiphany.WebApp_quorvanebench"

# The same panel page for every contender: a header, a side menu and a table, with the
# stand-in's driver (so that code can run in it); it reports on its first frame.
PANEL_PAGE = """<!doctype html>
<html lang="pt-BR">
<head><meta charset="utf-8"><title>Painel do administrador</title>
<style>
body {{ margin: 0; font: 15px system-ui, sans-serif; color: #1b2733; display: grid;
       grid-template: "topo topo" 56px "menu corpo" 1fr / 220px 1fr; height: 100vh; }}
header {{ grid-area: topo; background: #1F5FBF; color: white; display: flex; align-items: center; padding: 0 24px; }}
nav {{ grid-area: menu; background: #f1f4f8; padding: 16px; }}
nav a {{ display: block; padding: 8px; color: #1b2733; text-decoration: none; border-radius: 6px; }}
main {{ grid-area: corpo; padding: 24px; overflow: auto; }}
table {{ border-collapse: collapse; width: 100%; }}
td, th {{ border-bottom: 1px solid #dde3ea; padding: 8px; text-align: left; }}
</style></head>
<body>
<header><strong>Quorvane</strong>&nbsp;&mdash; painel do administrador</header>
<nav><a href="#">Vendas</a><a href="#">Clientes</a><a href="#">Produtos</a><a href="#">Caixa</a><a href="#">Relatorios</a></nav>
<main><h1>Vendas de hoje</h1>
<table><thead><tr><th>Pedido</th><th>Cliente</th><th>Itens</th><th>Total</th></tr></thead>
<tbody>{linhas}</tbody></table></main>
<script>
addEventListener("load", function () {{
  requestAnimationFrame(function () {{
    fetch("/__qv/relatorio", {{method: "POST", headers: {{"Content-Type": "application/json"}}, cache: "no-store",
      body: JSON.stringify({{tipo: "pintou", corrida: "{corrida}", agora: Date.now(), ua: navigator.userAgent,
        origem: performance.timeOrigin, navegacao: performance.getEntriesByType("navigation")[0] || null}})}});
  }});
}});
</script>
<script src="/__qv/driver.js"></script>
</body>
</html>
"""
ROWS = "".join(f"<tr><td>{1000 + i}</td><td>Cliente {i}</td><td>{i % 7 + 1}</td><td>R$ {i * 13 % 500},90</td></tr>"
               for i in range(40))

# Run in the page: RUNS of timed calls after a warm-up; answers median and 99th percentile (ms).
BRIDGE_LOOP = """
const chamar = %s;
for (let i = 0; i < %d; i++) await chamar();
const n = %d, tempos = new Float64Array(n);
for (let i = 0; i < n; i++) {
  const t0 = performance.now();
  await chamar();
  tempos[i] = performance.now() - t0;
}
tempos.sort();
return [tempos[n >> 1], tempos[Math.min(n - 1, Math.ceil(n * 0.99) - 1)], crossOriginIsolated];
"""
CALL_PROGRAM = "() => __QUORVANE__.invoke('versao_do_app', {})"
# The same text the program's bridge carries for this call.
CALL_FLOOR = ("() => window.webkit.messageHandlers.x.postMessage("
              "JSON.stringify({cmd: 'versao_do_app', args: {}, href: location.href}))")
# The bytes the program's bridge carries for bench/print.py's 2 MiB receipt, as one
# text: the address, a line break, the request with the receipt's base64. Timed back to
# back, and after the pause bench/print.py makes before each print.
BIG_MESSAGE = """
const n = 2 * 1024 * 1024, bytes = new Uint8Array(n);
for (let i = 0; i < n; i++) bytes[i] = (i * 151 + (i >> 8)) & 0xFF;
let binario = "";
for (let i = 0; i < n; i += 0x8000) binario += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
const texto = location.href + "\\n" + JSON.stringify({id: 1, cmd: "imprimir_termica",
  args: {impressora: %s, dados: btoa(binario)}});
const vezes = async (pausa) => {
  const tempos = [];
  for (let i = 0; i < %d + 2; i++) {
    if (pausa) await new Promise(feito => setTimeout(feito, pausa));
    const t0 = performance.now();
    await window.webkit.messageHandlers.x.postMessage(texto);
    if (i >= 2) tempos.push(performance.now() - t0);
  }
  tempos.sort((a, b) => a - b);
  return tempos[tempos.length >> 1];
};
return [await vezes(0), await vezes(%d), texto.length];
"""


# ---- process trees and their memory --------------------------------------------------

def tree(root):
    """The root and every living process below it."""
    return ({root} if root in parent_map() else set()) | descendants(root)


def rollup(pid):
    """The figures of /proc/PID/smaps_rollup, in KiB."""
    out = {}
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]:
            name, value = line.split(":", 1)
            out[name] = int(value.split()[0])
    except (OSError, ValueError, IndexError):
        pass
    return out


def pss_kib(pid):
    return rollup(pid).get("Pss", 0)


def private_kib(pid):
    figures = rollup(pid)
    return figures.get("Private_Clean", 0) + figures.get("Private_Dirty", 0)


def kind_of(pid, root):
    try:
        argv = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
    except OSError:
        return "?"
    name = os.path.basename(argv[0].decode(errors="replace").split(" ")[0]) if argv and argv[0] else "?"
    if pid == root:
        return "ui"
    # Chromium rewrites its command line into one string: look for its --type anywhere.
    kind = re.search(rb"--type=(\S+)", b" ".join(argv))
    if kind:
        return kind.group(1).decode(errors="replace")
    if "WebProcess" in name:
        return "web"
    if "NetworkProcess" in name:
        return "network"
    if name in ("bwrap", "xdg-dbus-proxy"):
        return "sandbox"
    return name


def cpu_seconds(pids):
    """User plus system time the processes have used so far."""
    ticks = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in pids:
        try:
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total / ticks


def memory_by_kind(root):
    out = {}
    for pid in tree(root):
        kind = kind_of(pid, root)
        out[kind] = out.get(kind, 0) + pss_kib(pid)
    return out


class Sampler(threading.Thread):
    """PSS of the whole tree every `every` seconds (SAMPLE_EVERY unless told); keeps the largest sum."""

    def __init__(self, root, every=SAMPLE_EVERY):
        super().__init__(daemon=True)
        self.root, self.peak, self.seen, self.every = root, 0, set(), every
        self._halt = threading.Event()

    def run(self):
        while not self._halt.is_set():
            pids = tree(self.root)
            self.seen |= pids
            self.peak = max(self.peak, sum(pss_kib(pid) for pid in pids))
            self._halt.wait(self.every)

    def stop(self):
        self._halt.set()
        self.join()


def stop_tree(process, pids):
    """SIGTERM to the root, then SIGKILL to whatever of the tree is left; reaps them."""
    pids = set(pids) | tree(process.pid)
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            pass
    for _ in range(50):
        alive = [pid for pid in pids | tree(process.pid) if pid in parent_map()]
        for pid in alive:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                os.waitpid(pid, os.WNOHANG)  # ours when the harness adopted it
            except ChildProcessError:
                pass
        if not alive:
            break
        time.sleep(0.1)
    if process.poll() is None:
        process.kill()
    process.wait()


# ---- the contenders ------------------------------------------------------------------

class Contender:
    def __init__(self, key, label, prepare, tool=None):
        self.key, self.label, self.prepare, self.tool = key, label, prepare, tool
        self.failures = []


def prepare_program(home, url, build):
    return [os.environ["QV_BINARY"]], {}


def prepare_bare(home, url, build):
    return [str(build / "bench" / "bare-webview"), url], {}


def prepare_bare_same(home, url, build):
    return [str(build / "bench" / "bare-webview"), "--program-rendering", url], {}


def prepare_chromium(home, url, build):
    # Chromium on Linux trusts what the NSS database in $HOME/.pki/nssdb trusts, not the
    # system bundle: the namespace's test CA goes there, as a user would add a CA.
    nss = home / ".pki" / "nssdb"
    nss.mkdir(parents=True)
    subprocess.run(["certutil", "-N", "-d", f"sql:{nss}", "--empty-password"], check=True, capture_output=True)
    subprocess.run(["certutil", "-A", "-d", f"sql:{nss}", "-n", "teste", "-t", "C,,",
                    "-i", str(Path(os.environ["QV_NS_DIR"]) / "ca.pem")], check=True, capture_output=True)
    return ["chromium", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", f"--user-data-dir={home / 'chromium'}",
            f"--app={url}"], {}


def prepare_epiphany(home, url, build):
    # A web application as GNOME Web installs one: a profile folder named after it
    # holding its desktop file, and the desktop file among the user's applications.
    data = home / ".local" / "share"
    profile = data / EPIPHANY_APP
    profile.mkdir(parents=True)
    desktop = ("[Desktop Entry]\nName=Painel\nType=Application\nTerminal=false\nStartupNotify=true\n"
               f"Exec=epiphany --application-mode --profile={profile} {url}\n"
               f"StartupWMClass={EPIPHANY_APP}\n")
    (profile / f"{EPIPHANY_APP}.desktop").write_text(desktop)
    (profile / ".app").touch()  # marks the profile as a web application's
    (data / "applications").mkdir()
    (data / "applications" / f"{EPIPHANY_APP}.desktop").write_text(desktop)
    return ["epiphany", "--application-mode", f"--profile={profile}", url], {}


CONTENDERS = [
    Contender("program", "quorvane-admin", prepare_program),
    Contender("bare", "bare-webview (floor)", prepare_bare),
    Contender("same", "bare-webview, the program's rendering choice", prepare_bare_same),
    Contender("chromium", "chromium --app", prepare_chromium, "chromium"),
    Contender("epiphany", "GNOME Web --application-mode", prepare_epiphany, "epiphany"),
]


def phases(report, started_wall):
    """Where the start went, in seconds from the process start (page clock = wall clock):
    navigation start, response end, load end, first frame."""
    origin, entry = report.get("origem"), report.get("navegacao") or {}
    if not origin:
        return {}
    at = {"navigation": 0.0}
    for key, name in (("responseEnd", "response"), ("domContentLoadedEventEnd", "dom"), ("loadEventEnd", "load")):
        if entry.get(key):
            at[name] = entry[key] / 1000
    out = {name: origin / 1000 + value - started_wall for name, value in at.items()}
    out["frame"] = report.get("agora", 0) / 1000 - started_wall
    return out


def one_start(h, contender, run_id, build):
    """Starts the contender on the panel page; answers its figures or raises."""
    from qvharness import names
    url = f"https://{names.SERVICE}{PANEL_PATH}"
    h.service.set_page(None, PANEL_PATH, PANEL_PAGE.format(linhas=ROWS, corrida=run_id))
    home = h.dir / f"home-{run_id}"
    home.mkdir()
    argv, extra = contender.prepare(home, url, build)
    env = dict(h.env, HOME=str(home), **extra)
    log = open(h.dir / f"{run_id}.log", "wb")
    started_wall, started = time.time(), time.monotonic()
    process = subprocess.Popen(argv, env=env, cwd=home, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True)
    log.close()
    sampler = Sampler(process.pid)
    sampler.start()
    try:
        try:
            report = h.wait_report("pintou", timeout=PAINT_TIMEOUT, corrida=run_id)
        except TimeoutError:
            last = (h.dir / f"{run_id}.log").read_text(errors="replace").strip().splitlines()[-1:]
            raise RuntimeError(f"no first paint within {PAINT_TIMEOUT:.0f} s (last words: {' '.join(last)[:160]})")
        painted = time.monotonic()
        cpu_by_kind = {}
        for pid in tree(process.pid):
            kind = kind_of(pid, process.pid)
            cpu_by_kind[kind] = cpu_by_kind.get(kind, 0) + cpu_seconds([pid])
        time.sleep(SETTLE)
        by_kind = memory_by_kind(process.pid)
        private = sum(private_kib(pid) for pid in tree(process.pid))
        anonymous = sum(rollup(pid).get("Anonymous", 0) for pid in tree(process.pid))
        sampler.stop()
        return {"start": painted - started, "cpu": sum(cpu_by_kind.values()), "cpu_by_kind": cpu_by_kind, "settled": sum(by_kind.values()), "private": private,
                "anonymous": anonymous,
                "peak": max(sampler.peak, sum(by_kind.values())), "by_kind": by_kind,
                "processes": len(tree(process.pid)), "ua": report.get("ua"),
                "phases": phases(report, started_wall)}
    finally:
        if sampler.is_alive():
            sampler.stop()
        stop_tree(process, sampler.seen)


def bridge(h, build, runs, results):
    """The bridge round trip, the program and the floor alternating in the same page."""
    from qvharness import names
    url = f"https://{names.SERVICE}{PANEL_PATH}"
    from qvharness.standin import DRIVER_PAGE
    pages, processes = {}, []
    try:
        generated = build / "src" / "config" / "generated" / "web"
        page_scripts = f"--page-scripts={generated / 'ponte.js'},{generated / 'ponte-isolada.js'}"
        for key, argv in (("program", [os.environ["QV_BINARY"]]),
                          ("scripts", [str(build / "bench" / "bare-bridge"), page_scripts, url]),
                          ("context", [str(build / "bench" / "bare-bridge"), page_scripts, "--program-context", url]),
                          ("floor", [str(build / "bench" / "bare-bridge"), url])):
            # The same page for all; its title tells the loads apart.
            title = f"Ponte {key}"
            h.service.set_response(None, PANEL_PATH, DRIVER_PAGE.format(title=title),
                                   content_type="text/html; charset=utf-8",
                                   headers={"Cross-Origin-Opener-Policy": "same-origin",
                                            "Cross-Origin-Embedder-Policy": "require-corp"})
            home = h.dir / f"home-ponte-{key}"
            home.mkdir()
            log = open(h.dir / f"ponte-{key}.log", "wb")
            processes.append(subprocess.Popen(argv, env=dict(h.env, HOME=str(home)), cwd=home,
                                              stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                              start_new_session=True))
            log.close()
            pages[key] = h.wait_report("carregou", timeout=PAINT_TIMEOUT, titulo=title)["pagina"]
        figures = {"program": [], "scripts": [], "context": [], "floor": [], "floor_big": [], "floor_big_paused": []}
        for _ in range(runs):
            for key, call in (("program", CALL_PROGRAM), ("scripts", CALL_PROGRAM), ("context", CALL_PROGRAM),
                              ("floor", CALL_FLOOR)):
                median, p99, isolated = h.run_js(BRIDGE_LOOP % (call, BRIDGE_WARM_UP, BRIDGE_CALLS),
                                                 page=pages[key], timeout=600)
                if not isolated:
                    raise RuntimeError("the bridge page is not cross-origin isolated: timings would be in whole ms")
                figures[key].append([median, p99])
            back_to_back, paused, length = h.run_js(
                BIG_MESSAGE % (json.dumps(PRINT_QUEUE), BIG_MESSAGES, round(PRINT_PAUSE * 1000)), page=pages["floor"],
                timeout=600)
            figures["floor_big"].append(back_to_back / 1000)
            figures["floor_big_paused"].append(paused / 1000)
            figures["big_length"] = length
        results["bridge"] = figures
    finally:
        for process in processes:
            stop_tree(process, ())


def inside(build, runs, out):
    from qvharness import Harness

    results = {"runs": runs, "starts": {c.key: [] for c in CONTENDERS}, "errors": {}}
    with Harness() as h:
        for round_ in range(runs + 1):
            shift = round_ % len(CONTENDERS)
            for contender in CONTENDERS[shift:] + CONTENDERS[:shift]:
                if len(contender.failures) >= 2:
                    continue
                if contender.tool and not shutil.which(contender.tool):
                    contender.failures = [f"{contender.tool} is not installed"] * 2
                    results["errors"][contender.key] = contender.failures[:1]
                    continue
                run_id = f"{contender.key}-{round_}"
                try:
                    figures = one_start(h, contender, run_id, build)
                except Exception as error:  # noqa: BLE001 - the table says why
                    contender.failures.append(str(error))
                    results["errors"][contender.key] = contender.failures
                    print(f"compare: {contender.label}: {error}", file=sys.stderr)
                    continue
                if contender.key == "same" and "rendering" not in results:
                    log = (h.dir / f"{run_id}.log").read_text(errors="replace")
                    said = [line for line in log.splitlines() if line.startswith("rendering: ")]
                    if said:
                        results["rendering"] = said[0][len("rendering: "):]
                if round_:
                    results["starts"][contender.key].append(figures)
                print(f"compare: {run_id}: {figures['start']:.2f} s, {figures['settled'] / 1024:.0f} MiB",
                      file=sys.stderr)
                time.sleep(1)
        try:
            bridge(h, build, runs, results)
        except Exception as error:  # noqa: BLE001
            results["errors"]["bridge"] = [str(error)]
            print(f"compare: bridge: {error}", file=sys.stderr)
    Path(out).write_text(json.dumps(results, indent=1))


# ---- outside the namespace: the other scripts, sizes, the table ----------------------

def run_inside(build, runs, work, script=None, args=None):
    """Runs `script` (this one unless told) inside the namespace as `script --inside ARGS
    OUT` (ARGS: BUILD_DIR RUNS unless told); answers what it wrote to OUT."""
    out = work / "inside.json"
    env = dict(os.environ, QV_BINARY=str(build / "quorvane-admin"), QV_BUILD_DIR=str(build),
               QV_SOURCE_DIR=str(SOURCE),
               QV_SERVICE_HOST=cache_value(build, "QV_SERVICE_HOST"),
               QV_VERSION=cache_value(build, "CMAKE_PROJECT_VERSION"), PYTHONDONTWRITEBYTECODE="1")
    subprocess.run(["/usr/bin/python3", str(SOURCE / "tests" / "harness" / "in-namespace"),
                    "/usr/bin/python3", str(script or Path(__file__).resolve()), "--inside",
                    *(args if args is not None else (str(build), str(runs))), str(out)],
                   env=env, cwd=work, check=True)
    return json.loads(out.read_text())


def number(pattern, text):
    found = re.search(pattern, text, re.M)
    return float(found.group(1)) if found else None


def print_runs(build, runs):
    """bench/print.py once per run; answer and arrival (s) of lp and of the program."""
    figures = {"lp_answer": [], "lp_arrival": [], "answer": [], "arrival": [], "bridge_only": [], "peak_added": []}
    for _ in range(runs):
        done = subprocess.run([str(HERE / "print.py"), str(build), "1"], capture_output=True, text=True)
        if done.returncode != 0:
            return {"error": (done.stderr or done.stdout).strip().splitlines()[-1:] or ["failed"]}
        text = done.stdout
        figures["lp_answer"].append(number(r"^lp -o raw FILE \(floor\)\s+([\d.]+) ms", text) / 1000)
        figures["lp_arrival"].append(number(r"^lp -o raw FILE \(floor\)\s+[\d.]+ ms\s+([\d.]+) ms", text) / 1000)
        figures["answer"].append(number(r"^program, from the page\s+([\d.]+) ms", text) / 1000)
        figures["arrival"].append(number(r"^program, from the page\s+[\d.]+ ms\s+([\d.]+) ms", text) / 1000)
        figures["bridge_only"].append(number(r"of which the bridge \(refused call\)\s+([\d.]+) ms", text) / 1000)
        figures["peak_added"].append(number(r"program peak while printing.*\(\+([\d.]+) MiB\)", text))
    return figures


# The download rows are the best of three runs, whatever RUNS is.
DOWNLOAD_RUNS = 3


def download_runs(build, runs):
    """bench/download.sh once per run: seconds and peak of curl and of the program's
    download, for a body of announced length and for a chunked one."""
    figures = {key: [] for key in ("curl", "driver", "above_idle_mib", "curl_peak_mib", "curl_chunked", "driver_chunked",
                                   "above_idle_chunked_mib", "curl_chunked_peak_mib")}
    for _ in range(runs):
        done = subprocess.run([str(HERE / "download.sh"), str(build), "1"], capture_output=True, text=True)
        if done.returncode != 0:
            return {"error": (done.stderr or done.stdout).strip().splitlines()[-1:] or ["failed"]}
        text = done.stdout
        figures["curl"].append(number(r"^curl -o \(floor\)\s+([\d.]+) s", text))
        figures["curl_peak_mib"].append(number(r"^curl -o \(floor\)\s+[\d.]+ s\s+([\d.]+) MiB", text))
        figures["curl_chunked"].append(number(r"^curl -o, chunked \(floor\)\s+([\d.]+) s", text))
        figures["curl_chunked_peak_mib"].append(
            number(r"^curl -o, chunked \(floor\)\s+[\d.]+ s\s+([\d.]+) MiB", text))
        figures["driver"].append(number(r"^driver, with Content-Length\s+([\d.]+) s", text))
        figures["above_idle_mib"].append(number(r"^driver, with Content-Length.*\n\s+above idle\s+([\d.]+) MiB", text))
        figures["driver_chunked"].append(number(r"^driver, chunked \(size unknown\)\s+([\d.]+) s", text))
        figures["above_idle_chunked_mib"].append(
            number(r"^driver, chunked \(size unknown\).*\n\s+above idle\s+([\d.]+) MiB", text))
    return figures


def installed_kib(*packages):
    total = 0
    for package in packages:
        done = subprocess.run(["dpkg-query", "-W", "-f", "${Installed-Size}", package], capture_output=True, text=True)
        if done.returncode != 0 or not done.stdout.strip():
            return None
        total += int(done.stdout)
    return total


def sizes(build, work):
    copy = work / "quorvane-admin"
    shutil.copy(build / "quorvane-admin", copy)
    subprocess.run(["strip", str(copy)], check=True)
    out = {"binary": copy.stat().st_size}
    debs = sorted(build.glob("quorvane-admin_*.deb"), key=lambda p: p.stat().st_mtime)
    if debs:
        field = subprocess.run(["dpkg-deb", "-f", str(debs[-1]), "Installed-Size"], capture_output=True, text=True)
        out["deb_installed_kib"] = int(field.stdout) if field.returncode == 0 else None
        out["deb_file"] = debs[-1].stat().st_size
    out["chromium_kib"] = installed_kib("chromium", "chromium-common")
    out["epiphany_kib"] = installed_kib("epiphany-browser", "epiphany-browser-data")
    out["webkit6_kib"] = installed_kib("libwebkitgtk-6.0-4", "libjavascriptcoregtk-6.0-1")
    out["webkit41_kib"] = installed_kib("libwebkit2gtk-4.1-0", "libjavascriptcoregtk-4.1-0")
    return out


# ---- the table -----------------------------------------------------------------------

def stats(values):
    return statistics.median(values), min(values), max(values)


def seconds(v):
    return f"{v:.2f} s" if v >= 1 else f"{v * 1000:.0f} ms"


def ms(v):
    return f"{v:.3f} ms" if v < 1 else f"{v:.2f} ms"


def mib(kib):
    return f"{kib / 1024:.0f} MiB"


def met(ok):
    if isinstance(ok, dict):
        return ", ".join(f"{name} {met(value)}" for name, value in ok.items())
    return "—" if ok is None else ("yes" if ok else "**no**")


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, what, values, fmt, ratio="", goal="", ok=None):
        if values:
            median, low, high = stats(values)
            cells = [fmt(median), fmt(low), fmt(high)]
        else:
            cells = ["—", "—", "—"]
        self.rows.append([figure, what, *cells, ratio, goal, met(ok)])

    def note(self, figure, what, text, goal="", ok=None):
        self.rows.append([figure, what, text, "", "", "", goal, met(ok)])

    def render(self):
        head = ["Figure", "Contender", "Median", "Min", "Max", "Ratio", "Goal", "Met"]
        lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
        lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in self.rows]
        return "\n".join(lines)


def ratio_text(a, b, name):
    return f"{a / b:.2f}× {name}" if a is not None and b else ""


# Whom the program's start and memory are compared with, and the goals among them.
PEERS = (("same", "same-choice floor"), ("bare", "floor"), ("chromium", "chromium"), ("epiphany", "GNOME Web"))
GOALS = {"start": (("same", "same-choice floor", 1.1), ("chromium", "chromium", 0.8)),
         "settled": (("chromium", "chromium", 0.6), ("epiphany", "GNOME Web", 0.7))}


def build_table(inner, printing, download, size, runs):
    t = Table()
    starts = inner.get("starts", {})
    errors = inner.get("errors", {})
    medians = {}
    for field in ("start", "cpu", "settled", "private", "anonymous", "peak"):
        medians[field] = {k: statistics.median([r[field] for r in v]) for k, v in starts.items() if v}

    captions = {"start": ("Cold start to first paint", seconds),
                "cpu": ("CPU time to first paint, all processes", seconds),
                "settled": ("Memory, PSS 5 s after first paint", mib),
                "private": ("Memory, private (USS) 5 s after first paint", mib),
                "anonymous": ("Memory, anonymous 5 s after first paint", mib),
                "peak": ("Memory, peak PSS during start", mib)}
    for field, (caption, fmt) in captions.items():
        m = medians[field]
        for c in CONTENDERS:
            values = [r[field] for r in starts.get(c.key, [])]
            if not values:
                why = "; ".join(errors.get(c.key, ["not measured"]))[:200]
                t.note(caption, c.label, f"not measured: {why}")
                continue
            ratio, goal, ok = "", "", None
            if c.key == "program":
                ratio = "; ".join(p for p in (ratio_text(m.get("program"), m.get(k), n) for k, n in PEERS) if p)
                # The goals: start against the window that draws as the program does
                # and against chromium; settled memory against chromium and GNOME Web.
                # The others are less swayed by the machine's other work, or have no
                # goal: shown, not judged.
                limits = GOALS.get(field, ())
                goal = ", ".join(f"≤ {limit}× {name}" for key, name, limit in limits)
                ok = {name: m["program"] <= limit * m[key] for key, name, limit in limits if key in m} or None
            elif c.key != "bare":
                ratio = ratio_text(m.get(c.key), m.get("bare"), "floor")
            t.add(caption, c.label, values, fmt, ratio, goal, ok)

    # Installed size.
    cap = "Installed size"
    t.note(cap, "quorvane-admin, stripped binary", f"{size['binary'] / 1e6:.2f} MB", "< 2 MB", size["binary"] < 2e6)
    if size.get("deb_installed_kib") is not None:
        t.note(cap, "quorvane-admin .deb (Installed-Size)", f"{size['deb_installed_kib'] / 1024:.1f} MiB")
    if size.get("chromium_kib"):
        t.note(cap, "chromium + chromium-common", f"{size['chromium_kib'] / 1024:.0f} MiB")
    if size.get("epiphany_kib"):
        t.note(cap, "epiphany-browser + -data", f"{size['epiphany_kib'] / 1024:.1f} MiB")
    if size.get("webkit6_kib"):
        t.note(cap, "shared: WebKitGTK 6.0 + JSC (program and floor)", f"{size['webkit6_kib'] / 1024:.0f} MiB")
    if size.get("webkit41_kib"):
        t.note(cap, "GNOME Web's own WebKitGTK 4.1 + JSC", f"{size['webkit41_kib'] / 1024:.0f} MiB")

    # Bridge.
    cap = "Bridge round trip"
    b = inner.get("bridge")
    if b:
        for i, name in ((0, "median"), (1, "99th percentile")):
            prog = [r[i] for r in b["program"]]
            floor = [r[i] for r in b["floor"]]
            r = statistics.median(prog) / statistics.median(floor)
            t.add(f"{cap}, {name} per call", "versao_do_app via __QUORVANE__", prog, ms,
                  f"{r:.2f}× floor", "≤ 1.2× floor", r <= 1.2)
            for key, what in (("scripts", "bare message through the program's page scripts"),
                              ("context", "the same, in the program's web context")):
                if b.get(key):
                    split = [r[i] for r in b[key]]
                    t.add(f"{cap}, {name} per call", what, split, ms,
                          f"{statistics.median(split) / statistics.median(floor):.2f}× floor")
            t.add(f"{cap}, {name} per call", "bare script message (floor)", floor, ms)
    else:
        t.note(cap, "", "not measured: " + "; ".join(errors.get("bridge", ["?"]))[:200])

    # Print: held to the engine's cost of carrying the request plus lp's whole job, both
    # taken after the same pause as the program's print.
    cap = "2 MiB raw print"
    big = b.get("floor_big") if b else None
    big_paused = b.get("floor_big_paused") if b else None
    if "error" in printing:
        t.note(cap, "", "not measured: " + " ".join(printing["error"])[:200])
    else:
        message = statistics.median(big_paused) if big_paused else None
        for field, floor_field, what in (("answer", "lp_answer", "until the caller has its answer"),
                                         ("arrival", "lp_arrival", "until the printer has the last byte")):
            program, lp = statistics.median(printing[field]), statistics.median(printing[floor_field])
            ratio = ratio_text(program, lp, "lp")
            goal, ok = "", None
            if message is not None:
                ratio = (f"{program / (message + lp):.2f}× (message + lp); "
                         f"{program / (statistics.median(big) + lp):.2f}× (back-to-back message + lp); " + ratio)
                if field == "answer":
                    goal, ok = "≤ 1.2× (message + lp)", program <= 1.2 * (message + lp)
            t.add(f"{cap}, {what}", "program, from the page", printing[field], seconds, ratio, goal, ok)
            t.add(f"{cap}, {what}", "lp -o raw (floor)", printing[floor_field], seconds)
        bridge_only = statistics.median(printing["bridge_only"])
        t.add(cap, "of which the bridge alone (refused call)", printing["bridge_only"], seconds,
              ratio_text(bridge_only, message, "message"))
        t.add(cap, "program, peak added while printing", printing["peak_added"], lambda v: f"{v:.1f} MiB")
    if big:
        size = f"{b.get('big_length', 0) / 1e6:.1f} MB"
        t.add(cap, f"bare script message, the same {size} text, after a {PRINT_PAUSE:g} s pause (floor)", big_paused,
              seconds)
        t.add(cap, f"bare script message, the same {size} text, back to back", big, seconds)

    # Download: best of DOWNLOAD_RUNS, each body beside curl fetching the same one.
    cap = "200 MiB download"
    if "error" in download:
        t.note(cap, "", "not measured: " + " ".join(download["error"])[:200])
    else:
        for kind, suffix in (("announced", ""), ("chunked", "_chunked")):
            label = f"{cap} ({kind}, best of {len(download['driver' + suffix])})"
            r = min(download["driver" + suffix]) / min(download["curl" + suffix])
            t.add(f"{label}, time", "program's download code", download["driver" + suffix], seconds,
                  f"{r:.2f}× curl (best)", "≤ 1.2× curl", r <= 1.2)
            t.add(f"{label}, time", "curl -o (floor)", download["curl" + suffix], seconds)
            above = statistics.median(download["above_idle" + suffix + "_mib"])
            t.add(f"{label}, peak memory above idle", "program's download code",
                  download["above_idle" + suffix + "_mib"], lambda v: f"{v:.0f} MiB", f"{above / 200:.2f}× body",
                  "≤ ~1.1× body", above <= 1.1 * 200)
            t.add(f"{label}, peak memory", "curl -o (floor), whole process", download["curl" + suffix + "_peak_mib"],
                  lambda v: f"{v:.0f} MiB")
    return t.render()


def main(argv):
    if argv[:1] == ["--inside"]:
        inside(Path(argv[1]), int(argv[2]), argv[3])
        return 0
    if not argv:
        sys.exit(__doc__)
    build = Path(argv[0]).resolve()
    runs = int(argv[1]) if len(argv) > 1 else 5
    work = Path(tempfile.mkdtemp(prefix="qv-compare-"))
    try:
        inner = run_inside(build, runs, work)
        printing = print_runs(build, runs)
        download = download_runs(build, DOWNLOAD_RUNS)
        size = sizes(build, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    (build / "bench-results.json").write_text(json.dumps(
        {"inside": inner, "print": printing, "download": download, "sizes": size}, indent=1))
    print(f"Medians of {runs} runs (min, max), {time.strftime('%Y-%m-%d')}, "
          f"build type {cache_value(build, 'CMAKE_BUILD_TYPE') or '?'}, {os.cpu_count()} CPUs, "
          f"load average {os.getloadavg()[0]:.1f}.\n")
    said = inner.get("rendering")
    if said:
        path, _, seen = said.partition(" ")
        how = ("GTK's cairo renderer, WebKit's hardware acceleration \"never\"" if path == "software"
               else "GTK's and WebKit's GL defaults")
        print(f"Rendering path of this machine: **{path}** {seen}; the program draws with {how}.\n")
    else:
        print("Rendering path of this machine: not known (the same-choice floor did not start).\n")
    print(build_table(inner, printing, download, size, runs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
