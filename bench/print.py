#!/usr/bin/python3
"""A 2 MiB raw receipt to a private CUPS queue: from a panel page through the real
program, and with `lp -o raw` of the same file from a shell (the floor).

    bench/print.py [BUILD_DIR] [RUNS]

Runs inside the page tests' namespace (tests/harness/in-namespace; it re-starts itself
there), with the cupsd fixture of tests/cups, so nothing leaves the machine. For each
way, the median over RUNS (after one run that is not counted) of:

- answer: until the caller has its answer (the page's promise settles; lp exits);
- arrival: until the printer (the queue's loopback listener) has the last byte.

A third line times the same call with a printer name that is refused before anything
is decoded: the cost of carrying the base64 text through the bridge alone.

Each print and each call comes after a pause of PAUSE seconds, as receipts come at a
shop's counter: now and then, not back to back. What the processes gave back to the
system meanwhile is then taken again, as it would be; bench/compare.py times the bare
2.8 MB script message after the same pause.

Memory: the program's resident set once the page has loaded, and its peak while it
prints (the peak is reset after the load); lp's own peak for the floor. The page's
own process (WebKit's web process) is reported apart: it holds the page's copy of
the base64 text.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from build_cache import cache_value

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent
SIZE = 2 * 1024 * 1024
QUEUE = "Caixa_TM-T20"
PAUSE = 0.5

PREPARE = """
const resposta = await fetch("/bench/recibo.bin", {cache: "no-store"});
const bytes = new Uint8Array(await resposta.arrayBuffer());
let binario = "";
for (let i = 0; i < bytes.length; i += 0x8000) {
  binario += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
}
window.__recibo = btoa(binario);
return window.__recibo.length;
"""

PRINT = """
const inicio = Date.now();
const t0 = performance.now();
const n = await __QUORVANE__.invoke("imprimir_termica", {impressora: %s, dados: window.__recibo});
return [n, inicio, performance.now() - t0];
""" % json.dumps(QUEUE)

# The same call refused by the name check before anything is decoded or started: what
# carrying the 2.8 MB of base64 through the bridge costs by itself.
BRIDGE_ONLY = """
const t0 = performance.now();
try {
  await __QUORVANE__.invoke("imprimir_termica", {impressora: "-", dados: window.__recibo});
} catch (erro) {
  return [String(erro), performance.now() - t0];
}
return ["cumprida", performance.now() - t0];
"""


def reenter_namespace():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else SOURCE / "build").resolve()
    binary = build / "quorvane-admin"
    if not binary.exists():
        sys.exit(f"{sys.argv[0]}: build quorvane-admin in {build} first")
    env = dict(os.environ, QV_BINARY=str(binary), QV_BUILD_DIR=str(build),
               QV_SERVICE_HOST=cache_value(build, "QV_SERVICE_HOST"),
               QV_VERSION=cache_value(build, "CMAKE_PROJECT_VERSION"), PYTHONDONTWRITEBYTECODE="1")
    command = ["/usr/bin/python3", str(SOURCE / "tests" / "harness" / "in-namespace"),
               "/usr/bin/python3", str(Path(__file__).resolve()), *sys.argv[1:]]
    os.execve(command[0], command, env)


def status_kib(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def children(pid):
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
                found.append((int(entry.name), stat.split("(", 1)[1].split(")", 1)[0]))
    return found


def wait_for_job(cups, count):
    jobs = cups.wait_for_jobs(QUEUE, count, timeout=120)
    if len(jobs) < count:
        sys.exit("the job did not reach the printer")
    return jobs[-1]


def arrival_seconds(job, started):
    # The listener writes the job's last byte, then renames the file: its mtime is the arrival.
    return job.stat().st_mtime_ns / 1e9 - started


def main():
    if "QV_NS_DIR" not in os.environ:
        reenter_namespace()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    from qvharness.cups import CupsFixture
    from qvharness import Harness

    data = bytes((i * 151 + (i >> 8)) & 0xFF for i in range(SIZE))
    with CupsFixture() as cups, tempfile.TemporaryDirectory() as work:
        receipt = Path(work) / "recibo.bin"
        receipt.write_bytes(data)

        # The floor: lp reads the file itself.
        floor_answer, floor_arrival, floor_peak = [], [], 0
        for run in range(runs + 1):
            count = len(cups.jobs(QUEUE)) + 1
            time.sleep(PAUSE)
            started = time.time()
            t0 = time.perf_counter()
            done = subprocess.run(["/usr/bin/time", "-f", "%M", "lp", "-d", QUEUE, "-o", "raw", "-t", "Quorvane",
                                   str(receipt)], env=cups.env(), capture_output=True, text=True, check=True)
            answer = time.perf_counter() - t0
            job = wait_for_job(cups, count)
            if job.read_bytes() != data:
                sys.exit("lp delivered other bytes")
            if run:
                floor_answer.append(answer)
                floor_arrival.append(arrival_seconds(job, started))
                floor_peak = max(floor_peak, int(done.stderr.split()[-1]))

        # The program: a panel page sends the same bytes in base64.
        with Harness() as h:
            h.env["CUPS_SERVER"] = str(cups.socket)
            h.service.set_response(None, "/bench/recibo.bin", data, content_type="application/octet-stream")
            program = h.start_program()
            h.wait_report("carregou")
            h.run_js(PREPARE, timeout=60)
            time.sleep(1)
            idle = status_kib(program.pid, "VmRSS")
            Path(f"/proc/{program.pid}/clear_refs").write_text("5")  # restart the peak from here
            web = [pid for pid, name in children(program.pid) if "WebProcess" in name]
            for pid in web:
                Path(f"/proc/{pid}/clear_refs").write_text("5")

            app_answer, app_arrival = [], []
            for run in range(runs + 1):
                count = len(cups.jobs(QUEUE)) + 1
                time.sleep(PAUSE)
                sent, started_ms, answer_ms = h.run_js(PRINT, timeout=120)
                if sent != SIZE:
                    sys.exit(f"the program answered {sent}")
                job = wait_for_job(cups, count)
                if job.read_bytes() != data:
                    sys.exit("the program delivered other bytes")
                if run:
                    app_answer.append(answer_ms / 1000)
                    app_arrival.append(arrival_seconds(job, started_ms / 1000))
            peak = status_kib(program.pid, "VmHWM")

            bridge = []
            for run in range(runs + 1):
                time.sleep(PAUSE)
                outcome, answer_ms = h.run_js(BRIDGE_ONLY, timeout=120)
                if outcome != "nome de impressora invalido":
                    sys.exit(f"the refused call gave {outcome!r}")
                if run:
                    bridge.append(answer_ms / 1000)
            web_peak = max((status_kib(pid, "VmHWM") for pid in web), default=0)

    def row(label, answer, arrival):
        print(f"{label:34} {statistics.median(answer) * 1000:8.1f} ms {statistics.median(arrival) * 1000:9.1f} ms")

    print(f"2 MiB raw job to a private cupsd, median of {runs} runs, each after a {PAUSE} s pause")
    print(f"{'':34} {'answer':>11} {'arrival':>12}")
    row("lp -o raw FILE (floor)", floor_answer, floor_arrival)
    row("program, from the page", app_answer, app_arrival)
    print(f"{'  of which the bridge (refused call)':34} {statistics.median(bridge) * 1000:8.1f} ms")
    print(f"{'lp peak resident':34} {floor_peak / 1024:8.1f} MiB")
    print(f"{'program resident, page loaded':34} {idle / 1024:8.1f} MiB")
    print(f"{'program peak while printing':34} {peak / 1024:8.1f} MiB  (+{(peak - idle) / 1024:.1f} MiB)")
    if web_peak:
        print(f"{'web process peak while printing':34} {web_peak / 1024:8.1f} MiB")


if __name__ == "__main__":
    main()
