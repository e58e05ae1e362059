"""A stand-in for the Quorvane web service, for tests, benchmarks and the demo (standard
library only).

It serves HTTPS on port 443 and plain HTTP on port 80 of 127.0.0.1, for every host
name the request carries (inside the test namespace all test names lead here), and
runs as threads of the process that uses it:

    with StandIn(certfile, keyfile, version="0.1.7", service_host="quorvane.com.br") as service:
        service.set_page(host, path, html)       # any page; host None = every host
        service.set_driver_page(host, path)      # the driver page at another path
        service.set_response(host, path, body, status=200, content_type=..., delay=0)
        service.set_login(host, path, user, password, realm)  # the driver page behind a Basic login
        service.set_version_document(doc, status=200, delay=0)   # /baixar/versao-admin.json
        service.version_document("0.1.8")        # a well-formed document for a version
        service.set_download(path, size, status=200, cut_after=None, chunk_delay=0,
                             etag=None, last_modified=None, ranges=True)
        service.requests(host=None, path=None)   # every request, in order (Request tuples)
        service.served(path=None)                # every download answer: Served tuples
        service.wait_report(tipo, timeout, **fields)   # next report a page posted
        service.run_js(code, page=None, timeout)  # run code in the page, return its value
        service.serve_transfers(app_token)       # the transfer paths below, for downloads
        service.listen(port, certfile, keyfile)  # the same paths on one more port (TLS or plain)
        service.listen_silently(port)            # a port that accepts and never says a word

What is served, unless a test sets something else:
- every path whose last segment has no dot, on every host: the driver page, which
  loads /__qv/driver.js. That script reports {"tipo": "carregou", ...} once the page
  has loaded, then runs the code that run_js queues (as the body of an async
  function) and reports its value;
- /baixar/: a small downloads page (with the driver);
- /baixar/versao-admin.json: a version document announcing the stand-in's own version;
- any other path: 404.
Every response says Cache-Control: no-store unless its route's headers name a
Cache-Control of their own (set_response(headers=...)). Downloads are installer_bytes(size), a
fixed pattern generated as it is sent (installer_digest(size) checks a saved file).

A download with a validator (set_download's etag or last_modified; sent as ETag and
Last-Modified) answers ranges unless ranges=False, and says Accept-Ranges: bytes: a
request with `Range: bytes=N-` (or N-M) and either no If-Range or one equal to the
ETag or the Last-Modified (a weak ETag never is) gets 206 Partial Content, with
Content-Range: bytes N-M/size, and bytes N to M of the body; N at or past the size
gets 416 with Content-Range: bytes */size. Any other If-Range, a download without a
validator or with ranges=False: 200 and the whole body. cut_after counts bytes of the
whole body: a 206 from N sends up to byte cut_after, then the connection drops.
served() records what each download answer was and how many body bytes went out.

Requests under /__qv/ (the driver's own traffic) are not recorded.

Transfer paths, once serve_transfers() is called (N is a byte count; bodies are
installer_bytes(N)), on every host where nothing else is set:
  /corpo/N         status 200, Content-Length N, N bytes
  /sem-tamanho/N   status 200, chunked, N bytes (the client cannot know the size)
  /sem-agente/N    like /corpo/N, but status 400 when the request carries a
                   User-Agent header or the app token anywhere in its headers
  /status/C        status C with a short body
  /cortar/N        Content-Length N, then half the bytes, then the connection drops
  /parar/N         Content-Length N, then half the bytes, then silence (the connection
                   stays open)
  /calar           the request is read, then silence before any answer
  /mudo            the connection closes before any answer
  /redirecionar/C?para=URL&corpo=N
                   status C with Location URL (none without para) and a body of N
                   bytes (a short text without corpo)
  /saltos/K        a chain of K redirects (302) that ends in /corpo/100000
  /arquivos/NAME   the file NAME of the folder given to serve_transfers (404 when it is
                   not there), or a redirect (302) to what NAME.para there holds

As a program (python3 -m qvharness.standin --help), inside tests/harness/in-namespace:
serves until it is stopped, and prints "pronto" once every port listens.
"""

import argparse
import http.server
import itertools
import json
import os
import re
import select
import signal
import socket
import ssl
import sys
import threading
import time
from collections import namedtuple
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

HERE = Path(__file__).resolve().parent
DRIVER_SCRIPT = (HERE / "driver.js").read_bytes()

Request = namedtuple("Request", "scheme host method path query user_agent headers")
# A download answer: its status, the offset of its first byte in the whole body, and how
# many bytes of body were written before it ended (or was cut).
Served = namedtuple("Served", "host path status start sent")

DRIVER_PAGE = """<!doctype html>
<html lang="pt-BR">
<head><meta charset="utf-8"><title>{title}</title>
<style>body {{ font: 16px system-ui, sans-serif; margin: 40px; color: #1b2733; }}
h1 {{ color: #1F5FBF; }}</style></head>
<body><h1>{title}</h1><p>Pagina de teste do servico substituto.</p>
<script src="/__qv/driver.js"></script></body>
</html>
"""

CHUNK = 64 * 1024
# How long a silent answer lasts: far longer than any client waits.
SILENCE = 600
# The installer's bytes: a fixed pattern whose period (a prime) is no power of two,
# so a dropped or repeated chunk shows in the saved file. Byte i of a body is
# f(i mod 65521), f(j) = (31 j + 7 (j >> 8)) mod 256; tests/app/download_test.cpp checks
# saved files by the same rule. The table runs one chunk past the period, so that every
# chunk is one slice of it.
_PERIOD = 65521
_PATTERN = bytes(((j % _PERIOD) * 31 + ((j % _PERIOD) >> 8) * 7) & 0xFF for j in range(_PERIOD + CHUNK))


def installer_bytes(size, start=0):
    """The first `size` bytes (from offset `start`) of every download the stand-in serves."""
    parts, at, end = [], start, start + size
    while at < end:
        n = min(CHUNK, end - at)
        offset = at % _PERIOD
        parts.append(_PATTERN[offset:offset + n])
        at += n
    return b"".join(parts)


def _chunks(end, start=0):
    """installer_bytes from `start` up to `end`, a chunk at a time."""
    at = start
    while at < end:
        n = min(CHUNK, end - at)
        offset = at % _PERIOD
        yield _PATTERN[offset:offset + n]
        at += n


def installer_digest(size, algorithm="sha256"):
    """Digest of installer_bytes(size), without holding the bytes in memory."""
    import hashlib
    digest = hashlib.new(algorithm)
    for chunk in _chunks(size):
        digest.update(chunk)
    return digest.hexdigest()


def _client_gone(handler):
    """True when the client has closed a connection on which it waits for an answer: it
    sends nothing more before that answer, so anything readable is the end."""
    try:
        return bool(select.select([handler.connection], [], [], 0)[0])
    except (OSError, ValueError):
        return True


class PageError(Exception):
    """Code run in the page threw, or its promise was rejected; args[0] is what it gave."""


class _Static:
    def __init__(self, body, status, content_type, headers, delay):
        self.body, self.status, self.content_type = body, status, content_type
        self.headers, self.delay = dict(headers or {}), delay


class _Login:
    def __init__(self, user, password, realm):
        import base64
        self.expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
        self.realm, self.delay = realm, 0.0


class _Download:
    def __init__(self, size, status, cut_after, chunk_delay, delay, headers, etag=None, last_modified=None,
                 ranges=True):
        self.size, self.status, self.cut_after = size, status, cut_after
        self.chunk_delay, self.delay, self.headers = chunk_delay, delay, dict(headers or {})
        self.etag, self.last_modified = etag, last_modified
        self.ranges = ranges and (etag is not None or last_modified is not None)

    def span(self, range_header, if_range):
        """(status, first byte, byte past the last) of the answer to these request headers."""
        whole = (self.status, 0, self.size)
        if not self.ranges or self.status != 200 or range_header is None:
            return whole
        if if_range is not None and (if_range.startswith("W/") or if_range not in (self.etag, self.last_modified)):
            return whole
        asked = re.fullmatch(r"\s*bytes\s*=\s*(\d+)-(\d*)\s*", range_header)
        if not asked:
            return whole  # a form this stand-in does not serve: ignored, as a server may
        first = int(asked.group(1))
        last = int(asked.group(2)) if asked.group(2) else None
        if last is not None and last < first:
            return whole
        if first >= self.size:
            return 416, 0, 0
        last = self.size - 1 if last is None else last
        return 206, first, min(last, self.size - 1) + 1


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuorvaneSubstituto/1"
    timeout = 120

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.server.standin._handle(self)

    do_HEAD = do_POST = do_PUT = do_DELETE = do_OPTIONS = do_GET


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, standin, tls):
        self.standin, self.tls = standin, tls
        self.connections = set()  # open client sockets, so that a stop really stops
        self.connections_lock = threading.Lock()
        super().__init__(address, _Handler)

    def drop_connections(self):
        """Closes every open connection: a client keeping one alive must not be
        served by a service that has stopped."""
        with self.connections_lock:
            for connection in self.connections:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def finish_request(self, request, client_address):
        # The TLS handshake happens here, in the request's own thread, so that one
        # slow client cannot hold up the others.
        if self.tls is not None:
            try:
                request.settimeout(30)
                request = self.tls.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (OSError, ssl.SSLError) as error:
                self.standin._note_error(f"TLS: {error}")
                return
        with self.connections_lock:
            self.connections.add(request)
        try:
            super().finish_request(request, client_address)
        finally:
            with self.connections_lock:
                self.connections.discard(request)
            if self.tls is not None:
                request.close()

    def handle_error(self, request, client_address):
        import traceback
        self.standin._note_error(traceback.format_exc())


class StandIn:
    def __init__(self, certfile, keyfile, version, service_host, address="127.0.0.1",
                 https_port=443, http_port=80):
        self.version, self.service_host = version, service_host
        self._address, self._ports = address, (https_port, http_port)
        self._tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._tls.load_cert_chain(certfile, keyfile)
        self._lock = threading.Condition()
        self._routes = {}
        self._requests = []
        self._served = []
        self._reports = []  # [report, consumed]
        self._results = {}
        self._commands = []  # {"id", "codigo", "pagina"}
        # The command each page was last sent, until its result arrives. A page polls
        # again only once it has reported, or when its poll failed; a poll while a
        # command is still out means that command never reached the page.
        self._delivered = {}
        self._current_page = None
        self._ids = itertools.count(1)
        self._stopping = threading.Event()
        self._servers, self._threads = [], []
        # Ports beyond the two of every stand-in: (port, TLS context or None, silent).
        self._extra = []
        self._silent_sockets = []
        self._transfers = None  # the app token, once serve_transfers() is called
        self._files = None
        self.errors = []
        self.set_response(None, "/baixar/", (DRIVER_PAGE.format(title="Downloads do Quorvane")).encode(),
                          content_type="text/html; charset=utf-8")
        self.set_version_document(self.version_document(version))

    # ---- life -------------------------------------------------------------------------

    def start(self):
        """Starts serving; after stop() this is the service coming back."""
        self._stopping.clear()
        https_port, http_port = self._ports
        for port, tls, silent in ((https_port, self._tls, False), (http_port, None, False), *self._extra):
            self._start_port(port, tls, silent)
        return self

    def _start_port(self, port, tls, silent):
        if silent:
            listener = socket.create_server((self._address, port))
            self._silent_sockets.append(listener)
            thread = threading.Thread(target=self._hold_silently, args=(listener,), name=f"standin:{port}",
                                      daemon=True)
        else:
            server = _Server((self._address, port), self, tls)
            self._servers.append(server)
            thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                                      name=f"standin:{port}", daemon=True)
        thread.start()
        self._threads.append(thread)

    def _hold_silently(self, listener):
        held = []
        try:
            while True:
                try:
                    held.append(listener.accept()[0])
                except OSError:  # the listener was closed: the stand-in stops
                    return
        finally:
            for connection in held:
                connection.close()

    def stop(self):
        self._stopping.set()
        with self._lock:
            self._lock.notify_all()
        for server in self._servers:
            server.shutdown()
            server.server_close()
            server.drop_connections()
        for listener in self._silent_sockets:
            # shutdown() wakes the thread blocked in accept(); close() alone would not.
            try:
                listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            listener.close()
        for thread in self._threads:
            thread.join()
        self._servers, self._threads, self._silent_sockets = [], [], []

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def listen(self, port, certfile=None, keyfile=None):
        """Serves the same paths on one more port: over TLS with this certificate (one
        that the namespace need not trust), or in plain HTTP without one."""
        tls = None
        if certfile:
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(certfile, keyfile)
        self._add_port(port, tls, False)

    def listen_silently(self, port):
        """A port that accepts connections and never says a word, not even a TLS handshake."""
        self._add_port(port, None, True)

    def _add_port(self, port, tls, silent):
        self._extra.append((port, tls, silent))
        if self._threads:
            self._start_port(port, tls, silent)

    # ---- what it serves ---------------------------------------------------------------

    def serve_transfers(self, app_token="", files=None):
        """Serves the transfer paths (see the module's text) where nothing else is set;
        /sem-agente/ refuses a request that carries `app_token`; /arquivos/<name> serves
        the file of that name in the folder `files` (a test writes them there), or, when
        <name>.para is there instead, redirects (302) to the address it holds."""
        with self._lock:
            self._transfers = app_token
            self._files = Path(files) if files else None

    def set_response(self, host, path, body=b"", status=200, content_type="text/plain; charset=utf-8",
                     headers=None, delay=0.0):
        """Serve `body` (bytes or text) at `path` of `host` (None: of every host)."""
        if isinstance(body, str):
            body = body.encode()
        with self._lock:
            self._routes[(host, path)] = _Static(body, status, content_type, headers, delay)

    def set_login(self, host, path, user, password, realm="Quorvane"):
        """The driver page at `path` of `host` (None: of every host) for a request carrying
        this user name and password (HTTP Basic); without them, or with others, 401 with
        a Basic challenge for `realm` and a short body."""
        with self._lock:
            self._routes[(host, path)] = _Login(user, password, realm)

    def set_page(self, host, path, html, status=200):
        self.set_response(host, path, html, status, content_type="text/html; charset=utf-8")

    def set_driver_page(self, host, path, title="Pagina de teste"):
        self.set_page(host, path, DRIVER_PAGE.format(title=title))

    def version_document(self, version, arquivo=None):
        """A well-formed version document announcing `version`, with installers on the service host."""
        arquivo = arquivo or f"Quorvane-Administrador-{version}"
        base = f"https://{self.service_host}/baixar/"
        return {"versao": version,
                "mac": {"url": base + arquivo + ".dmg", "arquivo": arquivo + ".dmg"},
                "windows": {"url": base + arquivo + ".exe", "arquivo": arquivo + ".exe"},
                "linux": {"url": base + arquivo + ".deb", "arquivo": arquivo + ".deb"}}

    def set_version_document(self, document, status=200, delay=0.0):
        """A dict or list is sent as JSON; text or bytes are sent exactly as given."""
        body = document if isinstance(document, (str, bytes)) else json.dumps(document)
        self.set_response(None, "/baixar/versao-admin.json", body, status,
                          content_type="application/json", delay=delay)

    def set_download(self, path, size, status=200, cut_after=None, chunk_delay=0.0, delay=0.0, host=None,
                     headers=None, etag=None, last_modified=None, ranges=True):
        """Serve `size` bytes of installer_bytes at `path` (of every host unless `host`).
        cut_after: announce the answer's whole length but drop the connection once the
        body has reached that byte of the whole (a range starting there or later: right
        after the headers);
        chunk_delay: seconds between 64 KiB chunks; delay: seconds before the headers;
        headers: more response headers (Content-Disposition, say);
        etag (with its quotes, '"v1"'), last_modified (an HTTP date): the validators
        sent, which make ranges served unless ranges=False (see the module's text);
        a status of 400 or above sends a short text instead of the bytes."""
        with self._lock:
            self._routes[(host, path)] = _Download(size, status, cut_after, chunk_delay, delay, headers,
                                                   etag, last_modified, ranges)

    # ---- what it saw ------------------------------------------------------------------

    def requests(self, host=None, path=None):
        with self._lock:
            return [r for r in self._requests
                    if (host is None or r.host == host) and (path is None or r.path == path)]

    def served(self, path=None):
        """Every answer with installer bytes (set_download's routes, the transfer paths'
        bodies), in order, once it has ended."""
        with self._lock:
            return [s for s in self._served if path is None or s.path == path]

    def reports(self):
        with self._lock:
            return [report for report, _ in self._reports]

    def wait_report(self, tipo=None, timeout=30.0, **fields):
        """The oldest report not yet returned by wait_report whose "tipo" and fields match."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for entry in self._reports:
                    report, consumed = entry
                    if consumed or (tipo is not None and report.get("tipo") != tipo):
                        continue
                    if all(report.get(k) == v for k, v in fields.items()):
                        entry[1] = True
                        return report
                left = deadline - time.monotonic()
                if left <= 0 or self._stopping.is_set():
                    raise TimeoutError(f"no report {tipo or ''} {fields or ''} within {timeout} s; "
                                       f"reports: {[r for r, _ in self._reports]}")
                self._lock.wait(left)

    def run_js(self, code, page=None, timeout=30.0):
        """Runs `code` as the body of an async function in the page that loaded last
        (or the page with that id); returns its value, raises PageError on a throw or a
        rejection, TimeoutError when no answer comes."""
        with self._lock:
            target = page or self._current_page
            if target is None:
                self._wait_for(lambda: self._current_page is not None, timeout, "no page has loaded")
                target = self._current_page
            command = {"id": next(self._ids), "codigo": code, "pagina": target}
            self._commands.append(command)
            self._lock.notify_all()
            try:
                self._wait_for(lambda: command["id"] in self._results, timeout,
                               f"no answer from page {target} to {code!r}")
            except TimeoutError as error:
                if self._delivered.get(target) is command:
                    del self._delivered[target]
                if command in self._commands:
                    self._commands.remove(command)
                    raise TimeoutError(f"{error}: the page never took the code") from None
                raise TimeoutError(f"{error}: the page took the code but its answer never came "
                                   "(did the page go away before the code finished?)") from None
            result = self._results.pop(command["id"])
        if not result.get("ok"):
            raise PageError(result.get("erro"))
        return result.get("valor")

    def _wait_for(self, ready, timeout, what):
        deadline = time.monotonic() + timeout
        while not ready():
            left = deadline - time.monotonic()
            if left <= 0 or self._stopping.is_set():
                raise TimeoutError(f"{what} within {timeout} s")
            self._lock.wait(left)

    def _note_error(self, text):
        with self._lock:
            self.errors.append(text)

    # ---- serving ----------------------------------------------------------------------

    def _handle(self, handler):
        url = urlsplit(handler.path)
        host = re.sub(r":[0-9]*$", "", handler.headers.get("Host") or "").lower()
        length = int(handler.headers.get("Content-Length") or 0)
        body = handler.rfile.read(length) if length else b""
        if url.path.startswith("/__qv/"):
            # Sandboxed frames (an origin of their own) run the driver too.
            if handler.command == "OPTIONS":
                return self._send(handler, 204, b"", headers={"Access-Control-Allow-Methods": "GET, POST",
                                                              "Access-Control-Allow-Headers": "Content-Type"})
            return self._control(handler, url, body)
        scheme = "https" if handler.server.tls is not None else "http"
        with self._lock:
            self._requests.append(Request(scheme, host, handler.command, url.path, url.query,
                                          handler.headers.get("User-Agent"), dict(handler.headers.items())))
            route = self._routes.get((host, url.path)) or self._routes.get((None, url.path))
            transfers = self._transfers
        if route is None and transfers is not None and self._transfer(handler, url, transfers):
            return
        if route is None:
            if "." in url.path.rsplit("/", 1)[-1]:
                return self._send(handler, 404, b"nao encontrado\n")
            return self._send(handler, 200, DRIVER_PAGE.format(title="Pagina de teste").encode(),
                              "text/html; charset=utf-8")
        if route.delay and self._stopping.wait(route.delay):
            return
        if isinstance(route, _Login):
            if handler.headers.get("Authorization") == route.expected:
                return self._send(handler, 200, DRIVER_PAGE.format(title="Area protegida").encode(),
                                  "text/html; charset=utf-8")
            realm = route.realm.replace("\\", "\\\\").replace('"', '\\"')
            return self._send(handler, 401, b"acesso negado: login exigido\n",
                              headers={"WWW-Authenticate": f'Basic realm="{realm}"'})
        if isinstance(route, _Static):
            return self._send(handler, route.status, route.body, route.content_type, route.headers)
        return self._download(handler, route)

    def _send(self, handler, status, body, content_type="text/plain; charset=utf-8", headers=None):
        handler.send_response(status)
        handler.send_header("Content-Type", content_type)
        handler.send_header("Content-Length", str(len(body)))
        headers = headers or {}
        if not any(name.lower() == "cache-control" for name in headers):
            handler.send_header("Cache-Control", "no-store")
        if handler.path.startswith("/__qv/"):
            handler.send_header("Access-Control-Allow-Origin", "*")
        for name, value in headers.items():
            handler.send_header(name, value)
        handler.end_headers()
        if handler.command != "HEAD":
            handler.wfile.write(body)

    def _download(self, handler, route):
        if route.status >= 400:
            return self._send(handler, route.status, b"nao encontrado\n")
        status, start, end = route.span(handler.headers.get("Range"), handler.headers.get("If-Range"))
        validators = {"ETag": route.etag, "Last-Modified": route.last_modified}
        validators = {name: value for name, value in validators.items() if value is not None}
        if route.ranges:
            validators["Accept-Ranges"] = "bytes"
        if status == 416:
            self._send(handler, 416, b"", headers={"Content-Range": f"bytes */{route.size}", **validators})
            return self._note_served(handler, status, 0, 0)
        handler.send_response(status)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(end - start))
        if status == 206:
            handler.send_header("Content-Range", f"bytes {start}-{end - 1}/{route.size}")
        handler.send_header("Cache-Control", "no-store")
        for name, value in {**validators, **route.headers}.items():
            handler.send_header(name, value)
        handler.end_headers()
        if handler.command == "HEAD":
            return self._note_served(handler, status, start, 0)
        limit = end if route.cut_after is None else max(start, min(route.cut_after, end))
        sent = 0
        try:
            for chunk in _chunks(limit, start):
                handler.wfile.write(chunk)
                sent += len(chunk)
                if route.chunk_delay and start + sent < limit and self._stopping.wait(route.chunk_delay):
                    break
            handler.wfile.flush()
        except OSError:
            handler.close_connection = True
            return
        finally:
            self._note_served(handler, status, start, sent)
        if route.cut_after is not None:
            # Drop the connection without TLS's closing message: a transfer cut short.
            handler.close_connection = True
            try:
                handler.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _note_served(self, handler, status, start, sent):
        host = re.sub(r":[0-9]*$", "", handler.headers.get("Host") or "").lower()
        with self._lock:
            self._served.append(Served(host, urlsplit(handler.path).path, status, start, sent))

    def _transfer(self, handler, url, app_token):
        """Serves a transfer path; False when the path is none of them."""
        query = {k: v[-1] for k, v in parse_qs(url.query).items()}
        kind, _, arg = url.path.strip("/").partition("/")
        number = int(arg) if arg.isdigit() else None
        plain = "text/plain; charset=utf-8"
        if kind in ("corpo", "sem-agente") and number is not None:
            carried = "".join(f"{k}: {v}\n" for k, v in handler.headers.items())
            if kind == "sem-agente" and ("User-Agent" in handler.headers or (app_token and app_token in carried)):
                self._send(handler, 400, b"agente ou token presente\n")
            else:
                self._download(handler, _Download(number, 200, None, 0.0, 0.0, None))
        elif kind == "sem-tamanho" and number is not None:
            self._send_chunked(handler, number)
        elif kind == "status" and number is not None:
            self._send(handler, number, b"status de teste\n", plain)
        elif kind == "cortar" and number is not None:
            self._download(handler, _Download(number, 200, number // 2, 0.0, 0.0, None))
        elif kind == "parar" and number is not None:
            self._send_stalled(handler, number)
        elif kind == "calar" and not arg:
            self._stopping.wait(SILENCE)
            handler.close_connection = True
        elif kind == "arquivos" and self._files is not None and arg and "/" not in arg and not arg.startswith("."):
            served, moved = self._files / arg, self._files / (arg + ".para")
            if moved.is_file():
                self._send(handler, 302, b"em outro lugar\n", plain, {"Location": moved.read_text().strip()})
            elif served.is_file():
                self._send(handler, 200, served.read_bytes(), "application/octet-stream")
            else:
                self._send(handler, 404, b"nao existe\n", plain)
        elif kind == "mudo" and not arg:
            handler.close_connection = True
        elif kind == "redirecionar" and number is not None:
            body = installer_bytes(int(query["corpo"])) if "corpo" in query else b"redirecionando\n"
            location = {"Location": query["para"]} if "para" in query else {}
            self._send(handler, number, body, plain, location)
        elif kind == "saltos" and number is not None:
            if number > 0:
                self._send(handler, 302, b"mais um\n", plain, {"Location": f"/saltos/{number - 1}"})
            else:
                self._download(handler, _Download(100_000, 200, None, 0.0, 0.0, None))
        else:
            return False
        return True

    def _send_chunked(self, handler, size):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Transfer-Encoding", "chunked")
        handler.send_header("Cache-Control", "no-store")
        handler.end_headers()
        try:
            for chunk in _chunks(size):
                handler.wfile.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
            handler.wfile.write(b"0\r\n\r\n")
        except OSError:
            handler.close_connection = True

    def _send_stalled(self, handler, size):
        """Announces `size` bytes, sends half of them and then nothing, the connection open."""
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(size))
        handler.send_header("Cache-Control", "no-store")
        handler.end_headers()
        try:
            for chunk in _chunks(size // 2):
                handler.wfile.write(chunk)
            handler.wfile.flush()
        except OSError:
            pass
        self._stopping.wait(SILENCE)
        handler.close_connection = True

    def _control(self, handler, url, body):
        if url.path == "/__qv/driver.js":
            return self._send(handler, 200, DRIVER_SCRIPT, "text/javascript; charset=utf-8")
        if url.path == "/__qv/relatorio" and handler.command == "POST":
            try:
                report = json.loads(body)
            except ValueError:
                return self._send(handler, 400, b"json invalido\n")
            if not isinstance(report, dict):
                report = {"tipo": None, "valor": report}
            report.setdefault("host", re.sub(r":[0-9]*$", "", handler.headers.get("Host") or "").lower())
            with self._lock:
                if report.get("tipo") == "resultado":
                    self._results[report.get("id")] = report
                    sent = self._delivered.get(report.get("pagina"))
                    if sent and sent["id"] == report.get("id"):
                        del self._delivered[report.get("pagina")]
                else:
                    self._reports.append([report, False])
                    if report.get("tipo") == "carregou" and report.get("topo", True):
                        self._current_page = report.get("pagina")
                self._lock.notify_all()
            return self._send(handler, 204, b"")
        if url.path == "/__qv/comando":
            page = parse_qs(url.query).get("pagina", [None])[0]
            deadline = time.monotonic() + 15
            with self._lock:
                # The page's poll that carried it was cancelled after the command had
                # left (a navigation the page started and the program refused cancels
                # the page's requests): it goes again.
                lost = self._delivered.pop(page, None)
                if lost:
                    self._commands.insert(0, lost)
                while True:
                    command = next((c for c in self._commands if c["pagina"] == page), None)
                    left = deadline - time.monotonic()
                    if command or left <= 0 or self._stopping.is_set():
                        break
                    # A page that starts a navigation cancels its requests: a command
                    # must not go to a poll nobody waits for any more.
                    if _client_gone(handler):
                        return
                    self._lock.wait(min(left, 0.25))
                if command:
                    self._commands.remove(command)
                    self._delivered[page] = command
            if command is None:
                return self._send(handler, 204, b"")
            return self._send(handler, 200, json.dumps(command).encode(), "application/json")
        return self._send(handler, 404, b"nao encontrado\n")


def main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m qvharness.standin",
                                     description="The stand-in service as a process of its own, with the "
                                                 "transfer paths, until it is stopped.")
    parser.add_argument("--cert", required=True, help="certificate of ports 443 (and the key, --key)")
    parser.add_argument("--key", required=True)
    parser.add_argument("--service-host", default=os.environ.get("QV_SERVICE_HOST", "quorvane.com.br"))
    parser.add_argument("--version", default=os.environ.get("QV_VERSION", "0.0.0"),
                        help="the version its version document announces")
    parser.add_argument("--app-token", default="", help="refused by /sem-agente/")
    parser.add_argument("--untrusted-port", type=int, help="one more TLS port, with --untrusted-cert and -key")
    parser.add_argument("--untrusted-cert")
    parser.add_argument("--untrusted-key")
    parser.add_argument("--silent-port", type=int, help="a port that accepts and never answers")
    parser.add_argument("--files", help="the folder /arquivos/ serves")
    args = parser.parse_args(argv)
    service = StandIn(args.cert, args.key, version=args.version, service_host=args.service_host)
    service.serve_transfers(args.app_token, args.files)
    if args.untrusted_port:
        service.listen(args.untrusted_port, args.untrusted_cert, args.untrusted_key)
    if args.silent_port:
        service.listen_silently(args.silent_port)
    stopped = threading.Event()
    signal.signal(signal.SIGTERM, lambda signum, frame: stopped.set())
    signal.signal(signal.SIGINT, lambda signum, frame: stopped.set())
    with service:
        print("pronto", flush=True)
        while not stopped.wait(1.0):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
