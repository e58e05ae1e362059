"""Values of the build's CMake cache that the benchmark scripts pass to the stand-in."""

from pathlib import Path


def cache_value(build, key):
    for line in (Path(build) / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(key + ":"):
            return line.split("=", 1)[1]
    raise SystemExit(f"{key} is not in {build}/CMakeCache.txt")
