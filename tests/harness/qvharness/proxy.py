"""An HTTP proxy for the page tests (standard library only), as a user's network may
put one between the program and the service.

    with Proxy() as proxy:                   # 127.0.0.1, a free port (or Proxy(port=N))
        proxy.url                            # "http://127.0.0.1:N", for https_proxy and the like
        proxy.address                        # "127.0.0.1:N", as the program names it to the user
        proxy.connects()                     # "host:port" of every CONNECT asked, in order
        proxy.requests()                     # every request it read (ProxyRequest tuples,
                                             # with the bytes each brought back so far)
        proxy.require_login = True           # new requests get 407 without the login below
        proxy.require_login = {"www.quorvane.com.br:443"}   # only new CONNECTs to these
        proxy.pac()                          # a PAC file sending every test host through it
        pac({"quorvane.com.br": proxy, "www.quorvane.com.br": other})   # one per host
        proxy.stop(); proxy.start()          # down (the port refuses) and up again, same port

It tunnels CONNECT host:port, forwards plain requests in absolute form (GET
http://host/path), and on the same port speaks SOCKS 5 (no login; a CONNECT by name or
address, recorded with the method "SOCKS5"). It reaches every test host name (qvharness.names) on 127.0.0.1 at
the port asked, by its own mapping rather than the namespace's hosts file, so it still
reaches the stand-in once the direct route is closed (Harness.point_service_nowhere).
Any other target is refused with 502 and never connected to: loopback addresses and
"localhost" only.

With require_login, a request without `Proxy-Authorization: Basic` for `user` and
`password` gets 407 with a Basic challenge for `realm`; tunnels already open stay.
A set of CONNECT targets instead of True asks it of those only: the program's engine
answers a 407 with a login dialog, which would hold the page's own requests (and with
them the harness's channel to the page) behind it.
stop() closes the port and every connection and tunnel it holds.
"""

import base64
import ipaddress
import select
import socket
import threading
from collections import namedtuple

from . import names

# A request the proxy read: its answer's status (200: tunnelled or forwarded), and how
# many bytes have come back from the server through it so far.
ProxyRequest = namedtuple("ProxyRequest", "method target status headers down")

HEAD_LIMIT = 64 * 1024
# How long a client may take to send its request head.
HEAD_TIMEOUT = 30


def free_port():
    """A port of 127.0.0.1 on which nothing listens (once this returns)."""
    with socket.create_server(("127.0.0.1", 0)) as probe:
        return probe.getsockname()[1]


def pac(routes):
    """A proxy auto-configuration file: each host name of `routes` through its proxy (a
    Proxy, or "host:port"), everything else direct."""
    lines = ["function FindProxyForURL(url, host) {"]
    for host, proxy in routes.items():
        address = proxy.address if isinstance(proxy, Proxy) else proxy
        lines.append(f'  if (host == "{host}") return "PROXY {address}";')
    lines += ['  return "DIRECT";', "}", ""]
    return "\n".join(lines)


def _loopback_target(host):
    """Where the proxy connects for `host`: 127.0.0.1 for a test host name, the address
    itself for a loopback address; None for anything else."""
    host = host.strip("[]").lower()
    if host in names.RESOLVED or host == "localhost":
        return "127.0.0.1"
    try:
        address = ipaddress.ip_address(host)
    except ValueError:
        return None
    return str(address) if address.is_loopback else None


def _split_host_port(authority, default_port):
    if authority.startswith("["):
        host, _, rest = authority[1:].partition("]")
        port = rest[1:] if rest.startswith(":") else ""
    else:
        host, _, port = authority.rpartition(":") if ":" in authority else (authority, "", "")
    if not port:
        return host, default_port
    if not port.isdigit() or not 0 < int(port) < 65536:
        raise ValueError(authority)
    return host, int(port)


def _read_head(connection):
    """The request head (up to the blank line) and whatever came after it."""
    data = b""
    while b"\r\n\r\n" not in data:
        if len(data) > HEAD_LIMIT:
            raise ValueError("request head too long")
        chunk = connection.recv(16 * 1024)
        if not chunk:
            raise ConnectionError("closed before a whole request")
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    return head.decode("iso-8859-1"), rest


class Proxy:
    def __init__(self, port=0, require_login=False, user="cliente", password="segredo",
                 realm="Proxy da empresa"):
        self.port = port
        self.require_login = require_login
        self.user, self.password, self.realm = user, password, realm
        self._lock = threading.Lock()
        self._requests = []
        self._listener = None
        self._accepting = None
        self._sockets = set()  # every open socket of every connection, to close on stop
        self._threads = set()

    # ---- life -------------------------------------------------------------------------

    def start(self):
        """Listens on 127.0.0.1 (on the same port as before after a stop)."""
        assert self._listener is None, "already started"
        self._listener = socket.create_server(("127.0.0.1", self.port))
        self.port = self._listener.getsockname()[1]
        self._accepting = threading.Thread(target=self._accept, args=(self._listener,),
                                           name=f"proxy:{self.port}", daemon=True)
        self._accepting.start()
        return self

    def stop(self):
        """The port refuses connections, and every connection and tunnel is closed."""
        listener, self._listener = self._listener, None
        if listener is None:
            return
        # shutdown() wakes the thread blocked in accept(); close() alone would not.
        try:
            listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        listener.close()
        self._accepting.join()
        with self._lock:
            for sock in self._sockets:
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            threads = list(self._threads)
        for thread in threads:
            thread.join()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def pac(self):
        """A proxy auto-configuration file that sends every test host name through this
        proxy and everything else direct."""
        return pac({name: self for name in names.RESOLVED})

    @property
    def address(self):
        return f"127.0.0.1:{self.port}"

    @property
    def url(self):
        return f"http://{self.address}"

    # ---- what it saw ------------------------------------------------------------------

    def requests(self):
        with self._lock:
            return [ProxyRequest(*record[:4], record[4][0]) for record in self._requests]

    def connects(self):
        """The target of every CONNECT asked (over HTTP or SOCKS), answered or refused, in order."""
        return [r.target for r in self.requests() if r.method in ("CONNECT", "SOCKS5")]

    # ---- serving ----------------------------------------------------------------------

    def _accept(self, listener):
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:  # the listener was closed: the proxy stops
                return
            thread = threading.Thread(target=self._serve, args=(connection,), daemon=True)
            with self._lock:
                self._sockets.add(connection)
                self._threads.add(thread)
            thread.start()

    def _forget(self, *socks):
        with self._lock:
            for sock in socks:
                if sock is not None:
                    self._sockets.discard(sock)
                    sock.close()

    def _serve(self, connection):
        upstream = None
        try:
            connection.settimeout(HEAD_TIMEOUT)
            try:
                if connection.recv(1, socket.MSG_PEEK) == b"\x05":
                    upstream = self._serve_socks(connection)
                    return
                head, rest = _read_head(connection)
            except (OSError, ValueError):
                return
            connection.settimeout(None)
            request_line, *header_lines = head.split("\r\n")
            method, target, _ = (request_line.split(" ", 2) + ["", ""])[:3]
            headers = {}
            for line in header_lines:
                name, _, value = line.partition(":")
                headers[name.strip()] = value.strip()

            status, upstream = self._decide(method, target, headers)
            down = [0]
            with self._lock:
                self._requests.append((method, target, status, headers, down))
            if status == 407:
                realm = self.realm.replace("\\", "\\\\").replace('"', '\\"')
                return self._answer(connection, 407, "Proxy Authentication Required",
                                    {"Proxy-Authenticate": f'Basic realm="{realm}"'})
            if status != 200:
                reason = {400: "Bad Request", 405: "Method Not Allowed", 502: "Bad Gateway"}[status]
                return self._answer(connection, status, reason)
            if method == "CONNECT":
                connection.sendall(b"HTTP/1.1 200 Connection Established\r\n\r\n")
                if rest:
                    upstream.sendall(rest)
            else:
                upstream.sendall(self._forwarded_head(method, target, header_lines) + rest)
            self._relay(connection, upstream, down)
        except OSError:
            pass
        finally:
            self._forget(connection, upstream)
            with self._lock:
                self._threads.discard(threading.current_thread())

    def _decide(self, method, target, headers):
        """(status, connected upstream socket or None) for a request."""
        if method == "CONNECT":
            try:
                host, port = _split_host_port(target, None)
            except ValueError:
                return 400, None
            if port is None:
                return 400, None
        elif target.lower().startswith("http://"):
            authority = target[len("http://"):].split("/", 1)[0]
            try:
                host, port = _split_host_port(authority.rpartition("@")[2], 80)
            except ValueError:
                return 400, None
        else:
            return 405, None
        asks = self.require_login
        if not isinstance(asks, bool):
            asks = method == "CONNECT" and target in asks
        if asks and not self._logged_in(headers):
            return 407, None
        upstream = self._connect(host, port)
        return (200, upstream) if upstream else (502, None)

    def _connect(self, host, port):
        """A connection to the target, or None: not on loopback, or nothing there."""
        address = _loopback_target(host)
        if address is None:
            return None
        try:
            upstream = socket.create_connection((address, port), timeout=10)
        except OSError:
            return None
        upstream.settimeout(None)
        with self._lock:
            self._sockets.add(upstream)
            stopped = self._listener is None
        if stopped:  # stop() has already closed what it knew of
            self._forget(upstream)
            return None
        return upstream

    def _serve_socks(self, connection):
        """SOCKS 5 (RFC 1928) without a login: CONNECT only. Returns the upstream socket."""
        def exactly(n):
            data = b""
            while len(data) < n:
                chunk = connection.recv(n - len(data))
                if not chunk:
                    raise ConnectionError("closed in the SOCKS greeting")
                data += chunk
            return data

        _, count = exactly(2)
        if 0 not in exactly(count):
            connection.sendall(b"\x05\xff")  # no method both sides accept
            return None
        connection.sendall(b"\x05\x00")
        _, command, _, kind = exactly(4)
        if kind == 1:
            host = socket.inet_ntop(socket.AF_INET, exactly(4))
        elif kind == 3:
            host = exactly(exactly(1)[0]).decode("idna")
        elif kind == 4:
            host = socket.inet_ntop(socket.AF_INET6, exactly(16))
        else:
            raise ValueError("SOCKS address type")
        port = int.from_bytes(exactly(2), "big")
        target = f"[{host}]:{port}" if ":" in host else f"{host}:{port}"
        upstream = self._connect(host, port) if command == 1 else None
        # Reply codes: 0 granted, 5 refused, 7 command not supported.
        status = 200 if upstream else 502
        down = [0]
        with self._lock:
            self._requests.append(("SOCKS5", target, status, {}, down))
        code = 0 if upstream else (5 if command == 1 else 7)
        connection.sendall(bytes([5, code, 0, 1, 0, 0, 0, 0, 0, 0]))
        if upstream:
            connection.settimeout(None)
            self._relay(connection, upstream, down)
        return upstream

    def _logged_in(self, headers):
        given = next((v for k, v in headers.items() if k.lower() == "proxy-authorization"), "")
        expected = "Basic " + base64.b64encode(f"{self.user}:{self.password}".encode()).decode()
        return given == expected

    @staticmethod
    def _forwarded_head(method, target, header_lines):
        """The request in origin form for the server, without the proxy's own headers;
        one request per connection, so that the relay can end with it."""
        rest = target[len("http://"):]
        path = "/" + rest.split("/", 1)[1] if "/" in rest else "/"
        kept = [line for line in header_lines
                if line.split(":", 1)[0].strip().lower() not in ("proxy-authorization", "proxy-connection",
                                                                 "connection", "keep-alive")]
        return "\r\n".join([f"{method} {path} HTTP/1.1", *kept, "Connection: close", "", ""]).encode("iso-8859-1")

    @staticmethod
    def _answer(connection, status, reason, headers=None):
        body = f"{status} {reason}\n".encode()
        lines = [f"HTTP/1.1 {status} {reason}", "Content-Type: text/plain; charset=utf-8",
                 f"Content-Length: {len(body)}", "Connection: close"]
        lines += [f"{k}: {v}" for k, v in (headers or {}).items()]
        connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)

    def _relay(self, client, upstream, down):
        """Copies bytes both ways until both sides have finished sending (or a stop),
        counting those that come back in down[0]."""
        open_ends = {client: upstream, upstream: client}
        while open_ends:
            readable, _, _ = select.select(list(open_ends), [], [])
            for source in readable:
                try:
                    data = source.recv(64 * 1024)
                except OSError:
                    data = b""
                sink = open_ends[source]
                if data:
                    # Counted first, so that a client that has read them finds them counted.
                    if source is upstream:
                        with self._lock:
                            down[0] += len(data)
                    try:
                        sink.sendall(data)
                        continue
                    except OSError:
                        return
                # This side has finished: the other side is told, and the rest of the
                # other direction still flows.
                del open_ends[source]
                try:
                    sink.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
