"""The keys of every browser window: reload, reload without the cache, zoom; and the
menu's "Recarregar". No page can take them. Runs inside tests/harness/in-namespace."""

import time
import unittest

from qvharness import Harness, names, GREEDY_PAGE_SCRIPT

PANEL = f"https://{names.SERVICE}/app/administrador/"


class KeysTest(unittest.TestCase):
    def panel_requests(self, h):
        return h.service.requests(host=names.SERVICE, path="/app/administrador/")

    def test_reload_keys_and_the_menu_reload_the_page_whatever_it_does(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            cases = [("F5",), ("ctrl+r",), ("F10", "Return")]
            for keys in cases:
                with self.subTest(keys):
                    h.run_js(GREEDY_PAGE_SCRIPT)
                    loaded = len(self.panel_requests(h))
                    if keys[0] == "F10":
                        h.key("F10")
                        time.sleep(0.5)
                        h.x("xdotool", "key", *keys[1:])
                    else:
                        h.key(*keys)
                    h.wait_report("carregou", href=PANEL)
                    self.assertEqual(len(self.panel_requests(h)), loaded + 1)
            # Without the cache: the request says so.
            h.run_js(GREEDY_PAGE_SCRIPT)
            loaded = len(self.panel_requests(h))
            h.key("ctrl+shift+r")
            h.wait_report("carregou", href=PANEL)
            request = self.panel_requests(h)[loaded]
            self.assertEqual(request.headers.get("Cache-Control"), "no-cache")
            self.assertEqual(h.quit(), 0)

    def test_zoom_keys_change_the_page_size_in_steps_and_back(self):
        with Harness() as h:
            h.start_program()
            h.wait_report("carregou")
            h.run_js(GREEDY_PAGE_SCRIPT)
            width = h.run_js("return innerWidth")
            self.assertEqual(width, 1280)
            cases = [
                (("ctrl+plus",), 1.1),
                (("ctrl+KP_Add",), 1.25),
                (("ctrl+minus",), 1.1),
                (("ctrl+KP_Subtract", "ctrl+KP_Subtract"), 0.9),
                (("ctrl+0",), 1.0),
                (("ctrl+equal",), 1.1),
                (("ctrl+KP_0",), 1.0),
            ]
            for keys, level in cases:
                with self.subTest(keys):
                    h.key(*keys)
                    deadline = time.monotonic() + 10
                    while abs(h.run_js("return innerWidth") - round(1280 / level)) > 1:
                        if time.monotonic() > deadline:
                            self.fail(f"{keys}: innerWidth {h.run_js('return innerWidth')}, not {1280 / level:.0f}")
                        time.sleep(0.1)
            self.assertEqual(h.run_js("return teclas"), 0)
            self.assertEqual(h.quit(), 0)


if __name__ == "__main__":
    unittest.main()
