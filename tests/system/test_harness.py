"""The page-level harness itself: the stand-in serves what tests ask for, the proxy
reaches it (and nothing off loopback) once the direct route is closed, the desktop's
proxy settings are written where GLib reads them, the real program loaded from the
stand-in identifies itself and keeps foreign hosts out of its window, and a session
leaves nothing behind, so that sessions can follow one another.

Runs inside tests/harness/in-namespace (as CTest does).
"""

import hashlib
import http.client
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import unittest
from pathlib import Path

from qvharness import (NOWHERE, Harness, PageError, Proxy, StandIn, free_port, installer_bytes,
                       installer_digest, names, service_nowhere)

VERSION = os.environ.get("QV_VERSION", "0.1.7")
TOKEN = os.environ.get("QV_APP_TOKEN", "QVADM-2f8c71d9")
USER_AGENT = ("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
              f"QuorvaneSistemas/2 {TOKEN} v{VERSION}")
PANEL = f"https://{names.SERVICE}/app/administrador/"
WRAPPER = Path(__file__).resolve().parents[1] / "harness" / "in-namespace"


def other_processes():
    """Every process of the namespace except its init and this test's own line."""
    mine, at = set(), os.getpid()
    while at > 0:
        mine.add(at)
        stat = Path(f"/proc/{at}/stat").read_text()
        at = int(stat.rsplit(")", 1)[1].split()[1])
    result = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) not in mine:
            try:
                result[int(entry.name)] = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode()
            except OSError:
                pass
    return result


class StandInTest(unittest.TestCase):
    """The stand-in alone, asked over TLS like the program's HTTP client asks it."""

    @classmethod
    def setUpClass(cls):
        ns = Path(os.environ["QV_NS_DIR"])
        cls.tls = ssl.create_default_context()  # the namespace's trust store
        cls.service = StandIn(ns / "leaf.pem", ns / "leaf.key", VERSION, names.SERVICE).start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def get(self, path, host=names.SERVICE, headers=None):
        connection = http.client.HTTPSConnection(host, 443, context=self.tls, timeout=30)
        self.addCleanup(connection.close)
        connection.request("GET", path, headers=headers or {})
        return connection.getresponse()

    def test_a_command_whose_poll_was_lost_goes_to_the_next_poll(self):
        # A page polls again only after reporting, or when its poll failed: a command
        # still without its result was never run there.
        answers = []
        runner = threading.Thread(target=lambda: answers.append(self.service.run_js("return 1", page="p1")))
        runner.start()
        sent = [json.loads(self.get("/__qv/comando?pagina=p1").read())["id"] for _ in range(2)]
        self.assertEqual(sent[0], sent[1])
        connection = http.client.HTTPSConnection(names.SERVICE, 443, context=self.tls, timeout=30)
        self.addCleanup(connection.close)
        connection.request("POST", "/__qv/relatorio", json.dumps(
            {"tipo": "resultado", "pagina": "p1", "id": sent[0], "ok": True, "valor": 7}))
        self.assertEqual(connection.getresponse().status, 204)
        runner.join(30)
        self.assertEqual(answers, [7])

    def test_downloads_have_the_size_status_and_bytes_set(self):
        cases = [
            # path, size, settings, status, bytes read or the error seen while reading
            ("/baixar/exato.dmg", 100_000, {}, 200, 100_000),
            ("/baixar/menor.dmg", 99_999, {}, 200, 99_999),
            ("/baixar/falta.dmg", 500_000, {"status": 404}, 404, len(b"nao encontrado\n")),
            ("/baixar/cortado.dmg", 500_000, {"cut_after": 123_457}, 200, http.client.IncompleteRead),
            ("/baixar/lento.dmg", 200_000, {"chunk_delay": 0.05}, 200, 200_000),
        ]
        for path, size, settings, status, expected in cases:
            with self.subTest(path):
                self.service.set_download(path, size, **settings)
                response = self.get(path)
                self.assertEqual(response.status, status)
                if expected is http.client.IncompleteRead:
                    with self.assertRaises(http.client.IncompleteRead) as cut:
                        response.read()
                    self.assertEqual(cut.exception.partial, installer_bytes(settings["cut_after"]))
                    continue
                body = response.read()
                self.assertEqual(len(body), expected)
                if status == 200:
                    self.assertEqual(body, installer_bytes(size))
                    self.assertEqual(hashlib.sha256(body).hexdigest(), installer_digest(size))

    def test_transfer_paths_answer_as_the_download_cases_need(self):
        # What the installer download's cases (tests/app/download_test.cpp) take for
        # granted: a fault here would let those pass for the wrong reason.
        self.service.serve_transfers(TOKEN)
        elsewhere = f"https://{names.FORA}/corpo/10"
        refused = b"agente ou token presente\n"
        cases = [
            # path, request headers, status, Location, body
            ("/corpo/100000", {}, 200, None, installer_bytes(100_000)),
            ("/sem-tamanho/70000", {}, 200, None, installer_bytes(70_000)),
            ("/sem-agente/5000", {}, 200, None, installer_bytes(5000)),
            ("/sem-agente/5000", {"User-Agent": "x/1"}, 400, None, refused),
            ("/sem-agente/5000", {"X-Outro": f"a {TOKEN} b"}, 400, None, refused),
            ("/status/503", {}, 503, None, b"status de teste\n"),
            (f"/redirecionar/307?para={elsewhere}", {}, 307, elsewhere, b"redirecionando\n"),
            ("/redirecionar/302?corpo=3000", {}, 302, None, installer_bytes(3000)),
            ("/saltos/2", {}, 302, "/saltos/1", b"mais um\n"),
            ("/saltos/0", {}, 200, None, installer_bytes(100_000)),
        ]
        for path, headers, status, location, body in cases:
            with self.subTest(path, headers=headers):
                response = self.get(path, headers=headers)
                self.assertEqual((response.status, response.getheader("Location"), response.read()),
                                 (status, location, body))
                chunked = path.startswith("/sem-tamanho/")
                self.assertEqual(response.getheader("Transfer-Encoding"), "chunked" if chunked else None)
                self.assertEqual(response.getheader("Content-Length") is None, chunked)

        def ask(path, port=443, timeout=30):
            connection = http.client.HTTPSConnection(names.SERVICE, port, context=self.tls, timeout=timeout)
            self.addCleanup(connection.close)
            connection.request("GET", path)
            return connection.getresponse()

        with self.subTest("/cortar/: half the announced body, then the end"):
            with self.assertRaises(http.client.IncompleteRead) as cut:
                ask("/cortar/400000").read()
            self.assertEqual(cut.exception.partial, installer_bytes(200_000))
        with self.subTest("/parar/: half the announced body, then silence"):
            response = ask("/parar/400000", timeout=2)
            self.assertEqual(response.read(200_000), installer_bytes(200_000))
            self.assertRaises(TimeoutError, response.read, 1)
        with self.subTest("/calar: silence before any answer"):
            self.assertRaises(TimeoutError, ask, "/calar", timeout=2)
        with self.subTest("/mudo: the connection ends without an answer"):
            self.assertRaises(http.client.RemoteDisconnected, ask, "/mudo")
        with self.subTest("a silent port: connected, and not a word"):
            self.service.listen_silently(8444)
            with socket.create_connection((names.SERVICE, 8444), timeout=1) as raw:
                self.assertRaises(TimeoutError, raw.recv, 1)
        with self.subTest("one more plain port serves the same paths"):
            self.service.listen(8081)
            connection = http.client.HTTPConnection(names.SERVICE, 8081, timeout=30)
            self.addCleanup(connection.close)
            connection.request("GET", "/corpo/10")
            self.assertEqual(connection.getresponse().read(), installer_bytes(10))

    def test_ranges_are_served_only_for_a_validator_that_still_holds(self):
        size, etag, date = 300_000, '"v1"', "Wed, 17 Dec 2025 10:00:00 GMT"
        whole = (200, None, 0, size)
        cases = [
            # settings, request headers, (status, Content-Range, first byte, bytes sent)
            ({"etag": etag}, {}, whole),
            ({"etag": etag}, {"Range": "bytes=100000-"}, (206, f"bytes 100000-{size - 1}/{size}", 100_000, 200_000)),
            ({"etag": etag}, {"Range": "bytes=100000-", "If-Range": etag},
             (206, f"bytes 100000-{size - 1}/{size}", 100_000, 200_000)),
            ({"etag": etag}, {"Range": "bytes=5-9"}, (206, f"bytes 5-9/{size}", 5, 5)),
            ({"etag": etag}, {"Range": "bytes=100000-", "If-Range": '"v0"'}, whole),
            ({"etag": etag}, {"Range": "bytes=100000-", "If-Range": 'W/"v1"'}, whole),
            ({"etag": etag}, {"Range": "bytes=-500"}, whole),
            ({"etag": etag}, {"Range": f"bytes={size}-"}, (416, f"bytes */{size}", 0, 0)),
            ({"last_modified": date}, {"Range": "bytes=7-", "If-Range": date},
             (206, f"bytes 7-{size - 1}/{size}", 7, size - 7)),
            ({"last_modified": date}, {"Range": "bytes=7-", "If-Range": etag}, whole),
            ({"etag": etag, "ranges": False}, {"Range": "bytes=100000-", "If-Range": etag}, whole),
            ({}, {"Range": "bytes=100000-"}, whole),
            # A cut counts bytes of the whole body, wherever the answer starts.
            ({"etag": etag, "cut_after": 150_000}, {"Range": "bytes=100000-"},
             (206, f"bytes 100000-{size - 1}/{size}", 100_000, 50_000)),
            ({"etag": etag, "cut_after": 150_000}, {"Range": "bytes=200000-"},
             (206, f"bytes 200000-{size - 1}/{size}", 200_000, 0)),
        ]
        for number, (settings, headers, (status, content_range, first, sent)) in enumerate(cases):
            with self.subTest(settings=settings, headers=headers):
                path = f"/baixar/faixa-{number}.dmg"
                self.service.set_download(path, size, **settings)
                response = self.get(path, headers=headers)
                self.assertEqual((response.status, response.getheader("Content-Range")), (status, content_range))
                self.assertEqual(response.getheader("ETag"), settings.get("etag"))
                self.assertEqual(response.getheader("Last-Modified"), settings.get("last_modified"))
                ranged = settings.get("ranges", True) and ("etag" in settings or "last_modified" in settings)
                self.assertEqual(response.getheader("Accept-Ranges"), "bytes" if ranged else None)
                if status == 416:
                    body = response.read()
                else:
                    self.assertEqual(int(response.getheader("Content-Length")),
                                     {200: size, 206: sent}.get(status) if "cut_after" not in settings
                                     else size - first)
                    try:
                        body = response.read()
                    except http.client.IncompleteRead as cut:
                        body = cut.partial
                    self.assertEqual(body, installer_bytes(sent, start=first))
                served = self.service.served(path)
                self.assertEqual([(s.status, s.start, s.sent) for s in served], [(status, first, len(body))])

    def test_a_body_past_the_download_limit_streams_whole(self):
        size = 209_715_201
        self.service.set_download("/baixar/enorme.dmg", size)
        response = self.get("/baixar/enorme.dmg")
        self.assertEqual(int(response.getheader("Content-Length")), size)
        digest, total = hashlib.sha256(), 0
        while chunk := response.read(1 << 20):
            digest.update(chunk)
            total += len(chunk)
        self.assertEqual(total, size)
        self.assertEqual(digest.hexdigest(), installer_digest(size))

    def test_version_document_is_served_as_set(self):
        announced = self.service.version_document("0.1.8")
        cases = [
            (None, 200, json.dumps(self.service.version_document(VERSION)).encode()),
            (announced, 200, json.dumps(announced).encode()),
            ('{"versao": "0.1.8", ', 200, b'{"versao": "0.1.8", '),
            (b"null", 503, b"null"),
        ]
        for document, status, body in cases:
            with self.subTest(document=document, status=status):
                if document is not None:
                    self.service.set_version_document(document, status=status)
                response = self.get("/baixar/versao-admin.json?v=1")
                self.assertEqual((response.status, response.read()), (status, body))
                self.assertEqual(response.getheader("Cache-Control"), "no-store")

    def test_a_routes_own_cache_control_replaces_no_store(self):
        cases = [(None, "no-store"), ({"cache-control": "max-age=60, immutable"}, "max-age=60, immutable"),
                 ({"X-Outro": "1"}, "no-store")]
        for headers, expected in cases:
            with self.subTest(headers=headers):
                self.service.set_response(None, "/recurso.js", "1;", headers=headers)
                response = self.get("/recurso.js")
                response.read()
                self.assertEqual(response.headers.get_all("Cache-Control"), [expected])

    def test_every_request_is_recorded_except_the_drivers_own(self):
        before = len(self.service.requests())
        self.get("/baixar/?v=17", host=names.WWW, headers={"User-Agent": "teste/1"}).read()
        self.get("/__qv/driver.js", host=names.WWW).read()
        connection = http.client.HTTPConnection(names.LOJA, 80, timeout=30)
        self.addCleanup(connection.close)
        connection.request("GET", "/app/administrador/x", headers={"User-Agent": "teste/2"})
        self.assertIn(b"/__qv/driver.js", connection.getresponse().read())
        seen = [(r.scheme, r.host, r.method, r.path, r.query, r.user_agent)
                for r in self.service.requests()[before:]]
        self.assertEqual(seen, [("https", names.WWW, "GET", "/baixar/", "v=17", "teste/1"),
                                ("http", names.LOJA, "GET", "/app/administrador/x", "", "teste/2")])


class ClosedRouteTest(unittest.TestCase):
    def test_the_hosts_file_is_changed_in_place_and_comes_back_as_it_was(self):
        hosts = Path(os.environ["QV_NS_DIR"]) / "hosts"
        before = Path("/etc/hosts").read_text()
        self.assertEqual(socket.gethostbyname(names.SERVICE), "127.0.0.1")
        with service_nowhere():
            # The bind mount shows what was written: the same file, changed in place.
            self.assertEqual(os.stat("/etc/hosts").st_ino, hosts.stat().st_ino)
            self.assertEqual({socket.gethostbyname(name) for name in names.RESOLVED}, {NOWHERE})
            self.assertEqual(socket.gethostbyname("localhost"), "127.0.0.1")
        self.assertEqual(Path("/etc/hosts").read_text(), before)
        self.assertEqual(socket.gethostbyname(names.SERVICE), "127.0.0.1")


class DesktopProxyTest(unittest.TestCase):
    def test_the_settings_written_are_what_gsettings_reads_for_the_program(self):
        with Harness() as h:
            h.desktop_proxy("manual", https="127.0.0.1:3128", socks="127.0.0.1:1080",
                            ignore_hosts=["localhost", "it's.example"])

            def read(schema, key):
                done = subprocess.run(["gsettings", "get", schema, key], env=h.env, capture_output=True,
                                      text=True, timeout=30, check=True)
                return done.stdout.strip()

            cases = [
                ("org.gnome.system.proxy", "mode", "'manual'"),
                ("org.gnome.system.proxy", "ignore-hosts", """['localhost', "it's.example"]"""),
                ("org.gnome.system.proxy.https", "host", "'127.0.0.1'"),
                ("org.gnome.system.proxy.https", "port", "3128"),
                ("org.gnome.system.proxy.socks", "port", "1080"),
                ("org.gnome.system.proxy.http", "host", "''"),
            ]
            for schema, key, expected in cases:
                with self.subTest(schema=schema, key=key):
                    self.assertEqual(read(schema, key), expected)


class ProxyTest(unittest.TestCase):
    """The proxy of the page tests, with the direct route to the stand-in closed."""

    @classmethod
    def setUpClass(cls):
        ns = Path(os.environ["QV_NS_DIR"])
        cls.tls = ssl.create_default_context()
        cls.service = StandIn(ns / "leaf.pem", ns / "leaf.key", VERSION, names.SERVICE).start()
        cls.service.set_download("/baixar/x.dmg", 200_000)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.proxy = Proxy().start()
        self.addCleanup(self.proxy.stop)
        nowhere = service_nowhere()
        nowhere.__enter__()
        self.addCleanup(nowhere.__exit__, None, None, None)

    def through_proxy(self, target, headers=None):
        """A CONNECT for `target` sent to the proxy; returns (status, headers, socket)."""
        raw = socket.create_connection(("127.0.0.1", self.proxy.port), timeout=30)
        self.addCleanup(raw.close)
        lines = [f"CONNECT {target} HTTP/1.1", f"Host: {target}", *(f"{k}: {v}" for k, v in (headers or {}).items())]
        raw.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = raw.recv(1)
            if not chunk:
                break
            head += chunk
        status_line, *header_lines = head.decode().strip().split("\r\n")
        answer = dict(line.split(": ", 1) for line in header_lines)
        return int(status_line.split()[1]), answer, raw

    def fetch_through(self, path, host=names.SERVICE):
        """GET https://host/path through the proxy; the response's status and body."""
        connection = http.client.HTTPSConnection("127.0.0.1", self.proxy.port, context=self.tls, timeout=30)
        self.addCleanup(connection.close)
        connection.set_tunnel(host, 443)
        connection.request("GET", path)
        response = connection.getresponse()
        return response.status, response.read()

    def test_the_closed_route_refuses_and_the_proxy_still_reaches_the_service(self):
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection((names.SERVICE, 443), timeout=5)
        self.assertEqual(self.fetch_through("/baixar/x.dmg"), (200, installer_bytes(200_000)))
        self.assertEqual(self.fetch_through("/baixar/x.dmg", host=names.LOJA)[0], 200)
        # Plain http, asked in absolute form.
        connection = http.client.HTTPConnection("127.0.0.1", self.proxy.port, timeout=30)
        self.addCleanup(connection.close)
        connection.request("GET", f"http://{names.WWW}/baixar/x.dmg", headers={"Proxy-Connection": "keep-alive"})
        self.assertEqual(connection.getresponse().read(), installer_bytes(200_000))
        self.assertEqual(self.proxy.connects(), [f"{names.SERVICE}:443", f"{names.LOJA}:443"])
        # The first tunnel brought the download back (and the handshake with it).
        self.assertGreater(self.proxy.requests()[0].down, 200_000)
        self.assertLess(self.proxy.requests()[0].down, 220_000)
        self.assertEqual([(r.method, r.target, r.status) for r in self.proxy.requests()][-1],
                         ("GET", f"http://{names.WWW}/baixar/x.dmg", 200))
        # What reached the stand-in came through the proxy, as asked.
        last = self.service.requests()[-1]
        self.assertEqual((last.scheme, last.host, last.path), ("http", names.WWW, "/baixar/x.dmg"))
        self.assertNotIn("Proxy-Connection", last.headers)

    def test_only_loopback_targets_are_reached(self):
        cases = [
            # target, status
            (f"{names.SERVICE}:443", 200),
            (f"{names.FORA}:443", 200),
            (f"127.0.0.1:{self.proxy.port}", 200),
            ("localhost:443", 200),
            ("example.org:443", 502),
            ("192.0.2.1:443", 502),
            ("[2001:db8::1]:443", 502),
            (f"{names.SERVICE}:{free_port()}", 502),  # nothing listens there
            (names.SERVICE, 400),
            (f"{names.SERVICE}:99999", 400),
        ]
        for target, expected in cases:
            with self.subTest(target):
                self.assertEqual(self.through_proxy(target)[0], expected)

    def test_a_login_is_asked_of_new_requests_only(self):
        status, _, tunnel = self.through_proxy(f"{names.SERVICE}:443")
        self.assertEqual(status, 200)
        established = self.tls.wrap_socket(tunnel, server_hostname=names.SERVICE)
        self.addCleanup(established.close)

        self.proxy.require_login = True
        status, answer, _ = self.through_proxy(f"{names.SERVICE}:443")
        self.assertEqual((status, answer.get("Proxy-Authenticate")), (407, 'Basic realm="Proxy da empresa"'))
        login = {"Proxy-Authorization": "Basic Y2xpZW50ZTpzZWdyZWRv"}  # cliente:segredo
        wrong = {"Proxy-Authorization": "Basic Y2xpZW50ZTp4"}  # cliente:x
        self.assertEqual(self.through_proxy(f"{names.SERVICE}:443", wrong)[0], 407)
        self.assertEqual(self.through_proxy(f"{names.SERVICE}:443", login)[0], 200)
        plain = http.client.HTTPConnection("127.0.0.1", self.proxy.port, timeout=30)
        self.addCleanup(plain.close)
        plain.request("GET", f"http://{names.SERVICE}/baixar/x.dmg")
        self.assertEqual(plain.getresponse().status, 407)

        # The tunnel opened before still carries requests.
        established.sendall(f"GET /baixar/x.dmg HTTP/1.1\r\nHost: {names.SERVICE}\r\n\r\n".encode())
        self.assertTrue(established.recv(64).startswith(b"HTTP/1.1 200"))
        self.assertEqual(self.proxy.connects(), [f"{names.SERVICE}:443"] * 4)
        self.assertEqual([r.status for r in self.proxy.requests()], [200, 407, 407, 200, 407])

        # Asked of some targets only.
        self.proxy.require_login = {f"{names.WWW}:443"}
        cases = [(f"{names.WWW}:443", {}, 407), (f"{names.WWW}:443", login, 200), (f"{names.SERVICE}:443", {}, 200)]
        for target, headers, expected in cases:
            with self.subTest(target=target, headers=headers):
                self.assertEqual(self.through_proxy(target, headers)[0], expected)

    def test_socks_5_on_the_same_port_reaches_the_same_targets(self):
        def socks(request):
            raw = socket.create_connection(("127.0.0.1", self.proxy.port), timeout=30)
            self.addCleanup(raw.close)
            raw.sendall(b"\x05\x01\x00")
            self.assertEqual(raw.recv(2), b"\x05\x00")
            raw.sendall(b"\x05\x01\x00" + request)
            return raw.recv(10)[1], raw

        by_name = bytes([3, len(names.SERVICE)]) + names.SERVICE.encode() + (443).to_bytes(2, "big")
        code, raw = socks(by_name)
        self.assertEqual(code, 0)
        with self.tls.wrap_socket(raw, server_hostname=names.SERVICE) as tunnel:
            tunnel.sendall(f"GET /baixar/x.dmg HTTP/1.1\r\nHost: {names.SERVICE}\r\n\r\n".encode())
            self.assertTrue(tunnel.recv(64).startswith(b"HTTP/1.1 200"))
        elsewhere = bytes([3, 11]) + b"example.org" + (443).to_bytes(2, "big")
        self.assertEqual(socks(elsewhere)[0], 5)
        self.assertEqual(socks(bytes([1, 127, 0, 0, 1]) + (443).to_bytes(2, "big"))[0], 0)
        self.assertEqual(self.proxy.connects(), [f"{names.SERVICE}:443", "example.org:443", "127.0.0.1:443"])
        self.assertEqual([r.status for r in self.proxy.requests()], [200, 502, 200])

    def test_a_stopped_proxy_refuses_and_drops_its_tunnels_then_comes_back(self):
        status, _, tunnel = self.through_proxy(f"{names.SERVICE}:443")
        self.assertEqual(status, 200)
        port = self.proxy.port
        self.proxy.stop()
        self.assertEqual(tunnel.recv(1), b"")
        tunnel.close()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=5)
        self.proxy.start()
        self.assertEqual(self.proxy.port, port)
        self.assertEqual(self.fetch_through("/baixar/x.dmg"), (200, installer_bytes(200_000)))


class ProgramTest(unittest.TestCase):
    """The real program in a harness session."""

    def test_panel_page_reports_the_user_agent_and_the_bridge_answers(self):
        with Harness() as h:
            h.start_program()
            load = h.wait_report("carregou")
            self.assertEqual(load["href"], PANEL)
            self.assertEqual(load["userAgent"], USER_AGENT)
            self.assertEqual(load["quorvaneApp"], "string")
            self.assertFalse(load["voltar"])
            panel_requests = h.service.requests(host=names.SERVICE, path="/app/administrador/")
            self.assertTrue(panel_requests)
            self.assertEqual({r.user_agent for r in panel_requests}, {USER_AGENT})

            self.assertEqual(h.run_js("return await __QUORVANE__.invoke('versao_do_app', {})"), VERSION)
            with self.assertRaises(PageError) as thrown:
                h.run_js("return await __QUORVANE__.invoke('nao_existe', {})")
            self.assertIsInstance(thrown.exception.args[0], str)

            # Code that sends the page away at once still gets its answer back.
            elsewhere = f"https://{names.WWW}/outra/"
            self.assertEqual(h.run_js(f"setTimeout(() => {{ location.href = {elsewhere!r}; }}); return 7"), 7)
            self.assertEqual(h.wait_report("carregou", href=elsewhere)["userAgent"], USER_AGENT)

            self.assertEqual(h.close_window(), 0)
            self.assertEqual(h.program_messages(), "")

    def test_foreign_host_goes_to_the_opener_and_the_page_stays(self):
        page = """<!doctype html><html><body>
            <a id="pagar" href="https://pagamentos.example/pagar?pedido=7">Pagar</a>
            <script src="/__qv/driver.js"></script></body></html>"""
        with Harness() as h:
            h.service.set_page(names.SERVICE, "/app/administrador/", page)
            h.start_program()
            h.wait_report("carregou")
            ways = [
                ("a click on a link", lambda: h.click_element("#pagar"), "https://pagamentos.example/pagar?pedido=7"),
                ("location.href", lambda: h.run_js("location.href = 'https://pagamentos.example/x'"),
                 "https://pagamentos.example/x"),
            ]
            for count, (way, act, address) in enumerate(ways, start=1):
                with self.subTest(way):
                    act()
                    self.assertEqual(h.wait_opened(count)[-1], [address])
                    self.assertEqual(h.run_js("return location.href"), PANEL)
            with self.assertRaises(TimeoutError):
                h.wait_report("carregou", timeout=2)
            self.assertEqual(h.service.requests(host=names.FORA), [])
            self.assertEqual(h.quit(), 0)

    def test_sessions_follow_one_another_without_leftovers(self):
        before = other_processes()
        for way in ("quit", "close_window"):
            with self.subTest(way):
                with Harness() as h:
                    h.start_program()
                    h.wait_report("carregou")
                    self.assertEqual(getattr(h, way)(), 0)
                    display = h.display.lstrip(":")
                self.assertFalse(Path(f"/tmp/.X{display}-lock").exists())
                self.assertFalse(Path(f"/tmp/.X11-unix/X{display}").exists())
                left = {pid: line for pid, line in other_processes().items() if pid not in before}
                self.assertEqual(left, {})
                with socket.create_server(("127.0.0.1", 443)):
                    pass  # the stand-in let go of its port

    def test_the_namespace_and_its_folder_end_with_the_command(self):
        script = ("import os, subprocess, sys; print(os.environ['QV_NS_DIR'], flush=True); "
                  "subprocess.Popen(['sleep', '300'], start_new_session=True); sys.exit(7)")
        hosts = Path("/etc/hosts").read_text()
        done = subprocess.run([sys.executable, str(WRAPPER), sys.executable, "-c", script],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 7, done.stderr)
        self.assertFalse(Path(done.stdout.strip()).exists())
        self.assertEqual([line for line in other_processes().values() if "sleep 300" in line], [])
        self.assertEqual(Path("/etc/hosts").read_text(), hosts)


if __name__ == "__main__":
    unittest.main()
