"""Page-level test harness: the real quorvane-admin against the stand-in service.

Runs only inside tests/harness/in-namespace, which gives the test its own network,
host names (qvharness.names), test CA, /tmp and processes. CTest runs every system
test so; by hand, from tests/system:
    QV_BINARY=<build>/quorvane-admin ../harness/in-namespace python3 -m unittest -v test_x

    from qvharness import Harness, PageError, names

    with Harness() as h:                     # stand-in, Xvfb, D-Bus and an accessibility bus
        h.service.set_version_document(...)  # pages, downloads, ... (qvharness.standin.StandIn)
        h.start_program()                    # $QV_BINARY, with a fresh HOME
        load = h.wait_report("carregou")     # what the panel page saw once loaded
        h.run_js("return await __QUORVANE__.invoke('versao_do_app', {})")  # -> "0.1.7"
        h.go(url)                            # the page goes to url; its load report
        h.service.requests(host=names.SERVICE)   # every request the stand-in received
        h.opened(); h.wait_opened(1)         # argv of each call of the recording xdg-open
        h.screenshot(path); h.key("ctrl+l"); h.click_element("#id"); h.click(x, y)
        h.picture(path)                      # the window's pixels (qvharness.picture.Picture)
        h.second_instance("quorvane-admin:...")  # CompletedProcess of a second start
        h.page_text()                        # the text the page shows (select all, copy)
        h.accessible(); h.press("Abrir")      # the window's own widgets, through the accessibility bus
        h.web_processes()                    # pids of the engine's page processes
        h.quit()                             # Ctrl+Q, then the exit status
        h.close_window()                     # the window's close button, then the exit status
        h.stderr()                           # what the program wrote on standard error

    with Harness() as h, Proxy() as proxy:   # a proxy between program and service (qvharness.proxy)
        h.point_service_nowhere()            # the direct route closed: test hosts -> NOWHERE
        h.env["https_proxy"] = proxy.url     # more environment for the program, before it starts
        h.desktop_proxy("manual", https=proxy.address)   # or the desktop's settings (GNOME)
        h.desktop_proxy("auto", autoconfig_url=url)      # a PAC file, glib-pacrunner on the bus

run_js(code, page=None, timeout=30): `code` is the body of an async function run in
the page that loaded last (or the page whose report has that "pagina"); returns its
value (JSON), raises PageError with what was thrown or rejected (bridge errors are
texts), TimeoutError when no answer comes. wait_report(tipo, timeout, **fields):
the oldest report not yet returned that matches; pages post them to /__qv/relatorio
(the driver page does on load, with href, userAgent, quorvaneApp, voltar, ponte).

desktop_proxy writes the proxy settings as GNOME keeps them (org.gnome.system.proxy),
in a keyfile of the session's XDG_CONFIG_HOME, and has the program read them there
(GSETTINGS_BACKEND=keyfile, XDG_CURRENT_DESKTOP=GNOME): GLib's default proxy resolver
is then glib-networking's GNOME one, which takes them over any *_proxy variable.

Harness(stand_ins={"lp": script text}, display=None): stand_ins go first on the
program's PATH in bin_dir, next to the recording xdg-open (an "xdg-open" given
replaces it); display: an existing X display instead of a private Xvfb.
Attributes: service, home, bin_dir, display (":N"), env (the program's), dir (the
session's folder), program (its Popen). x(*argv) runs an X client on the display.

On leaving the block everything the session started is stopped: the program, any
process it left behind, the buses, Xvfb (gently, so that it removes its lock file),
the stand-in. VERSION is $QV_VERSION, TITLE the window title's first words,
GENERATED_WEB the folder of the page texts the build filled in.
"""

import contextlib
import ctypes
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from . import names, xwindow
from .picture import Picture
from .proxy import Proxy, free_port, pac  # noqa: F401
from .standin import PageError, StandIn, installer_bytes, installer_digest  # noqa: F401

VERSION = os.environ.get("QV_VERSION", "0.1.7")
# The page texts as the build filled them in (the splash page, the page scripts).
GENERATED_WEB = (Path(os.environ.get("QV_BUILD_DIR") or Path(os.environ.get("QV_BINARY", "./x")).parent)
                 / "src" / "config" / "generated" / "web")
TITLE = "Quorvane Administrador"
SCREEN = "1600x1000x24"
PR_SET_CHILD_SUBREAPER = 36
A11Y_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PACRUNNER = "/usr/libexec/glib-pacrunner"
PACRUNNER_NAME = "org.gtk.GLib.PACRunner"
# Where the test host names lead once the direct route is closed: on loopback, and
# nothing listens there.
NOWHERE = "127.0.0.9"
# Passed on to the program so that sanitizer and coverage builds keep working.
PASSED_ON = ("ASAN_", "UBSAN_", "LSAN_", "TSAN_", "MSAN_", "LLVM_PROFILE", "GCOV_")

RECORDING_OPENER = """#!/usr/bin/python3
# Records how the program asked the system to open something.
import json, sys
with open({log!r}, "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\\n")
"""

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <!-- No service directories: nothing is started on demand behind the test's back. -->
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


# A page that tries to keep every key to itself, and counts what reaches it.
GREEDY_PAGE_SCRIPT = """window.teclas = 0;
const modificadores = ["Control", "Shift", "Alt", "Meta", "NumLock"];
for (const alvo of [window, document]) {
  alvo.addEventListener("keydown", e => {
    if (!modificadores.includes(e.key)) teclas++;
    e.preventDefault(); e.stopImmediatePropagation();
  }, true);
}"""


def wait_for(test, what, timeout=20.0):
    """Calls `test` until it gives something true, and gives that back; TimeoutError
    naming `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"never: {what}")
        time.sleep(0.2)


def namespace_dir():
    folder = os.environ.get("QV_NS_DIR")
    if not folder:
        raise RuntimeError("page tests run inside tests/harness/in-namespace")
    return Path(folder)


@contextlib.contextmanager
def service_nowhere():
    """Within the block every test host name resolves to NOWHERE, where nothing listens:
    the direct route to the stand-in is closed, and only a proxy (which maps the names
    itself, qvharness.proxy) still reaches it. The namespace's hosts file is put back as
    it was afterwards."""
    hosts = namespace_dir() / "hosts"
    before = hosts.read_text()
    lines = []
    for line in before.splitlines():
        fields = line.split()
        kept = [field for field in fields[1:] if field not in names.RESOLVED]
        if fields and kept:
            lines.append(" ".join([fields[0], *kept]))
    lines.append(" ".join([NOWHERE, *names.RESOLVED]))
    # Written into the same file: it is bind-mounted over /etc/hosts, and a new file in
    # its place would not be seen there.
    hosts.write_text("\n".join(lines) + "\n")
    try:
        yield
    finally:
        hosts.write_text(before)


def parent_map():
    """{pid: parent pid} of every process visible now."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            parents[int(entry.name)] = int(stat.rsplit(")", 1)[1].split()[1])
    return parents


def descendants(root=None):
    """Pids of every living process below `root` (this process by default)."""
    root = root or os.getpid()
    parents = parent_map()
    found = set()
    for pid in parents:
        at = pid
        while at in parents and at > 1:
            at = parents[at]
            if at == root:
                found.add(pid)
                break
    return found


def _alive(pid):
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return False
    return state != "Z"


class Harness:
    def __init__(self, stand_ins=None, display=None):
        """stand_ins: {name: script text} put first on the program's PATH (an
        "xdg-open" given here replaces the recording one); display: an X display to
        use instead of a private Xvfb (the demo on a desktop)."""
        self.stand_ins = dict(stand_ins or {})
        self._own_display = display is None
        self.binary = os.environ.get("QV_BINARY")
        if not self.binary:
            raise RuntimeError("QV_BINARY must name the quorvane-admin binary")
        self.program = None
        self.service = None
        self.display = display
        self._started = []  # Popen objects of ours, in start order
        self._before = set()
        self._nowhere = None  # service_nowhere(), while the session has it

    # ---- life -------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self):
        # Processes the program leaves behind become this process's children, so
        # that close() can find and reap them.
        ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1)
        self._before = descendants()
        self.dir = Path(tempfile.mkdtemp(prefix="sessao-", dir=namespace_dir()))
        self.home = self.dir / "home"
        self.bin_dir = self.dir / "bin"
        runtime = self.dir / "run"
        for folder in (self.home, self.bin_dir, runtime):
            folder.mkdir(mode=0o700)
        self._opener_log = self.dir / "xdg-open.log"
        self._opener_log.touch()
        scripts = {"xdg-open": RECORDING_OPENER.format(log=str(self._opener_log)), **self.stand_ins}
        for name, text in scripts.items():
            (self.bin_dir / name).write_text(text)
            (self.bin_dir / name).chmod(0o755)

        ns = namespace_dir()
        self.service = StandIn(ns / "leaf.pem", ns / "leaf.key", version=VERSION,
                               service_host=names.SERVICE).start()
        if self._own_display:
            self.display = self._start_xvfb()
        bus = self._start_bus()
        self.env = {
            "HOME": str(self.home),
            "PATH": f"{self.bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}",
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": bus,
            "XDG_RUNTIME_DIR": str(runtime),
            # Spelled out because some libraries (Mesa's shader cache) otherwise take the
            # home folder from the password file, outside the session.
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_STATE_HOME": str(self.home / ".local" / "state"),
            "LANG": "C.UTF-8",
        }
        self.env.update({k: v for k, v in os.environ.items() if k.startswith(PASSED_ON)})
        if not self._own_display:
            # Somebody's desktop: its X cookie, and no accessibility bus of ours
            # announced on its screen.
            cookie = os.environ.get("XAUTHORITY") or str(Path.home() / ".Xauthority")
            if Path(cookie).exists():
                self.env["XAUTHORITY"] = cookie
            self.env["GTK_A11Y"] = "none"
        elif Path(A11Y_LAUNCHER).exists():
            # An accessibility bus, as on any desktop: without one GTK and WebKit warn on stderr.
            self._spawn([A11Y_LAUNCHER, "--launch-immediately"], "a11y.log", env=self.env)
        else:
            self.env["GTK_A11Y"] = "none"

    def _spawn(self, argv, log, err_log=None, **kwargs):
        with open(self.dir / log, "ab") as out, open(self.dir / (err_log or log), "ab") as err:
            process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=kwargs.pop("stdout", out),
                                       stderr=err, cwd=self.dir, start_new_session=True, **kwargs)
        self._started.append(process)
        return process

    def _read_line(self, fd, process, what, timeout=20.0):
        data, deadline = b"", time.monotonic() + timeout
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or process.poll() is not None:
                raise RuntimeError(f"{what} did not start; see {self.dir}")
            if select.select([fd], [], [], left)[0]:
                chunk = os.read(fd, 256)
                if not chunk:
                    continue
                data += chunk
        return data.decode().strip()

    def _start_xvfb(self):
        read, write = os.pipe()
        try:
            # -displayfd: Xvfb itself picks a display number that is free.
            process = self._spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", SCREEN,
                                   "-nolisten", "tcp", "-noreset"], "xvfb.log", pass_fds=(write,))
            os.close(write)
            write = None
            return ":" + self._read_line(read, process, "Xvfb")
        finally:
            os.close(read)
            if write is not None:
                os.close(write)

    def _start_bus(self):
        config = self.dir / "bus.conf"
        config.write_text(BUS_CONFIG.format(socket=self.dir / "bus"))
        process = self._spawn(["dbus-daemon", "--config-file", str(config), "--nofork", "--print-address"],
                              "bus.log", stdout=subprocess.PIPE)
        try:
            return self._read_line(process.stdout.fileno(), process, "dbus-daemon")
        finally:
            process.stdout.close()

    def close(self):
        """Stops everything this session started; safe to call twice."""
        if self.program is not None and self.program.poll() is None:
            self.program.terminate()
            try:
                self.program.wait(5)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        if self.service is not None:
            self.service.stop()
        for signum in (signal.SIGTERM, signal.SIGKILL):
            left = descendants() - self._before
            for pid in left:
                try:
                    os.kill(pid, signum)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and any(_alive(pid) for pid in left):
                time.sleep(0.05)
            if not any(_alive(pid) for pid in left):
                break
        for process in self._started:
            process.wait()
        self._started = []
        if self._nowhere is not None:
            self._nowhere.__exit__(None, None, None)
            self._nowhere = None
        # What the program left behind became this process's children: reap them.
        for pid in descendants() - self._before:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass

    def start_window_manager(self):
        """A window manager on the session's display (without one nothing can be
        maximized); it stays until the session ends."""
        self._spawn(["openbox", "--sm-disable"], "openbox.log", env=self.env)
        deadline = time.monotonic() + 20
        while "window id" not in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
            if time.monotonic() > deadline:
                raise RuntimeError("the window manager did not start")
            time.sleep(0.1)

    # ---- the network around the program -----------------------------------------------

    def point_service_nowhere(self):
        """Until the session ends every test host name resolves to NOWHERE (see
        service_nowhere). The program's network process may keep what it resolved: call
        this before the program starts."""
        if self._nowhere is None:
            self._nowhere = service_nowhere()
            self._nowhere.__enter__()

    def desktop_proxy(self, mode, https=None, http=None, socks=None, autoconfig_url=None,
                      ignore_hosts=None):
        """The desktop's proxy settings for the program (call before it starts): mode
        "none", "manual" (https, http, socks: "host:port") or "auto" (autoconfig_url, a
        PAC file's address; glib-pacrunner then runs on the session's bus)."""
        def text(value):
            return "'" + value.replace("\\", "\\\\").replace("'", "\\'") + "'"

        # Groups are the schema's path (/system/proxy/), not its id.
        groups = {"system/proxy": {"mode": text(mode)}}
        if autoconfig_url is not None:
            groups["system/proxy"]["autoconfig-url"] = text(autoconfig_url)
        if ignore_hosts is not None:
            groups["system/proxy"]["ignore-hosts"] = "[" + ", ".join(text(h) for h in ignore_hosts) + "]"
        for kind, where in (("https", https), ("http", http), ("socks", socks)):
            if where is not None:
                host, _, port = where.rpartition(":")
                groups[f"system/proxy/{kind}"] = {"host": text(host), "port": str(int(port))}
        keyfile = Path(self.env["XDG_CONFIG_HOME"]) / "glib-2.0" / "settings" / "keyfile"
        keyfile.parent.mkdir(parents=True, exist_ok=True)
        keyfile.write_text("".join(f"[{group}]\n" + "".join(f"{k}={v}\n" for k, v in keys.items()) + "\n"
                                   for group, keys in groups.items()))
        self.env.update(GSETTINGS_BACKEND="keyfile", XDG_CURRENT_DESKTOP="GNOME")
        if mode == "auto":
            self.start_pacrunner()
        return keyfile

    def start_pacrunner(self):
        """glib-pacrunner on the session's bus, which has no service files to start it on
        demand: GNOME's proxy resolver asks it for each address in "auto" mode. It gets
        the bus's environment, not the program's (no *_proxy variables)."""
        env = {k: self.env[k] for k in ("HOME", "PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "LANG")}
        self._spawn([PACRUNNER], "pacrunner.log", env=env)
        waited = subprocess.run(["gdbus", "wait", "--session", "--timeout", "20", PACRUNNER_NAME], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
        if waited.returncode != 0:
            raise RuntimeError(f"glib-pacrunner did not take its name: {waited.stderr.strip()}; see {self.dir}")

    # ---- the program ------------------------------------------------------------------

    def start_program(self, *args):
        """Starts the program (with `args`, e.g. a deep link) and returns its Popen. A
        session runs one program at a time; once it has ended, a new start is the
        user's next morning: same home, same data."""
        assert self.program is None or self.program.poll() is not None, "one program at a time"
        self.program = self._spawn([self.binary, *args], "program.out", "program.err", env=self.env)
        return self.program

    def web_processes(self):
        """Pids of the engine's web-content processes of the running program."""
        found = []
        for pid in descendants(self.program.pid):
            try:
                name = Path(f"/proc/{pid}/comm").read_text().strip()
            except OSError:
                continue
            if name.startswith("WebKitWebProces"):
                found.append(pid)
        return found

    def wait_exit(self, timeout=20.0):
        return self.program.wait(timeout)

    def stderr(self):
        path = self.dir / "program.err"
        return path.read_text(errors="replace") if path.exists() else ""

    def program_messages(self):
        """What the program wrote on its standard error, less one line the engine's
        sandboxed helper processes (they show as "process:N") may write when the program
        ends while they are still connecting to the session bus: their bus proxy has gone
        first. It is theirs, not the program's, and says nothing went wrong."""
        teardown = re.compile(r"\n?\*\* \(process:\d+\): WARNING \*\*: [0-9:.]+: "
                              r"Error writing credentials to socket: Error sending message: Broken pipe\n")
        return teardown.sub("", self.stderr())

    def second_instance(self, *args, timeout=30.0):
        """Starts the program again in the same session; returns the CompletedProcess."""
        return subprocess.run([self.binary, *args], env=self.env, cwd=self.dir, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    # ---- the page ---------------------------------------------------------------------

    def wait_report(self, tipo=None, timeout=30.0, **fields):
        return self.service.wait_report(tipo, timeout, **fields)

    def go(self, url):
        """Sends the window's current page to `url`; returns the new page's load report."""
        self.run_js(f"setTimeout(() => {{ location.href = {json.dumps(url)}; }}, 50)")
        return self.wait_report("carregou", href=url)

    def run_js(self, code, page=None, timeout=30.0):
        try:
            return self.service.run_js(code, page, timeout)
        except TimeoutError as error:
            state = "running" if self.program and self.program.poll() is None else "not running"
            raise TimeoutError(f"{error} (program {state}; stderr: {self.stderr()[-2000:]!r})") from None

    def downloads(self):
        """The names in the user's downloads folder, sorted."""
        folder = self.home / "Downloads"
        return sorted(p.name for p in folder.iterdir()) if folder.exists() else []

    def wait_downloads(self, wanted, timeout=30.0):
        """Waits until the downloads folder holds exactly the names `wanted`."""
        deadline = time.monotonic() + timeout
        while self.downloads() != sorted(wanted):
            if time.monotonic() > deadline:
                raise TimeoutError(f"downloads folder holds {self.downloads()}, not {sorted(wanted)}")
            time.sleep(0.2)

    def opened(self):
        """The arguments of every call of xdg-open so far, in order."""
        return [json.loads(line) for line in self._opener_log.read_text().splitlines()]

    def wait_opened(self, count=1, timeout=20.0):
        deadline = time.monotonic() + timeout
        while len(self.opened()) < count:
            if time.monotonic() > deadline:
                raise TimeoutError(f"xdg-open was called {len(self.opened())} times, not {count}")
            time.sleep(0.05)
        return self.opened()

    # ---- the screen -------------------------------------------------------------------

    def x(self, *args, timeout=20.0):
        """Runs an X client (xdotool, import, xwininfo...) on the session's display."""
        done = subprocess.run(args, env={**os.environ, "DISPLAY": self.display}, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError(f"{args[0]} failed ({done.returncode}): {done.stderr.strip()}")
        return done.stdout

    def window(self, timeout=20.0):
        """The X id of the program's window."""
        deadline = time.monotonic() + timeout
        while True:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}"],
                                   env={**os.environ, "DISPLAY": self.display}, capture_output=True, text=True)
            ids = found.stdout.split()
            if ids:
                return int(ids[-1])
            if time.monotonic() > deadline:
                raise TimeoutError("the program's window did not show")
            time.sleep(0.1)

    def screenshot(self, path, window_only=False):
        """The whole screen, or only the program's window, as an image file (by its suffix)."""
        self.x("import", "-window", str(self.window()) if window_only else "root", str(path))
        return Path(path)

    def picture(self, path):
        """The program's window, saved at `path` (a .ppm) and read (qvharness.picture)."""
        self.x("import", "-window", str(self.window()), "-depth", "8", str(path))
        return Picture.read(path)

    def key(self, *keys):
        """Presses keys (xdotool names, e.g. "ctrl+q") in the program's window."""
        # A menu or pop-over that is closing may still be found as a visible window of
        # the program for a moment; focusing it then fails, so the window is looked up again.
        deadline = time.monotonic() + 5.0
        while True:
            try:
                self.x("xdotool", "windowfocus", "--sync", str(self.window()))
                break
            except RuntimeError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        self.x("xdotool", "key", "--clearmodifiers", *keys)

    def click(self, x, y, button=1):
        """Clicks at (x, y) of the web view's page coordinates (CSS pixels), with the
        mouse button `button` (3: the context menu; 8 and 9: back and forward)."""
        geometry = dict(line.split("=", 1) for line in
                        self.x("xdotool", "getwindowgeometry", "--shell", str(self.window())).split())
        inner_width, inner_height = self.run_js("return [innerWidth, innerHeight]")
        border = (int(geometry["WIDTH"]) - inner_width) // 2
        left = int(geometry["X"]) + border
        top = int(geometry["Y"]) + int(geometry["HEIGHT"]) - border - inner_height
        self.x("xdotool", "mousemove", "--sync", str(left + round(x)), str(top + round(y)), "click", str(button))

    def click_element(self, selector, button=1):
        """Clicks the middle of the first element matching the CSS selector, as a user would."""
        x, y = self.run_js(
            f"const e = document.querySelector({json.dumps(selector)});"
            f"if (!e) throw new Error('nao achei ' + {json.dumps(selector)});"
            "e.scrollIntoView({block: 'center'});"
            "const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];")
        self.click(x, y, button)

    def page_text(self):
        """The text the window shows, as a user gets it: select all, copy, paste."""
        # A marker first, so that a copy that did not happen is not taken for the page.
        marker = "qv-nada-copiado"
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=marker, text=True, timeout=10,
                       env={**os.environ, "DISPLAY": self.display}, check=True)
        deadline = time.monotonic() + 10
        while True:
            self.key("ctrl+a")
            self.key("ctrl+c")
            try:
                text = self.x("xclip", "-o", "-selection", "clipboard", timeout=5)
            except RuntimeError:
                text = marker
            if text != marker:
                return text
            if time.monotonic() > deadline:
                raise TimeoutError("nothing could be copied from the window")
            time.sleep(0.2)

    def _a11y(self, *args):
        done = subprocess.run([sys.executable, "-m", "qvharness.a11y", *args], capture_output=True, text=True,
                              timeout=60, cwd=Path(__file__).resolve().parents[1],
                              env={**os.environ, "DISPLAY": self.display,
                                   "DBUS_SESSION_BUS_ADDRESS": self.env["DBUS_SESSION_BUS_ADDRESS"]})
        if done.returncode != 0:
            raise RuntimeError(f"accessibility query failed: {done.stderr.strip()}")
        return json.loads(done.stdout)

    def accessible(self):
        """What the window shows outside its page, through the accessibility bus: a list
        of {"role", "name", "text"} for every node on screen (buttons, labels...)."""
        return self._a11y("list") or []

    def focused(self):
        """The native part that has the keyboard focus, as {"role", "name", "text",
        "description"}; None when the focus is in the page (or nowhere)."""
        return self._a11y("focus")

    def wait_accessible(self, test, what, timeout=20.0):
        """Waits until one node of accessible() passes `test`; returns that node."""
        deadline = time.monotonic() + timeout
        while True:
            found = [node for node in self.accessible() if test(node)]
            if found:
                return found[0]
            if time.monotonic() > deadline:
                raise TimeoutError(f"the window never showed {what}: {self.accessible()}")
            time.sleep(0.3)

    def press(self, name):
        """Activates the button or menu entry named `name` (a notice's "Abrir", say), as a
        screen reader would."""
        if not self._a11y("press", name):
            raise RuntimeError(f"no button {name!r} on screen: {self.accessible()}")

    def wait_text(self, *wanted, timeout=30.0):
        """Waits until the window's text holds every one of `wanted`; returns the text."""
        deadline = time.monotonic() + timeout
        while True:
            text = self.page_text()
            if all(w in text for w in wanted):
                return text
            if time.monotonic() > deadline:
                raise TimeoutError(f"the window never showed {wanted!r}; it shows {text!r}")
            time.sleep(0.5)

    def quit(self, timeout=20.0):
        """Ctrl+Q in the window; returns the exit status."""
        self.key("ctrl+q")
        return self.wait_exit(timeout)

    def close_window(self, timeout=20.0):
        """Closes the window as its close button does; returns the exit status."""
        xwindow.request_close(self.display, self.window())
        return self.wait_exit(timeout)
