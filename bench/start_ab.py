#!/usr/bin/python3
"""Before and after: two builds of the program started in turns on the same panel
page, as bench/compare.py starts each contender, with the medians of cold start to
first paint, CPU time to first paint and PSS 5 s after it.

    bench/start_ab.py BEFORE_BINARY AFTER_BINARY [RUNS]

Both binaries must have been built with the service host and token of this
checkout's build/ (the defaults, when both come from the README's set-up). RUNS defaults to 5;
one start of each before the counted ones is not counted.
"""

import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent


def inside(binaries, runs):
    import compare
    from qvharness import Harness

    contenders = [compare.Contender(f"b{i}", str(binary), lambda home, url, build, b=binary: ([str(b)], {}))
                  for i, binary in enumerate(binaries)]
    figures = {c.key: [] for c in contenders}
    with Harness() as h:
        for round_ in range(runs + 1):
            order = contenders if round_ % 2 == 0 else contenders[::-1]
            for contender in order:
                got = compare.one_start(h, contender, f"{contender.key}-{round_}", None)
                if round_:
                    figures[contender.key].append(got)
                time.sleep(1)
    for label, contender in zip(("before", "after"), contenders):
        runs_of = figures[contender.key]
        start = statistics.median(f["start"] for f in runs_of)
        cpu = statistics.median(f["cpu"] for f in runs_of)
        pss = statistics.median(f["settled"] for f in runs_of) / 1024
        print(f"{label:6}  start {start:5.2f} s  cpu {cpu:5.2f} s  pss {pss:5.0f} MiB  ({contender.label})")


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    binaries = [Path(a).resolve() for a in argv[:2]]
    runs = int(argv[2]) if len(argv) > 2 else 5
    if "QV_NS_DIR" in os.environ:
        return inside(binaries, runs)
    from build_cache import cache_value
    # The stand-in serves the service host of this checkout's build (the README's build/).
    build = SOURCE / "build"
    env = dict(os.environ, QV_BINARY=str(binaries[1]), QV_BUILD_DIR=str(build), QV_SOURCE_DIR=str(SOURCE),
               QV_SERVICE_HOST=cache_value(build, "QV_SERVICE_HOST"),
               QV_VERSION=cache_value(build, "CMAKE_PROJECT_VERSION"), PYTHONDONTWRITEBYTECODE="1")
    return subprocess.call(["/usr/bin/python3", str(SOURCE / "tests" / "harness" / "in-namespace"),
                            "/usr/bin/python3", str(Path(__file__).resolve()), *argv], env=env)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
