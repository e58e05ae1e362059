"""How the program draws. The harness's Xvfb offers only Mesa's software GL, so here
the program must draw without GL: GTK's cairo renderer, GTK setting no GL up at all,
and WebKit without accelerated compositing. Runs inside tests/harness/in-namespace."""

import os
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from qvharness import Harness, descendants  # noqa: E402

# WebKit answers this media query with whether it composites in hardware.
COMPOSITING = 'return matchMedia("(-webkit-transform-3d)").matches'
# A page still gets WebGL, drawn by the software driver in the web process.
WEBGL_PIXEL = """const gl = document.createElement("canvas").getContext("webgl");
if (!gl) return null;
gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);
const pixel = new Uint8Array(4); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
return Array.from(pixel);"""


def inherited(h, name):
    """The value of `name` in the environment the program gave WebKit's processes.

    GTK takes its renderer from the environment, so this is the program's choice as GTK
    saw it (the program's own /proc environ is the one it was started with)."""
    values = set()
    deadline = time.monotonic() + 10
    while not values and time.monotonic() < deadline:
        for pid in descendants(h.program.pid):
            try:
                if "WebKit" not in Path(f"/proc/{pid}/comm").read_text():
                    continue
                environ = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
            except OSError:
                continue
            prefix = name.encode() + b"="
            values |= {e[len(prefix):].decode() for e in environ if e.startswith(prefix)} or {None}
        time.sleep(0.1)
    return values


def mapped(pid, name):
    """Whether a library whose file name holds `name` is mapped into process `pid`."""
    return any(name in line for line in Path(f"/proc/{pid}/maps").read_text().splitlines())


class RenderingTest(unittest.TestCase):
    def start(self, h, **env):
        h.env.update(env)
        h.start_program()
        h.wait_report("carregou")

    def test_software_gl_is_left_aside(self):
        with Harness() as h:
            self.start(h)
            self.assertEqual(inherited(h, "GSK_RENDERER"), {"cairo"})
            # GTK was told before it started: it loaded no GLX to pick a visual with.
            self.assertEqual(inherited(h, "GDK_DEBUG"), {"gl-disable"})
            self.assertFalse(mapped(h.program.pid, "libGLX_mesa"))
            # Nor did WebKit load the software driver here to look for a render node.
            self.assertFalse(mapped(h.program.pid, "libLLVM"))
            self.assertEqual(h.run_js(WEBGL_PIXEL), [255, 0, 0, 255])
            self.assertFalse(h.run_js(COMPOSITING))
            # Nothing to say on a start that went as it should.
            self.assertEqual(h.program_messages(), "")
            self.assertEqual(h.run_js("return await __QUORVANE__.invoke('versao_do_app', {})"),
                             os.environ.get("QV_VERSION", "0.1.7"))
            self.assertEqual(h.quit(), 0)

    def test_a_renderer_the_user_chose_stays(self):
        with Harness() as h:
            self.start(h, GSK_RENDERER="gl")
            self.assertEqual(inherited(h, "GSK_RENDERER"), {"gl"})
            # The engine's side is the program's choice alone.
            self.assertFalse(h.run_js(COMPOSITING))
            self.assertEqual(h.quit(), 0)

    def test_a_gdk_debug_the_user_set_stays(self):
        with Harness() as h:
            # GTK then sets its GL up (through GLX, as asked) and draws without it.
            self.start(h, GDK_DEBUG="gl-glx")
            self.assertEqual(inherited(h, "GDK_DEBUG"), {"gl-glx"})
            self.assertTrue(mapped(h.program.pid, "libGLX_mesa"))
            self.assertEqual(inherited(h, "GSK_RENDERER"), {"cairo"})
            self.assertFalse(h.run_js(COMPOSITING))
            self.assertEqual(h.quit(), 0)

    def test_a_display_without_gl_is_drawn_in_software(self):
        with Harness() as h:
            # GTK then finds no GL on the display at all.
            self.start(h, GDK_DEBUG="gl-disable")
            self.assertEqual(inherited(h, "GSK_RENDERER"), {"cairo"})
            self.assertFalse(h.run_js(COMPOSITING))
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
