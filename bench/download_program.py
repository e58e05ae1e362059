#!/usr/bin/python3
"""The installer download through the real program: a page of the stand-in service
calls baixar_atualizacao for a 200 MiB installer; prints the time from the call to its
answer, taken in the page, and
the program's peak resident memory (VmHWM of its main process) next to its resident
memory just before the call.

    bench/download_program.py [BUILD_DIR]

Runs itself inside tests/harness/in-namespace, under Xvfb, with nothing leaving the
machine. The web content runs in WebKit's own processes, which are not counted.
"""

import os
import subprocess
import sys
import time
from pathlib import Path

from build_cache import cache_value

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent
SIZE = 209_715_200


def memory_kib(pid):
    fields = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        fields[key] = value.strip()
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])


def measure():
    from qvharness import Harness, names

    with Harness() as h:
        path = "/baixar/Grande.dmg"
        h.service.set_download(path, SIZE)
        program = h.start_program()
        h.wait_report("carregou", timeout=90)
        time.sleep(2)  # let start-up settle
        idle, start_peak = memory_kib(program.pid)
        # Timed in the page, from the call to its answer, as the user waits for it: the
        # harness's own round trip to the page is not the program's.
        saved, milliseconds = h.run_js(f"""const t0 = performance.now();
            const saved = await __QUORVANE__.invoke("baixar_atualizacao",
                {{url: "https://{names.SERVICE}{path}", nome: "Grande.dmg"}});
            return [saved, performance.now() - t0];""", timeout=300)
        seconds = milliseconds / 1000
        after, peak = memory_kib(program.pid)
        # The floor from the same stand-in in the same conditions: curl -o, best of three.
        floor = []
        for _ in range(3):
            began = time.monotonic()
            subprocess.run(["curl", "-sS", "-o", str(h.dir / "curl.bin"), f"https://{names.SERVICE}{path}"],
                           check=True)
            floor.append(time.monotonic() - began)
        size = Path(saved).stat().st_size
        print(f"200 MiB through quorvane-admin: {seconds:.2f} s, saved {size} bytes")
        print(f"  curl -o from the same stand-in        {min(floor):8.2f} s ({seconds / min(floor):.2f}x)")
        print(f"  main process resident before the call  {idle / 1024:8.1f} MiB (peak so far {start_peak / 1024:.1f})")
        print(f"  main process peak                      {peak / 1024:8.1f} MiB ({(peak - idle) / 1024:.1f} above)")
        print(f"  main process resident after the call   {after / 1024:8.1f} MiB")


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else SOURCE / "build").resolve()
    if "QV_NS_DIR" in os.environ:
        return measure()
    env = dict(os.environ,
               QV_BINARY=str(build / "quorvane-admin"),
               QV_SERVICE_HOST=cache_value(build, "QV_SERVICE_HOST"),
               QV_VERSION=cache_value(build, "CMAKE_PROJECT_VERSION"))
    return subprocess.call(["/usr/bin/python3", str(SOURCE / "tests" / "harness" / "in-namespace"),
                            "/usr/bin/python3", str(Path(__file__).resolve()), str(build)], env=env)


if __name__ == "__main__":
    sys.exit(main())
