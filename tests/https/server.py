#!/usr/bin/python3
"""HTTPS stand-in for installer downloads, for tests and benchmarks on loopback.

Paths (N is a byte count; bodies repeat the bytes 0, 1, ..., 250):
  /corpo/N         status 200, Content-Length N, N bytes
  /sem-tamanho/N   status 200, chunked, N bytes (the client cannot know the size)
  /sem-agente/N    like /corpo/N, but status 400 when the request carries a
                   User-Agent header or the app token anywhere in its headers
  /status/C        status C with a short body
  /cortar/N        Content-Length N, then half the bytes, then the connection closes
  /mudo            the connection closes before any answer

Listens on 127.0.0.1 only: the trusted certificate on --port and, with
--untrusted-port, a certificate from a CA nobody trusts. Prints "pronto" once
every socket listens.
"""

import argparse
import http.server
import ssl
import sys
import threading

PERIOD = 251
BLOCK = bytes(i % PERIOD for i in range(PERIOD * 4096))  # about 1 MiB, whole periods


def pattern(start, size):
    """The body bytes from offset `start`, `size` of them, in blocks."""
    offset = start % PERIOD
    while size > 0:
        piece = BLOCK[offset:offset + min(size, len(BLOCK) - offset)]
        yield piece
        size -= len(piece)
        offset = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    app_token = ""

    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.split("?", 1)[0].strip("/").split("/")
        kind, arg = parts[0], (parts[1] if len(parts) > 1 else "")
        try:
            if kind == "corpo":
                self.send_body(int(arg))
            elif kind == "sem-tamanho":
                self.send_chunked(int(arg))
            elif kind == "sem-agente":
                carried = "".join(f"{k}: {v}\n" for k, v in self.headers.items())
                if "User-Agent" in self.headers or (self.app_token and self.app_token in carried):
                    self.send_short(400, b"agente ou token presente\n")
                else:
                    self.send_body(int(arg))
            elif kind == "status":
                self.send_short(int(arg), b"status de teste\n")
            elif kind == "cortar":
                self.send_cut(int(arg))
            elif kind == "mudo":
                self.close_connection = True
            else:
                self.send_short(404, b"nao existe\n")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def send_short(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_body(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        for piece in pattern(0, size):
            self.wfile.write(piece)

    def send_chunked(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for piece in pattern(0, size):
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")

    def send_cut(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        for piece in pattern(0, size // 2):
            self.wfile.write(piece)
        self.wfile.flush()
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and clients that hang up are part of the tests


def serve(port, cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = Server(("127.0.0.1", port), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return thread


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--untrusted-port", type=int)
    parser.add_argument("--untrusted-cert")
    parser.add_argument("--untrusted-key")
    parser.add_argument("--app-token", default="")
    args = parser.parse_args()
    Handler.app_token = args.app_token
    threads = [serve(args.port, args.cert, args.key)]
    if args.untrusted_port:
        threads.append(serve(args.untrusted_port, args.untrusted_cert, args.untrusted_key))
    print("pronto", flush=True)
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    sys.exit(main())
