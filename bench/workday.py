#!/usr/bin/python3
"""A working day in one run: the program and what a user would pick instead, each on the
heavy panel for a whole day, with their memory from the first paint to the day's end.

    bench/workday.py BUILD_DIR [--minutes M] [--only KEY,...]

BUILD_DIR holds quorvane-admin and bench/bare-webview (bench/run.sh builds them). M
(default 10) is the length of the day; a shorter one (--minutes 1) tries the whole run
out. KEY: program, same, chromium, epiphany (default: all four), the contenders of
bench/compare.py: quorvane-admin, bare-webview --program-rendering (the bare WebKitGTK
window with the program's rendering choice), chromium --app and GNOME Web in
application mode, each started as compare.py starts them, with a fresh HOME, against
the stand-in service inside the page tests' namespace: nothing leaves the machine.

The panel is bench/heavy_panel.py's (about 2 MB of script, a 5,000-row table that
sorts and filters, charts on canvases, 50 pictures, a web font, ten screens), served
by the stand-in one address per file with the headers a CRM sends: its scripts,
style, font and pictures may be kept for a year ("max-age=31536000, immutable"), its
pages and data are asked for again on every load ("no-cache"). So a contender's cache
and back-forward cache work as they would on the real panel; the table says how many
back and forward steps came from the back-forward cache.

The day is driven by the page's own script (bench/heavy_panel.js), the same in every
contender: per minute, 30 full loads, 30 in-page route changes (to screens drawn
evenly), 2 words typed into the table's filter one character at a time (each waiting
for the frame after it), 2 sorts, 3 steps back and 2 forward, spread evenly over the
day, which starts 10 s after the first paint; a step that falls behind runs as soon
as the one before it is done, so a slow contender has a longer day. The last step is
a full load of the first screen, so that the memory at the end is that of the same
page as after the first paint. Its state crosses full loads in sessionStorage.

Each contender is started once on the panel (after one start that is not counted,
which warms the file cache), and its process tree (UI, web, network, sandbox helpers)
is measured as compare.py measures it, from /proc/PID/smaps_rollup:
- first paint: the page's report of its first frame after the first load, at the
  stand-in, minus the moment just before the process was started;
- PSS 5 s after the first paint (the day has not started yet), every 30 s over the
  day, and 5 s after the page reports the day's end; the peak from a sampler that sums
  the tree every second (sampling it more often costs a visible share of a core);
- the page's own figures: what the day did, where back and forward landed against
  where they should have, how long full loads, route changes, keystrokes and sorts
  took until the frame after them.
PSS splits shared pages among every process that maps them, so other programs on the
machine move it (see compare.py); the private and anonymous memory at the end are
shown too.

Prints a markdown table on standard output; the raw figures (per process kind, every
sample) go to BUILD_DIR/workday-results.json.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import compare  # noqa: E402
import heavy_panel  # noqa: E402
from build_cache import cache_value  # noqa: E402

KEYS = ("program", "same", "chromium", "epiphany")
TIMELINE_EVERY = 30.0
PEAK_EVERY = 1.0
# No report from the page for this long: the day has stopped (a crash, a page that hangs).
STALL = 180.0
PAINT_TIMEOUT = 120.0
DAY_SCRIPT = heavy_panel.BASE + "recursos/dia.js"


class DaySampler(compare.Sampler):
    """compare.Sampler that also keeps how its largest sum splits among process kinds, and
    how much time the sampling itself took (it runs beside what it measures)."""

    def __init__(self, root, every):
        super().__init__(root, every)
        self.peak_by_kind, self.cost, self.samples = {}, 0.0, 0

    def run(self):
        while not self._halt.is_set():
            began = time.thread_time()
            pids = compare.tree(self.root)
            self.seen |= pids
            by_kind = {}
            for pid in pids:
                kind = compare.kind_of(pid, self.root)
                by_kind[kind] = by_kind.get(kind, 0) + compare.pss_kib(pid)
            if sum(by_kind.values()) > self.peak:
                self.peak, self.peak_by_kind = sum(by_kind.values()), by_kind
            self.cost += time.thread_time() - began
            self.samples += 1
            self._halt.wait(self.every)


def lever_contender(key):
    """same+LEVER[+LEVER...]: the same-choice floor with the engine's memory settings that
    bare-webview --lever turns on one by one, to measure each before the program takes it."""
    levers = key.split("+")[1:]

    def prepare(home, url, build):
        return ([str(build / "bench" / "bare-webview"), "--program-rendering"]
                + [f"--lever={lever}" for lever in levers] + [url]), {}
    return compare.Contender(key, "bare-webview, the program's rendering choice, " + ", ".join(levers), prepare)


def is_key(key):
    return key in KEYS or (key.startswith("same+") and len(key) > 5)


def contenders(keys):
    by_key = {c.key: c for c in compare.CONTENDERS}
    return [by_key[k] if k in by_key else lever_contender(k) for k in keys]


def serve_panel(service):
    assert heavy_panel.BASE == compare.PANEL_PATH, "the program opens the panel at compare.PANEL_PATH"
    for address, (body, kind) in heavy_panel.build().items():
        service.set_response(None, address, body, content_type=kind, headers={"Cache-Control": cache_control(address)})


def cache_control(address):
    """What a CRM sends: its versioned static files are kept for a year, its pages and
    data are asked for again every time, the day's own script (new per run) never kept."""
    if address == DAY_SCRIPT:
        return "no-store"
    if address.startswith(heavy_panel.BASE + "recursos/"):
        return "max-age=31536000, immutable"
    return "no-cache"


def reports_of(h, run_id, tipo=None):
    return [r for r in h.service.reports() if r.get("corrida") == run_id and (tipo is None or r.get("tipo") == tipo)]


def memory(root):
    pids = compare.tree(root)
    return {"by_kind": compare.memory_by_kind(root),
            "private": sum(compare.private_kib(pid) for pid in pids),
            "anonymous": sum(compare.rollup(pid).get("Anonymous", 0) for pid in pids),
            "processes": len(pids)}


def start(h, contender, run_id, build, minutes):
    h.service.set_response(None, DAY_SCRIPT, heavy_panel.day_script(
        {"corrida": run_id, "minutos": minutes, "semente": heavy_panel.SEED}), content_type=heavy_panel.JS)
    from qvharness import names
    home = h.dir / f"home-{run_id}"
    home.mkdir()
    argv, extra = contender.prepare(home, f"https://{names.SERVICE}{compare.PANEL_PATH}", build)
    log = open(h.dir / f"{run_id}.log", "wb")
    started_wall, started = time.time(), time.monotonic()
    process = subprocess.Popen(argv, env=dict(h.env, HOME=str(home), **extra), cwd=home, stdin=subprocess.DEVNULL,
                               stdout=log, stderr=log, start_new_session=True)
    log.close()
    return process, started_wall, started


def last_words(h, run_id):
    lines = (h.dir / f"{run_id}.log").read_text(errors="replace").strip().splitlines()
    return " ".join(lines[-2:])[:200]


def warm(h, contender, run_id, build):
    """One start that is not counted: the file cache holds the contender's files afterwards."""
    process, _, _ = start(h, contender, run_id, build, 0)
    try:
        h.wait_report("pintou", timeout=PAINT_TIMEOUT, corrida=run_id)
        time.sleep(2)
    finally:
        compare.stop_tree(process, ())


def one_day(h, contender, run_id, build, minutes, figures):
    """Runs the day; fills `figures` as it goes (so that a day that fails keeps what it had)."""
    process, started_wall, started = start(h, contender, run_id, build, minutes)
    sampler = DaySampler(process.pid, every=PEAK_EVERY)
    sampler.start()
    try:
        try:
            painted_report = h.wait_report("pintou", timeout=PAINT_TIMEOUT, corrida=run_id)
        except TimeoutError:
            raise RuntimeError(f"no first paint within {PAINT_TIMEOUT:.0f} s (last words: {last_words(h, run_id)})")
        painted = time.monotonic()
        figures.update(first_paint=painted - started, phases=compare.phases(painted_report, started_wall),
                       ua=painted_report.get("ua"), steps=painted_report.get("passos"),
                       modules=painted_report.get("modulos"))
        time.sleep(compare.SETTLE)
        figures["after_paint"] = memory(process.pid)
        figures["timeline"] = [{"t": round(time.monotonic() - painted, 1), "load": os.getloadavg()[0],
                                "by_kind": figures["after_paint"]["by_kind"]}]
        next_sample = painted + compare.SETTLE + TIMELINE_EVERY
        deadline = painted + 3 * minutes * 60 + 600
        heard, heard_at = len(reports_of(h, run_id)), time.monotonic()
        while True:
            try:
                end_report = h.wait_report("fim", timeout=max(0.1, min(next_sample, deadline) - time.monotonic()),
                                           corrida=run_id)
                break
            except TimeoutError:
                pass
            now = time.monotonic()
            if process.poll() is not None:
                raise RuntimeError(f"exited with status {process.returncode} during the day "
                                   f"(last words: {last_words(h, run_id)})")
            progress = reports_of(h, run_id, "andamento")
            where = f"step {progress[-1]['passo']}/{progress[-1]['total']}" if progress else "the first step"
            if now >= next_sample:
                figures["timeline"].append({"t": round(now - painted, 1), "load": os.getloadavg()[0],
                                            "by_kind": compare.memory_by_kind(process.pid)})
                next_sample += TIMELINE_EVERY
                print(f"workday: {run_id}: {where}, "
                      f"{sum(figures['timeline'][-1]['by_kind'].values()) / 1024:.0f} MiB", file=sys.stderr)
            count = len(reports_of(h, run_id))
            if count != heard:
                heard, heard_at = count, now
            if now - heard_at > STALL:
                raise RuntimeError(f"the day stopped after {where}: no report for {STALL:.0f} s "
                                   f"(last words: {last_words(h, run_id)})")
            if now > deadline:
                raise RuntimeError(f"the day did not end within {deadline - painted:.0f} s (reached {where})")
        ended = time.monotonic()
        figures["day"] = {k: v for k, v in end_report.items() if k not in ("corrida", "tipo", "host")}
        figures["day_seconds"] = ended - painted
        time.sleep(compare.SETTLE)
        figures["end"] = memory(process.pid)
        figures["timeline"].append({"t": round(time.monotonic() - painted, 1), "load": os.getloadavg()[0],
                                    "by_kind": figures["end"]["by_kind"]})
    finally:
        if sampler.is_alive():
            sampler.stop()
        figures["peak"] = max([sampler.peak] + [sum(s["by_kind"].values()) for s in figures.get("timeline", [])])
        figures["peak_by_kind"] = sampler.peak_by_kind
        figures["sampling"] = {"samples": sampler.samples, "cpu_seconds": round(sampler.cost, 2)}
        figures["page_errors"] = [r.get("mensagem") for r in reports_of(h, run_id, "erro")]
        figures["progress"] = [{k: r.get(k) for k in ("agora", "passo", "heapJs", "erros")}
                               for r in reports_of(h, run_id, "andamento")]
        compare.stop_tree(process, sampler.seen)


def inside(build, minutes, keys, out):
    from qvharness import Harness

    results = {"minutes": minutes, "contenders": {}, "errors": {}}
    chosen = contenders(keys)
    with Harness() as h:
        serve_panel(h.service)
        for contender in chosen:
            if contender.tool and not shutil.which(contender.tool):
                results["errors"][contender.key] = f"{contender.tool} is not installed"
                continue
            try:
                warm(h, contender, f"{contender.key}-aquecimento", build)
            except Exception as error:  # noqa: BLE001 - the table says why
                results["errors"][contender.key] = f"warm-up start: {error}"
                print(f"workday: {contender.label}: {error}", file=sys.stderr)
            time.sleep(2)
        for contender in chosen:
            if contender.key in results["errors"]:
                continue
            figures = results["contenders"][contender.key] = {}
            run_id = f"{contender.key}-dia"
            print(f"workday: {contender.label}: a day of {minutes:g} min", file=sys.stderr)
            try:
                one_day(h, contender, run_id, build, minutes, figures)
            except Exception as error:  # noqa: BLE001
                figures["error"] = str(error)
                print(f"workday: {contender.label}: {error}", file=sys.stderr)
            else:
                print(f"workday: {run_id}: first paint {figures['first_paint']:.2f} s, "
                      f"{total(figures['after_paint']) / 1024:.0f} -> {total(figures['end']) / 1024:.0f} MiB, "
                      f"peak {figures['peak'] / 1024:.0f} MiB", file=sys.stderr)
            if contender.key == "same" and "rendering" not in results:
                said = [line for line in (h.dir / f"{run_id}.log").read_text(errors="replace").splitlines()
                        if line.startswith("rendering: ")]
                if said:
                    results["rendering"] = said[0][len("rendering: "):]
            time.sleep(3)
    Path(out).write_text(json.dumps(results, indent=1))


# ---- the table -------------------------------------------------------------------------

def total(sample):
    return sum(sample["by_kind"].values())


def ratio(value):
    return f"{value:.2f}×"


def millis(values):
    return [v / 1000 for v in values]


def day_text(f):
    day = f.get("day") or {}
    c = day.get("conta") or {}
    if not c:
        return "—"
    text = (f"{c['cargas']} full loads ({c['documentos']} documents, {c['restauradas']} from the back-forward cache), "
            f"{c['rotas'] + c['rotasExtras']} route changes, {c['voltas']} back, {c['avancos']} forward, "
            f"{c['teclas']} keystrokes in {c['filtros']} filter{'s' * (c['filtros'] != 1)}, "
            f"{c['ordenacoes']} sort{'s' * (c['ordenacoes'] != 1)}; "
            f"history: {c['historicoErrado']} landed wrong, {c['semEfeito']} did nothing; "
            f"{day.get('erros', 0)} script errors; {f['day_seconds'] / 60:.1f} min "
            f"(latest step {day.get('atrasoMaxMs', 0) / 1000:.1f} s late)")
    return text


def build_table(results):
    t = compare.Table()
    runs = results.get("contenders", {})
    errors = results.get("errors", {})
    keys = [k for k in KEYS if k in runs or k in errors]
    keys += [k for k in list(runs) + list(errors) if k not in KEYS and k not in keys]
    labels = {c.key: c.label for c in contenders(keys)}

    def peers_ratio(key, values):
        if not (key in ("program", "same") or key.startswith("same+")) or values.get(key) is None:
            return ""
        peers = (("same", "same-choice floor"),) if key != "same" else ()
        peers += (("chromium", "chromium"), ("epiphany", "GNOME Web"))
        return "; ".join(p for p in (compare.ratio_text(values[key], values.get(k), n) for k, n in peers if k != key) if p)

    def rows(caption, get, fmt, compare_them=True):
        values = {}
        for key in keys:
            try:
                v = get(runs[key]) if key in runs else None
            except (KeyError, TypeError, ZeroDivisionError, statistics.StatisticsError):
                v = None
            values[key] = v
        medians = {k: (statistics.median(v) if isinstance(v, list) else v) for k, v in values.items() if v}
        for key in keys:
            v = values[key]
            if not v:
                why = errors.get(key) or (runs.get(key) or {}).get("error") or "not measured"
                t.note(caption, labels[key], f"not measured: {why}"[:200])
                continue
            t.add(caption, labels[key], v if isinstance(v, list) else [v], fmt,
                  peers_ratio(key, medians) if compare_them else "")

    rows("Working day: first paint of the heavy panel, from process start", lambda f: f["first_paint"], compare.seconds)
    rows("Working day: PSS 5 s after first paint", lambda f: total(f["after_paint"]), compare.mib)
    rows(f"Working day: PSS every {TIMELINE_EVERY:.0f} s over the day (median, min, max of the samples)",
         lambda f: [sum(s["by_kind"].values()) for s in f["timeline"]] if "end" in f else None, compare.mib)
    rows("Working day: PSS 5 s after the day's end", lambda f: total(f["end"]), compare.mib)
    rows(f"Working day: peak PSS (tree summed every {PEAK_EVERY:g} s)", lambda f: f["peak"] if "end" in f else None,
         compare.mib)
    rows("Working day: growth, PSS at the end ÷ PSS after first paint",
         lambda f: total(f["end"]) / total(f["after_paint"]), ratio, compare_them=False)
    rows("Working day: private (USS) at the end", lambda f: f["end"]["private"], compare.mib)
    rows("Working day: anonymous at the end", lambda f: f["end"]["anonymous"], compare.mib)
    rows("Working day: full load, navigation start to the frame after load (page's clock)",
         lambda f: millis(f["day"]["cargasMs"]), compare.seconds, compare_them=False)
    rows("Working day: in-page route change to the frame after it", lambda f: millis(f["day"]["rotasMs"]),
         compare.seconds, compare_them=False)
    rows("Working day: back or forward step to the frame after it (restored, loaded again or in-page)",
         lambda f: millis(f["day"].get("historicoMs", [])), compare.seconds, compare_them=False)
    rows("Working day: keystroke in the 5,000-row filter to the frame after it", lambda f: millis(f["day"]["teclasMs"]),
         compare.seconds, compare_them=False)
    rows("Working day: sort of 5,000 rows to the frame after it", lambda f: millis(f["day"]["ordenarMs"]),
         compare.seconds, compare_them=False)
    for key in keys:
        if key in runs:
            f = runs[key]
            t.note("Working day: what the day did", labels[key], day_text(f) if "end" in f else
                   f"did not end: {f.get('error', '?')}"[:300])
            if f.get("page_errors"):
                t.note("Working day: script errors the page reported", labels[key], "; ".join(f["page_errors"])[:300])
    program = runs.get("program")
    if program and "end" in program:
        kinds = sorted(set(program["after_paint"]["by_kind"]) | set(program["end"]["by_kind"]))
        for kind in kinds:
            start = program["after_paint"]["by_kind"].get(kind, 0)
            end = program["end"]["by_kind"].get(kind, 0)
            highest = max(s["by_kind"].get(kind, 0) for s in program["timeline"])
            growth = f" ({end / start:.2f}×)" if start else ""
            t.note("Working day: the program's PSS by process kind", f"quorvane-admin: {kind}",
                   f"{compare.mib(start)} after first paint, {compare.mib(end)} at the end{growth}; "
                   f"highest {TIMELINE_EVERY:.0f}-s sample {compare.mib(highest)}")
    return t.render()


def main(argv):
    if argv[:1] == ["--inside"]:
        inside(Path(argv[1]), float(argv[2]), argv[3].split(","), argv[4])
        return 0
    parser = argparse.ArgumentParser(prog="bench/workday.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=Path, help="the build folder (quorvane-admin, bench/bare-webview)")
    parser.add_argument("--minutes", type=float, default=10.0, help="length of the day (default 10)")
    parser.add_argument("--only", default=",".join(KEYS),
                        help="contenders, from: " + ", ".join(KEYS) + "; same+LEVER[+LEVER...] adds the floor with "
                        "bare-webview's --lever settings (web-pressure=MB, network-pressure=MB, cache=viewer|document|"
                        "browser, no-page-cache)")
    args = parser.parse_args(argv)
    keys = [k for k in args.only.split(",") if k]
    unknown = [k for k in keys if not is_key(k)]
    if unknown or not keys:
        parser.error(f"unknown contenders: {', '.join(unknown) or '(none)'}")
    if args.minutes <= 0:
        parser.error("--minutes must be above 0")
    build = args.build.resolve()
    work = Path(tempfile.mkdtemp(prefix="qv-workday-"))
    try:
        results = compare.run_inside(build, None, work, script=Path(__file__).resolve(),
                                     args=[str(build), f"{args.minutes:g}", ",".join(keys)])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    results["date"] = time.strftime("%Y-%m-%d %H:%M")
    (build / "workday-results.json").write_text(json.dumps(results, indent=1))
    loads = [s["load"] for f in results["contenders"].values() for s in f.get("timeline", [])]
    load = (f"load average {statistics.median(loads):.1f} (from {min(loads):.1f} to {max(loads):.1f}) over the days"
            if loads else f"load average {os.getloadavg()[0]:.1f}")
    print(f"A working day of {args.minutes:g} min on the heavy panel, one run per contender, "
          f"{time.strftime('%Y-%m-%d')}, build type {cache_value(build, 'CMAKE_BUILD_TYPE') or '?'}, "
          f"{os.cpu_count()} CPUs, {load}. Median, min and max are those of the samples of that one run "
          "(one value where there is one sample).\n")
    if results.get("rendering"):
        print(f"Rendering path of this machine: {results['rendering']}.\n")
    print(build_table(results))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
