"""The program behind a proxy. The panel (the engine) and the installer download
(baixar_atualizacao) both take the route GLib's proxy resolver gives for the address,
wherever the user set it: in the environment, in the desktop's settings (an HTTP or a
SOCKS proxy), in a PAC file.
A proxy that fails is named in the answer to the page.

The direct route to the service is closed in every case here (its names lead where
nothing listens), so whatever reaches the stand-in came through a proxy. Runs inside
tests/harness/in-namespace (as CTest does).
"""

import contextlib
import hashlib
import unittest
from pathlib import Path

from qvharness import Harness, PageError, Proxy, free_port, installer_digest, names, pac

SIZE = 400_000
INSTALLER = "/baixar/Quorvane-Administrador-0.1.8.dmg"
NAME = "Quorvane-Administrador-0.1.8.dmg"
PAC_PATH = "/proxy.pac"
PAC_URL = f"http://127.0.0.1{PAC_PATH}"  # the stand-in's plain port, reached directly
PANEL_TUNNEL = f"{names.SERVICE}:443"
# Every spelling of the variables that tools read a proxy from.
PROXY_VARIABLES = ("https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY")


def download(host):
    """The page's call for the installer on `host`."""
    return (f'return await __QUORVANE__.invoke("baixar_atualizacao", '
            f'{{url: "https://{host}{INSTALLER}", nome: "{NAME}"}})')


def from_environment(h, proxy, stack):
    h.env["https_proxy"] = proxy.url
    return proxy


def from_desktop_over_environment(h, proxy, stack):
    # The desktop's setting is GLib's answer; the variables lead to a port where nothing
    # listens, and must not be read behind its back.
    dead = f"http://127.0.0.1:{free_port()}"
    h.env.update({variable: dead for variable in PROXY_VARIABLES})
    h.desktop_proxy("manual", https=proxy.address)
    return proxy


def from_desktop_socks(h, proxy, stack):
    # GLib answers socks5://, socks4a:// and socks4:// for it, in that order.
    h.desktop_proxy("manual", socks=proxy.address)
    return proxy


def from_pac_file(h, proxy, stack):
    h.service.set_response(None, PAC_PATH, proxy.pac(), content_type="application/x-ns-proxy-autoconfig")
    h.desktop_proxy("auto", autoconfig_url=PAC_URL)
    return proxy


def installer_host_apart(h, proxy, stack):
    """A PAC file that sends the panel's host through a proxy of its own and the
    installer's (www.) through `proxy`: that one can then fail without taking the
    page's requests down with it."""
    panel = stack.enter_context(Proxy())
    routes = {names.SERVICE: panel, names.WWW: proxy}
    h.service.set_response(None, PAC_PATH, pac(routes), content_type="application/x-ns-proxy-autoconfig")
    h.desktop_proxy("auto", autoconfig_url=PAC_URL)
    return panel


def updates_files(h):
    """Every name in the program's updates folder (none while there is no folder)."""
    return sorted(p.name for folder in h.home.glob(".local/share/*/atualizacoes") for p in folder.iterdir())


class ProxyTest(unittest.TestCase):
    @contextlib.contextmanager
    def session(self, configure):
        """A running program whose panel has loaded through a proxy, with the direct
        route to the service closed; `configure(h, proxy, stack)` sets the route up and
        returns the proxy that carries the panel. Yields (h, proxy)."""
        with contextlib.ExitStack() as stack:
            h = stack.enter_context(Harness())
            proxy = stack.enter_context(Proxy())
            h.point_service_nowhere()
            panel_proxy = configure(h, proxy, stack)
            h.service.set_download(INSTALLER, SIZE)
            h.start_program()
            # A first start of WebKit on a busy machine can be slow.
            h.wait_report("carregou", timeout=90)
            self.assertIn(PANEL_TUNNEL, panel_proxy.connects())
            yield h, proxy
            self.assertEqual(h.quit(), 0)

    def test_each_place_a_proxy_is_set_carries_the_panel_and_the_installer(self):
        for configure in (from_environment, from_desktop_over_environment, from_desktop_socks, from_pac_file):
            with self.subTest(configure.__name__), self.session(configure) as (h, proxy):
                before = len(proxy.requests())
                saved = Path(h.run_js(download(names.SERVICE), timeout=90))
                self.assertEqual((saved.name, saved.parent.name), (NAME, "atualizacoes"))
                with open(saved, "rb") as file:
                    self.assertEqual(hashlib.file_digest(file, "sha256").hexdigest(), installer_digest(SIZE))
                self.assertEqual(h.wait_opened(1), [[str(saved)]])
                # A tunnel of its own to the service brought the installer.
                method = "SOCKS5" if configure is from_desktop_socks else "CONNECT"
                carried = [r for r in proxy.requests()[before:]
                           if (r.method, r.target, r.status) == (method, PANEL_TUNNEL, 200) and r.down >= SIZE]
                self.assertEqual(len(carried), 1, proxy.requests()[before:])
                self.assertEqual(len(h.service.requests(path=INSTALLER)), 1)
                if configure is from_pac_file:
                    self.assertTrue(h.service.requests(path=PAC_PATH))

    def test_a_proxy_that_fails_is_named_and_nothing_is_kept(self):
        installer_tunnel = f"{names.WWW}:443"
        cases = [
            # how the route is set, what happens to the installer's proxy once the panel
            # has loaded, what the page is told
            (from_environment, lambda proxy: setattr(proxy, "require_login", {installer_tunnel}),
             "pediu usuario e senha"),
            (installer_host_apart, lambda proxy: proxy.stop(), "nao respondeu"),
        ]
        for configure, act, told in cases:
            with self.subTest(told), self.session(configure) as (h, proxy):
                act(proxy)
                before = len(proxy.requests())
                with self.assertRaises(PageError) as refused:
                    h.run_js(download(names.WWW), timeout=90)
                self.assertEqual(refused.exception.args[0], f"nao consegui baixar: o proxy {proxy.address} {told}")
                self.assertEqual(h.service.requests(path=INSTALLER), [])
                self.assertEqual(updates_files(h), [])
                self.assertEqual(h.opened(), [])
                # Refused without a login of the program's own making (nothing at all
                # reaches a proxy that is down). The panel's own tunnels may be there too.
                asked = {(r.status, any(k.lower() == "proxy-authorization" for k in r.headers))
                         for r in proxy.requests()[before:] if r.target == installer_tunnel}
                self.assertEqual(asked, {(407, False)} if proxy.require_login else set())


if __name__ == "__main__":
    unittest.main()
