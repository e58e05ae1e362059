"""The window's icon: the program's own, carried in the binary, set on the window once
the first page has loaded (it is not needed for the first paint). Runs inside
tests/harness/in-namespace."""

import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from qvharness import Harness  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]


def window_icons(h):
    """{(width, height): ARGB cardinals} of the window's _NET_WM_ICON (empty when unset)."""
    out = h.x("xprop", "-id", str(h.window()), "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    if "=" not in out:
        return {}
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    icons, at = {}, 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        icons[(width, height)] = values[at + 2:at + 2 + width * height]
        at += 2 + width * height
    return icons


class WindowIconTest(unittest.TestCase):
    def test_the_window_carries_the_programs_icon_once_the_panel_has_loaded(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            deadline = time.monotonic() + 10
            icons = window_icons(h)
            while (32, 32) not in icons and time.monotonic() < deadline:
                time.sleep(0.1)
                icons = window_icons(h)
            self.assertIn((32, 32), icons)
            # The 32 px icon from the binary (icons/window-icon.rgba is the same picture as
            # raw RGBA rows): the same shape, and the same colours where it is opaque (GTK
            # hands the translucent edge over premultiplied).
            expected = (SOURCE / "icons" / "window-icon.rgba").read_bytes()
            seen = icons[(32, 32)]
            self.assertEqual(len(seen), 32 * 32)
            self.assertEqual([argb >> 24 for argb in seen], list(expected[3::4]))
            for i, argb in enumerate(seen):
                if argb >> 24 == 255:
                    self.assertEqual(((argb >> 16) & 255, (argb >> 8) & 255, argb & 255),
                                     tuple(expected[4 * i:4 * i + 3]), f"pixel {i}")
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
