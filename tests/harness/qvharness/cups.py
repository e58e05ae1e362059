"""A private CUPS scheduler with raw queues whose "printers" are loopback listeners.

cupsd runs in the foreground with its own configuration, spool, state, cache and log
folders under one work folder, and listens only on its own Unix socket there. Nothing
outside the work folder is touched. Each queue's device is socket://127.0.0.1:<port>,
served by a small listener that saves every job it receives (one connection per job)
as <work>/out/<queue>/<n>.bin once the connection ends.

lp and lpstat reach this scheduler through CUPS_SERVER=<work>/cups.sock.

As a program (python3 -m qvharness.cups, with tests/harness on PYTHONPATH): prints one
JSON line describing the fixture once it is ready, then runs until its standard input
is closed (or it gets SIGTERM/SIGINT) and cleans up.
As a module: `with CupsFixture() as cups: ...`.
"""

import argparse
import grp
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

CUPSD = "/usr/sbin/cupsd"
RECEIPT_QUEUE = "Caixa_TM-T20"
DEFAULT_QUEUE = "Escritorio"
QUEUES = (RECEIPT_QUEUE, DEFAULT_QUEUE)


class JobListener:
    """Accepts connections on 127.0.0.1 and saves what each one carries."""

    def __init__(self, out_dir: Path):
        self.out_dir = out_dir
        self.out_dir.mkdir(parents=True, exist_ok=True)
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(64)
        self.port = self.server.getsockname()[1]
        self._count = 0
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._accept_loop, daemon=True)
        self._thread.start()

    def _accept_loop(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            with self._lock:
                self._count += 1
                number = self._count
            threading.Thread(target=self._receive, args=(conn, number), daemon=True).start()

    def _receive(self, conn: socket.socket, number: int):
        part = self.out_dir / f"{number:06d}.part"
        with conn, open(part, "wb") as out:
            while True:
                chunk = conn.recv(1 << 16)
                if not chunk:
                    break
                out.write(chunk)
        # Complete jobs only ever appear under their final name.
        part.rename(self.out_dir / f"{number:06d}.bin")

    def close(self):
        self.server.close()


class CupsFixture:
    def __init__(self, work: Path | None = None, queues=QUEUES, default=DEFAULT_QUEUE):
        self._own_work = work is None
        self.work = Path(tempfile.mkdtemp(prefix="qv-cups-")) if work is None else Path(work)
        self.queues = tuple(queues)
        self.default = default
        self.socket = self.work / "cups.sock"
        self.listeners: dict[str, JobListener] = {}
        self._cupsd: subprocess.Popen | None = None

    # --- what tests use ---

    def env(self, base=None) -> dict:
        env = dict(os.environ if base is None else base)
        env["CUPS_SERVER"] = str(self.socket)
        return env

    def out_dir(self, queue: str) -> Path:
        return self.work / "out" / queue

    def jobs(self, queue: str) -> list[Path]:
        return sorted(self.out_dir(queue).glob("*.bin"))

    def wait_for_jobs(self, queue: str, count: int, timeout: float = 120.0) -> list[Path]:
        """Waits until `queue` has received at least `count` complete jobs."""
        until = time.monotonic() + timeout
        while True:
            jobs = self.jobs(queue)
            if len(jobs) >= count or time.monotonic() > until:
                return jobs
            time.sleep(0.05)

    def add_queue(self, queue: str, device: str | None = None):
        """A raw queue more: its printer is a new listener, or `device` (a socket://
        address where nothing listens, say)."""
        if device is None:
            listener = JobListener(self.out_dir(queue))
            self.listeners[queue] = listener
            device = f"socket://127.0.0.1:{listener.port}"
        self._run(["lpadmin", "-p", queue, "-E", "-v", device, "-m", "raw", "-o", "printer-is-shared=false"])

    def tool(self, *argv):
        """Runs a client tool (cupsdisable, cancel, lpadmin...) against this scheduler."""
        self._run(list(argv))

    def stop_scheduler(self):
        """Ends cupsd alone, as a crash or a stopped service would; the queues' files stay."""
        if self._cupsd is not None and self._cupsd.poll() is None:
            self._cupsd.kill()
            self._cupsd.wait()

    def describe(self) -> dict:
        return {
            "socket": str(self.socket),
            "work": str(self.work),
            "default": self.default,
            "queues": {q: str(self.out_dir(q)) for q in self.queues},
            "error_log": str(self.work / "log" / "error_log"),
        }

    # --- life cycle ---

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        if os.geteuid() != 0:
            raise RuntimeError("cupsd needs root to start (it then runs its helpers as lp)")
        if not os.access(CUPSD, os.X_OK):
            raise RuntimeError(f"{CUPSD} is not installed")
        self._write_configuration()
        with open(self.work / "cupsd.stderr", "wb") as stderr:
            self._cupsd = subprocess.Popen(
                [CUPSD, "-f", "-c", str(self.work / "conf" / "cupsd.conf"),
                 "-s", str(self.work / "conf" / "cups-files.conf")],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
        self._wait_until_running()
        for queue in self.queues:
            listener = JobListener(self.out_dir(queue))
            self.listeners[queue] = listener
            self._run(["lpadmin", "-p", queue, "-E", "-v", f"socket://127.0.0.1:{listener.port}", "-m", "raw",
                       "-o", "printer-is-shared=false"])
        if self.default:
            self._run(["lpadmin", "-d", self.default])

    def stop(self):
        if self._cupsd is not None:
            if self._cupsd.poll() is None:
                self._cupsd.terminate()
                try:
                    self._cupsd.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    self._cupsd.kill()
                    self._cupsd.wait()
            self._cupsd = None
        for listener in self.listeners.values():
            listener.close()
        self.listeners.clear()
        if self._own_work:
            shutil.rmtree(self.work, ignore_errors=True)

    def _write_configuration(self):
        lp_uid = pwd.getpwnam("lp").pw_uid
        lp_gid = grp.getgrnam("lp").gr_gid
        w = self.work
        w.mkdir(parents=True, exist_ok=True)
        # cupsd's helpers run as lp and must reach the work folder.
        os.chmod(w, 0o755)
        conf = w / "conf"
        for d in (conf, conf / "ppd", conf / "ssl"):
            d.mkdir(parents=True, exist_ok=True)
            os.chmod(d, 0o755)
        for name in ("spool", "spool/tmp", "cache", "state", "log"):
            d = w / name
            d.mkdir(parents=True, exist_ok=True)
            os.chown(d, lp_uid, lp_gid)
            os.chmod(d, 0o770 if name != "spool/tmp" else 0o1770)
        (w / "out").mkdir(exist_ok=True)
        (conf / "cupsd.conf").write_text(f"""\
Listen {self.socket}
LogLevel warn
MaxLogSize 0
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultShared No
JobRetryInterval 1
PreserveJobHistory Yes
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
        (conf / "cups-files.conf").write_text(f"""\
ServerRoot {conf}
RequestRoot {w / 'spool'}
TempDir {w / 'spool' / 'tmp'}
CacheDir {w / 'cache'}
StateDir {w / 'state'}
DataDir /usr/share/cups
ServerBin /usr/lib/cups
AccessLog {w / 'log' / 'access_log'}
ErrorLog {w / 'log' / 'error_log'}
PageLog {w / 'log' / 'page_log'}
User lp
Group lp
SystemGroup root
FileDevice No
""")

    def _wait_until_running(self, timeout: float = 30.0):
        until = time.monotonic() + timeout
        while time.monotonic() < until:
            if self._cupsd.poll() is not None:
                err = (self.work / "cupsd.stderr").read_text(errors="replace")
                raise RuntimeError(f"cupsd ended with status {self._cupsd.returncode}: {err}")
            if self.socket.exists():
                r = subprocess.run(["lpstat", "-r"], env=self.env(), capture_output=True, text=True)
                if r.returncode == 0 and "not running" not in r.stdout:
                    return
            time.sleep(0.1)
        raise RuntimeError("cupsd did not come up")

    def _run(self, argv):
        r = subprocess.run(argv, env=self.env(), capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} failed ({r.returncode}): {r.stderr.strip()}")


def printing_session(test_class, prepare=None):
    """For a test class's setUpClass: a private scheduler (test_class.cups) and a harness
    session (test_class.h) whose program prints through it, started and showing its
    first page; both end with the class. `prepare(h)` runs before the program starts."""
    from qvharness import Harness  # the package imports nothing of this module

    # Started before the harness session, so that the session's clean-up leaves it alone.
    test_class.cups = CupsFixture()
    test_class.cups.__enter__()
    test_class.addClassCleanup(test_class.cups.__exit__, None, None, None)
    test_class.h = Harness()
    test_class.addClassCleanup(test_class.h.close)
    test_class.h.__enter__()
    test_class.h.env["CUPS_SERVER"] = str(test_class.cups.socket)
    if prepare:
        prepare(test_class.h)
    test_class.h.start_program()
    test_class.h.wait_report("carregou")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", type=Path, help="work folder (default: a new temporary one, removed at the end)")
    args = parser.parse_args()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    with CupsFixture(args.work) as cups:
        print(json.dumps(cups.describe()), flush=True)

        def watch_stdin():
            sys.stdin.buffer.read()
            stop.set()

        threading.Thread(target=watch_stdin, daemon=True).start()
        stop.wait()


if __name__ == "__main__":
    main()
