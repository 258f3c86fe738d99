#!/usr/bin/env python3
"""A WebDAV server that misbehaves on purpose, for the transport's tests.

Listens on 127.0.0.1 on a free port (and, with --tls DIR, on a second one
over TLS with a certificate it makes in DIR with openssl), prints
"PORT TLSPORT" (TLSPORT 0 without TLS) on one line, and serves until it is
stopped. Each first path segment is one behaviour:

  /.well-known/carddav   a redirect to another host (localhost, same port)
  /authredirect/         asks for a Basic login, then redirects to another host
  /capture/              the other host's side: must never be asked anything
  /big/ /endless/        an answer past any bound, with and without a length
  /deep/ /doctype/ /malformed/   XML nested deep, with entities, broken
  /dotdot/ /elsewhere/ /outside/ listings naming cards outside the book
  /bigcard/              a multiget whose second card has one huge line
  /truncated/ /looping/  a sync cut short (507) twice, and one cut short forever
  /controls/             refuses a PUT in words full of terminal escapes
  /stall/                reads the request and says nothing
  /digest/               wants a Digest login (and records any Basic)
  /_log                  the requests so far, one a line:
                         METHOD PATH HOST AUTH-SCHEME
"""
import hashlib
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time

DIGEST_USER = "ann"
DIGEST_PASSWORD = "digest-secret-pw"
BASIC = "Basic " + __import__("base64").b64encode(b"ann:hostile-secret-pw").decode()
REALM = "quorbel-test"
NONCE = os.urandom(12).hex()
LOG = []
LOG_LOCK = threading.Lock()

CARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nFN:{uid}\r\nEND:VCARD\r\n"


def listing(*hrefs, collection=None):
    parts = ['<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:">']
    if collection:
        parts.append(f"<d:response><d:href>{collection}</d:href><d:propstat><d:prop><d:resourcetype>"
                     "<d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                     "</d:propstat></d:response>")
    for href in hrefs:
        parts.append(f"<d:response><d:href>{href}</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
                     "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")
    parts.append("</d:multistatus>")
    return "".join(parts).encode()


def sync_answer(changed, removed, token, truncated_at=None):
    parts = ['<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:">']
    for href in changed:
        parts.append(f"<d:response><d:href>{href}</d:href><d:propstat><d:prop><d:getetag>\"{href[-5]}\""
                     "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")
    for href in removed:
        parts.append(f"<d:response><d:href>{href}</d:href><d:status>HTTP/1.1 404 Not Found</d:status>"
                     "</d:response>")
    if truncated_at:
        parts.append(f"<d:response><d:href>{truncated_at}</d:href><d:status>HTTP/1.1 507 Insufficient "
                     "Storage</d:status><d:error><d:number-of-matches-within-limits/></d:error></d:response>")
    parts.append(f"<d:sync-token>{token}</d:sync-token></d:multistatus>")
    return "".join(parts).encode()


def digest_fields(header):
    fields = {}
    rest = header[len("Digest "):]
    while rest:
        rest = rest.lstrip(" ,")
        if "=" not in rest:
            break
        key, rest = rest.split("=", 1)
        if rest.startswith('"'):
            value, rest = rest[1:].split('"', 1)
        else:
            value, _, rest = rest.partition(",")
        fields[key.strip()] = value
    return fields


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "Hostile/1"

    def log_message(self, *args):
        pass

    def record(self):
        auth = self.headers.get("Authorization", "-").split(" ")[0]
        with LOG_LOCK:
            LOG.append(f"{self.command} {self.path} {self.headers.get('Host', '-')} {auth}")

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self, status, body=b"", kind="application/xml; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        self.record()
        request = self.body()
        path = self.path
        other = f"http://localhost:{self.server.server_address[1]}/capture/"
        if path == "/_log":
            with LOG_LOCK:
                text = "\n".join(LOG) + "\n"
            return self.answer(200, text.encode(), "text/plain")
        if path.startswith("/.well-known/carddav"):
            return self.answer(301, b"", "text/plain", [("Location", other)])
        if path.startswith("/authredirect/"):
            if self.headers.get("Authorization") != BASIC:
                return self.answer(401, b"", "text/plain", [("WWW-Authenticate", f'Basic realm="{REALM}"')])
            return self.answer(307, b"", "text/plain", [("Location", other + "x.vcf")])
        if path.startswith("/capture/"):
            return self.answer(207, listing())
        if path.startswith("/big/"):
            self.send_response(207)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(2 << 20))
            self.end_headers()
            try:
                self.wfile.write(b"<d:multistatus xmlns:d=\"DAV:\">" + b" " * ((2 << 20) - 32) + b"x")
            except OSError:
                pass
            return
        if path.startswith("/endless/"):
            self.send_response(207)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                self.wfile.write(b"<d:multistatus xmlns:d=\"DAV:\">")
                while True:
                    self.wfile.write(b"<!-- more -->" * 4096)
            except OSError:
                pass
            self.close_connection = True
            return
        if path.startswith("/deep/"):
            return self.answer(207, b"<d:multistatus xmlns:d=\"DAV:\">" + b"<d:x>" * 10000 + b"</d:x>" * 10000 +
                               b"</d:multistatus>")
        if path.startswith("/doctype/"):
            lol = ('<?xml version="1.0"?><!DOCTYPE d:multistatus [<!ENTITY a "aaaaaaaaaa">'
                   + "".join(f'<!ENTITY {chr(98 + i)} "' + f"&{chr(97 + i)};" * 10 + '">' for i in range(9))
                   + ']><d:multistatus xmlns:d="DAV:"><d:response><d:href>/doctype/&j;</d:href>'
                   '</d:response></d:multistatus>')
            return self.answer(207, lol.encode())
        if path.startswith("/malformed/"):
            return self.answer(207, b"<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/malformed/a.vcf")
        if path.startswith("/dotdot/"):
            return self.answer(207, listing("/dotdot/a.vcf", "/dotdot/../secret/x.vcf", collection="/dotdot/"))
        if path.startswith("/elsewhere/"):
            return self.answer(207, listing("/elsewhere/a.vcf", "http://evil.example/elsewhere/y.vcf"))
        if path.startswith("/outside/"):
            return self.answer(207, listing("/outside/a.vcf", "/other/x.vcf"))
        if path.startswith("/bigcard/"):
            huge = "BEGIN:VCARD\r\nNOTE:" + "x" * (300 << 10) + "\r\nEND:VCARD\r\n"
            parts = ['<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">']
            for name, card in (("a.vcf", CARD.format(uid="a")), ("b.vcf", huge), ("c.vcf", CARD.format(uid="c"))):
                parts.append(f"<d:response><d:href>/bigcard/{name}</d:href><d:propstat><d:prop>"
                             f"<d:getetag>\"{name}\"</d:getetag><c:address-data>{card}</c:address-data></d:prop>"
                             "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")
            parts.append("</d:multistatus>")
            return self.answer(207, "".join(parts).encode())
        if path.startswith("/truncated/"):
            if b"<D:sync-token></D:sync-token>" in request:
                return self.answer(207, sync_answer(["/truncated/a.vcf", "/truncated/b.vcf"], [], "t1",
                                                    truncated_at="/truncated/"))
            if b">t1<" in request:
                return self.answer(207, sync_answer(["/truncated/c.vcf"], ["/truncated/a.vcf"], "t2",
                                                    truncated_at="/truncated/"))
            if b">t2<" in request:
                return self.answer(207, sync_answer(["/truncated/d.vcf"], [], "t3"))
            return self.answer(409, b'<d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>')
        if path.startswith("/looping/"):
            return self.answer(207, sync_answer(["/looping/a.vcf"], [], "same", truncated_at="/looping/"))
        if path.startswith("/controls/"):
            return self.answer(400, b"bad \x1b[31mred\x1b[0m card\x07\x1b]0;owned\x07", "text/plain")
        if path.startswith("/stall/"):
            time.sleep(30)
            return
        if path.startswith("/digest/"):
            return self.digest(path)
        return self.answer(404, b"no such thing\n", "text/plain")

    def digest(self, path):
        header = self.headers.get("Authorization", "")
        good = False
        if header.startswith("Digest "):
            f = digest_fields(header)
            ha1 = md5(f"{f.get('username')}:{REALM}:{DIGEST_PASSWORD}")
            ha2 = md5(f"{self.command}:{f.get('uri')}")
            if f.get("qop"):
                expected = md5(f"{ha1}:{f.get('nonce')}:{f.get('nc')}:{f.get('cnonce')}:{f.get('qop')}:{ha2}")
            else:
                expected = md5(f"{ha1}:{f.get('nonce')}:{ha2}")
            good = (f.get("username") == DIGEST_USER and f.get("nonce") == NONCE and f.get("uri") == path and
                    f.get("response") == expected)
        if not good:
            challenge = f'Digest realm="{REALM}", nonce="{NONCE}", qop="auth", algorithm=MD5'
            return self.answer(401, b"", "text/plain", [("WWW-Authenticate", challenge)])
        if self.command == "GET":
            return self.answer(200, CARD.format(uid="a").encode(), "text/vcard", [("ETag", '"d1"')])
        return self.answer(207, listing("/digest/book/a.vcf", collection="/digest/book/"))

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_MKCOL = do_OPTIONS = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up on an endless answer is the point


def tls_server(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    try:
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    except (OSError, subprocess.SubprocessError):
        return None
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def main():
    plain = Server(("127.0.0.1", 0), Handler)
    secure = tls_server(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[1] == "--tls" else None
    for server in (plain, secure):
        if server:
            threading.Thread(target=server.serve_forever, daemon=True).start()
    print(plain.server_address[1], secure.server_address[1] if secure else 0, flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
