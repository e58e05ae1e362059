"""Online and offline, for real: the engine takes its network state from GLib's network
monitor, which calls the machine online while it has a default route. The test
namespace starts without one; Connection adds and removes one on its spare veth
device. Nothing is ever sent through it: every test host resolves to 127.0.0.1."""

import subprocess
import time


class Connection:
    """The namespace's default route, which the engine reads as being online."""

    @staticmethod
    def _ip(*args):
        return subprocess.run(["ip", "route", *args, "default", "dev", "qv0"], capture_output=True, text=True)

    @classmethod
    def up(cls):
        done = cls._ip("replace")
        if done.returncode != 0:
            raise RuntimeError(f"ip route replace default: {done.stderr}")

    @classmethod
    def down(cls):
        cls._ip("del")  # no route is fine too

    @staticmethod
    def wait_engine(h, online, timeout=15.0):
        """Waits until the current page sees the state (the engine passes a change on
        after a few seconds)."""
        deadline = time.monotonic() + timeout
        while h.run_js("return navigator.onLine") is not online:
            if time.monotonic() > deadline:
                raise TimeoutError(f"navigator.onLine never became {online}")
            time.sleep(0.2)
