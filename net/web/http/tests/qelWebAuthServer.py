#!/usr/bin/env python3
"""Basic and Digest (RFC 2617) test server for the HTTP client's authentication tests.

Listens on 127.0.0.1, port 0, and prints "PORT <n>" first. Each request says in its query how it is
to be served, so that one server serves a whole test run:
    id=<case>            names the case in the report lines
    protocol=1.0|1.1     the answer's version; 1.0 closes the connection after it
    challenge=<value>    a challenge header value (repeatable, in order)
    user=, password=     the credentials the server accepts
    proxy=1              act as a proxy: 407, Proxy-Authenticate, Proxy-Authorization, a whole URL
    always_ok=1          answer 200 whatever the request carries
A request with a valid Authorization (Proxy-Authorization) header gets 200 "ok", any other 401
(407) with the challenges and a body. Every request is reported before it is answered:
    REQUEST <case> <method> <origin|absolute> <scheme or -> <ok|bad|none|leak>
and a connection that ends in the middle of a request head gives
    PARTIAL <hex of the bytes received>
--self-test checks the handler with urllib.request (Basic, and Digest with MD5 and qop auth).
"""

import argparse
import base64
import hashlib
import http.server
import re
import select
import socket
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

PARAMETER = re.compile(r'([A-Za-z-]+)\s*=\s*(?:"([^"]*)"|([^\s,]*))')
NONCE = "dcd98b7102dd2f0e8b11d0f600bfb0c093"
# Connections are served on threads of their own, and print writes a line and its end separately:
# one line at a time, or two reports run together.
REPORT_LOCK = threading.Lock()


def report(line):
    with REPORT_LOCK:
        print(line, flush=True)


def md5_hex(data):
    return hashlib.md5(data if isinstance(data, bytes) else data.encode("latin-1")).hexdigest()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    rbufsize = 0  # unbuffered, so that a peek sees every byte not yet read

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        # A request head cut off by the client's close is reported, not parsed. Peeked bytes keep
        # the socket readable, so only the peer's hang-up (POLLRDHUP, seen once all its bytes are
        # here) tells a close from a head whose rest is still on its way.
        poller = select.poll()
        poller.register(self.connection, select.POLLIN | select.POLLRDHUP)
        received = b""
        idle_until = time.monotonic() + 5.0
        while b"\r\n\r\n" not in received:
            events = poller.poll(max(0, int((idle_until - time.monotonic()) * 1000)))
            if not events:
                self.close_connection = True
                return
            closed = any(mask & (select.POLLRDHUP | select.POLLHUP | select.POLLERR) for _, mask in events)
            try:
                peeked = self.connection.recv(65536, socket.MSG_PEEK)
            except OSError:
                peeked, closed = b"", True
            if len(peeked) > len(received):
                received = peeked
                idle_until = time.monotonic() + 5.0
                continue
            if closed:
                if received:
                    report("PARTIAL " + received.hex())
                self.close_connection = True
                return
            if time.monotonic() >= idle_until:
                self.close_connection = True
                return
            time.sleep(0.002)
        self.protocol_version = "HTTP/1.1"
        super().handle_one_request()

    def parse_request(self):
        if not super().parse_request():
            return False
        target = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(target.query)
        self.case = {name: values[-1] for name, values in query.items()}
        self.challenges = query.get("challenge", [])
        self.uri_path = target.path + ("?" + target.query if target.query else "")
        if self.case.get("protocol") == "1.0":
            self.protocol_version = "HTTP/1.0"
            self.close_connection = True
        return True

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def check(self, header, body):
        user = self.case.get("user", "")
        password = self.case.get("password", "")
        scheme, _, rest = header.partition(" ")
        scheme = scheme.lower()
        if scheme == "basic":
            expected = base64.b64encode((user + ":" + password).encode("latin-1")).decode()
            return scheme, rest.strip() == expected
        if scheme != "digest":
            return scheme, False
        fields = {m.group(1).lower(): m.group(2) if m.group(2) is not None else m.group(3)
                  for m in PARAMETER.finditer(rest)}
        try:
            algorithm = fields.get("algorithm", "MD5").lower()
            ha1 = md5_hex(fields["username"] + ":" + fields["realm"] + ":" + password)
            if algorithm == "md5-sess":
                ha1 = md5_hex(ha1 + ":" + fields["nonce"] + ":" + fields["cnonce"])
            elif algorithm != "md5":
                return scheme, False
            # The uri names the request's path, also when the target is a whole URL (proxy).
            if fields["uri"] not in (self.path, self.uri_path):
                return scheme, False
            qop = fields.get("qop", "")
            a2 = self.command + ":" + fields["uri"]
            if qop.lower() == "auth-int":
                a2 += ":" + md5_hex(body)
            elif qop and qop.lower() != "auth":
                return scheme, False
            if qop:
                parts = [ha1, fields["nonce"], fields["nc"], fields["cnonce"], qop, md5_hex(a2)]
            else:
                parts = [ha1, fields["nonce"], md5_hex(a2)]
            ok = (fields["username"] == user and fields["nonce"] == NONCE
                  and fields["response"] == md5_hex(":".join(parts)))
            return scheme, ok
        except KeyError:
            return scheme, False

    def answer(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        proxy = self.case.get("proxy") == "1"
        absolute = re.match(r"^https?://", self.path) is not None
        header = self.headers.get("Proxy-Authorization" if proxy else "Authorization")
        if header is None:
            scheme, verdict = "-", "none"
        else:
            scheme, ok = self.check(header, body)
            verdict = "ok" if ok and (absolute or not proxy) else "bad"
        # An origin must never see the proxy's password.
        if not proxy and self.headers.get("Proxy-Authorization") is not None:
            verdict = "leak"
        report("REQUEST %s %s %s %s %s" % (self.case.get("id", "-"), self.command,
                                           "absolute" if absolute else "origin", scheme, verdict))
        if verdict == "ok" or self.case.get("always_ok") == "1":
            self.reply(200, [], b"ok")
        else:
            name = "Proxy-Authenticate" if proxy else "WWW-Authenticate"
            self.reply(407 if proxy else 401, [(name, c) for c in self.challenges],
                       b"<html>authentication required; the client drops this body</html>\n" * 3)

    def reply(self, status, headers, body):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def self_test():
    """Checks the handler with a client that is not under test."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    results = []
    for handler_class, challenge in ((urllib.request.HTTPBasicAuthHandler, 'Basic realm="self"'),
                                     (urllib.request.HTTPDigestAuthHandler,
                                      'Digest realm="self", qop="auth", nonce="%s", algorithm=MD5' % NONCE)):
        query = urllib.parse.urlencode({"challenge": challenge, "user": "Mufasa", "password": "Circle Of Life"})
        url = "http://127.0.0.1:%d/self?%s" % (server.server_address[1], query)
        for password, expected in (("Circle Of Life", 200), ("Circle of Life", 401)):
            passwords = urllib.request.HTTPPasswordMgrWithDefaultRealm()
            passwords.add_password(None, url, "Mufasa", password)
            opener = urllib.request.build_opener(handler_class(passwords))
            try:
                status = opener.open(url, timeout=5).status
            except urllib.error.HTTPError as error:
                status = error.code
            results.append(status == expected)
    server.shutdown()
    print("SELFTEST " + ("ok" if all(results) else "failed %r" % results), flush=True)
    return 0 if all(results) else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--self-test", action="store_true")
    if parser.parse_args().self_test:
        return self_test()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
