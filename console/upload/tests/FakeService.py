#!/usr/bin/env python3
"""A stand-in for the online results service on 127.0.0.1, for the console's tests.

Usage: FakeService.py --folder DIR --key HEX --alphabet CHARS

Listens on two ports the system chooses, plain HTTP and HTTPS (its certificate signed by a test
authority made in DIR with the openssl program, DIR/authority.pem), and prints "PORTS <http>
<https>" once both listen. Every request it answers is appended to DIR/requests.log as one JSON
line (method, path, query, content type, user agent, form fields, and for a package upload the
decoder's status and table tree: DecodePackage.py, the console's code is not used). Replies are
the service's "[Section]" and "key=value" lines. It ends when standard input closes.

Live upload: "liveresult/getuploadurl.jsp" names this server's HTTP port; "liveresult/livelogin.jsp"
gives an upload id for an account of ACCOUNTS (user "noorg" is refused as no organisation, others
as a bad password); "servlet/liveupload" takes a gzip page and logs its text, "uploadid", and
what a strict XML reader reads of it ("strict": "ok" or the error, its "labels" by type and its
table "cells"). The file DIR/live.txt, read at every request, changes the replies: lines
"enabled=<text>", "url=<text>" and "status=<HTTP status of the page posts>".

Championships: "servlet/championshipUpload" logs the posted form and names the posted id and the
championship's page path in its "[general]" reply. The file DIR/championship.txt, read at every
such post, changes the replies: "other=<id>" names another championship when that id is posted,
"url=<text>" replaces the page path.
"""

import argparse
import gzip
import http.server
import json
import os
import re
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import DecodePackage  # noqa: E402

ARGS = None
LOCK = threading.Lock()
ACCOUNTS = {"club": "s3cret pass/~"}


def make_authority(folder):
    def run(*command):
        subprocess.run(["openssl"] + list(command), check=True, capture_output=True)
    ca_key = os.path.join(folder, "authority.key")
    ca = os.path.join(folder, "authority.pem")
    key = os.path.join(folder, "server.key")
    request = os.path.join(folder, "server.csr")
    cert = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
        "-days", "2", "-subj", "/CN=Tarvex test authority")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
        "-days", "2", "-extfile", ext)
    return cert, key


def decode_package(text):
    class Arguments:
        raw = False
        key = ARGS.key
        alphabet = ARGS.alphabet
    status, tree = DecodePackage.decode(text.encode("latin-1") + b"\0", Arguments())
    return status, tree.decode("latin-1") if isinstance(tree, bytes) else tree


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, entry):
        with LOCK, open(os.path.join(ARGS.folder, "requests.log"), "a") as log:
            log.write(json.dumps(entry) + "\n")

    def reply(self, status, body, headers=None, chunks=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if chunks is not None:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for chunk in chunks:
                self.wfile.write(b"%X\r\n%s\r\n" % (len(chunk), chunk))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            return
        data = body.encode("latin-1")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.handle_request("")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.handle_request(self.rfile.read(length).decode("latin-1"))

    def handle_request(self, body):
        path, _, query = self.path.partition("?")
        form_text = body if self.command == "POST" else query
        fields = urllib.parse.parse_qs(form_text, keep_blank_values=True, encoding="latin-1")
        fields = {name: values[0] for name, values in fields.items()}
        entry = {
            "method": self.command, "path": path, "query": query, "body": body,
            "contentType": self.headers.get("Content-Type", ""),
            "userAgent": self.headers.get("User-Agent", ""),
            "fields": fields, "tls": isinstance(self.connection, ssl.SSLSocket),
        }
        port = self.server.server_address[1]
        entry["time"] = time.time()
        live = read_live_settings()
        if path == "/liveresult/getuploadurl.jsp":
            self.record(entry)
            url = live.get("url", "http://127.0.0.1:%d/" % ARGS.http_port())
            return self.reply(200, "[info]\r\nenabled=%s\r\nurl=%s\r\n" % (live.get("enabled", "true"), url))
        if path == "/liveresult/livelogin.jsp":
            name, password = fields.get("username"), fields.get("password")
            self.record(entry)
            if name in ACCOUNTS and ACCOUNTS[name] == password:
                with LOCK:
                    LOGINS[0] += 1
                    number = LOGINS[0]
                return self.reply(200, "[info]\r\nuploadid=U%d-%s\r\n" % (number, fields.get("runid", "")))
            failure = "NOTANORGANIZATION" if name == "noorg" else "BADPASSWORD"
            return self.reply(200, "[General]\r\nFailure=%s\r\n" % failure)
        if path == "/servlet/liveupload":
            raw = body.encode("latin-1")
            try:
                text = gzip.decompress(raw).decode("latin-1")
            except (OSError, EOFError):
                text = None
            entry["page"] = text
            entry["compressedLength"] = len(raw)
            # As a strict XML reader reads the page, in the encoding it declares.
            try:
                root = ElementTree.fromstring(gzip.decompress(raw))
                entry["strict"] = "ok"
                entry["labels"] = {label.get("type"): label.text or "" for label in root.iter("rds_label")}
                entry["cells"] = [cell.text or "" for cell in root.iter("rds_rd")]
            except (OSError, EOFError, ElementTree.ParseError) as error:
                entry["strict"] = str(error)
            found = re.search(r'<rds[^>]*\suploadid="([^"]*)"', text or "")
            entry["uploadid"] = found.group(1) if found else None
            entry["body"] = ""
            self.record(entry)
            status = int(live.get("status", "200"))
            return self.reply(status, "OK\n" if status < 300 else "failed\n")
        if path == "/upload/login.jsp":
            name, password = fields.get("loginName"), fields.get("loginPass")
            if name == "webpage":
                self.record(entry)
                return self.reply(200, "<html><body>[General]\nLoggedIn=1\n</body></html>\n")
            accepted = name in ACCOUNTS and ACCOUNTS[name] == password
            text = "[General]\r\nLoggedIn=%d\r\n" % (1 if accepted else 0)
            if not accepted:
                text += "Failure=NOTANORGANIZATION\r\n"
            self.record(entry)
            return self.reply(200, text)
        if path == "/servlet/championshipUpload":
            self.record(entry)
            settings = read_settings("championship.txt")
            posted = fields.get("id", "")
            named = "other-than-" + posted if settings.get("other") == posted else posted
            url = settings.get("url", "/championships/%s.html" % urllib.parse.quote(posted))
            return self.reply(200, "[general]\r\nchampionship=%s\r\nurl=%s\r\n" % (named, url))
        if path == "/servlet/upload":
            status, tree = decode_package(fields.get("uploadData", ""))
            entry["decoded"] = status
            entry["tree"] = tree
            self.record(entry)
            upload_id = urllib.parse.parse_qs(query).get("UploadID", [""])[0]
            with LOCK:
                UPLOADS[upload_id] = status
            return self.reply(200, "[Upload]\nReceived=%d\n" % status)
        if path == "/upload/uploadProgress2.jsp":
            # Finished with the event's address once the package of that id has arrived; with a
            # file "hold" in the folder it never finishes, unless cancelled.
            self.record(entry)
            cancelled = "Cancel" in fields
            with LOCK:
                received = fields.get("UploadID", "") in UPLOADS
            if cancelled:
                return self.reply(200, "[Upload]\nProgress=0\nFinished=1\nStatus=Cancelled\n")
            if received and not os.path.exists(os.path.join(ARGS.folder, "hold")):
                return self.reply(200, "[Upload]\nProgress=100\nRefresh=200\nFinished=1\nStatus=Done\n"
                                       "EventURL=http://127.0.0.1:%d/event/7\n" % port)
            return self.reply(200, "[Upload]\nProgress=%d\nRefresh=200\nFinished=0\nStatus=Reading the results\n"
                                   % (40 if received else 10))
        if path == "/softwareupdate/tarvexSignin.jsp":
            # The decoder support site: signed in when the form names decoders.
            decoders = sorted(name for name in fields if name.startswith("Decoder"))
            self.record(entry)
            if fields.get("task") == "DecoderUpdate" and decoders:
                scheme = "https" if entry["tls"] else "http"
                return self.reply(200, "[General]\nLoggedIn=1\nJumpURL=%s://127.0.0.1:%d/softwareupdate/list?count=%d\n"
                                  % (scheme, port, len(decoders)))
            return self.reply(200, "[General]\nLoggedIn=0\n")
        if path == "/chunked":
            self.record(entry)
            return self.reply(200, None, chunks=[b"[Echo]\n", b"Part=", b"one\n", b"Last=two\n"])
        if path.startswith("/redirect/"):
            # /redirect/<status>/<target path>, the target on this port unless it names one.
            _, _, status, target = path.split("/", 3)
            if not target.startswith("http"):
                scheme = "https" if entry["tls"] else "http"
                target = "%s://127.0.0.1:%d/%s" % (scheme, port, target)
            self.record(entry)
            return self.reply(int(status), "moved", {"Location": target})
        if path == "/missing":
            self.record(entry)
            return self.reply(404, "[General]\nLoggedIn=1\n")
        if path == "/big":
            self.record(entry)
            return self.reply(200, "x" * 100000 + "\n")
        if path == "/slow":
            # Held until the test has let go of its transfer: the test's next request frees it.
            self.record(entry)
            RELEASE.wait(30)
            RELEASE.clear()
            return self.reply(200, "[General]\nLoggedIn=1\n")
        if path == "/release":
            RELEASE.set()
        self.record(entry)
        text = "[Echo]\nMethod=%s\nContentType=%s\nUserAgent=%s\nBody=%s\nQuery=%s\n" % (
            self.command, entry["contentType"], entry["userAgent"], body, query)
        return self.reply(200, text)


RELEASE = threading.Event()
LOGINS = [0]


def read_live_settings():
    return read_settings("live.txt")


def read_settings(name):
    settings = {}
    try:
        with open(os.path.join(ARGS.folder, name)) as f:
            for line in f:
                name, _, value = line.strip().partition("=")
                if name:
                    settings[name] = value
    except OSError:
        pass
    return settings
UPLOADS = {}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--alphabet", required=True)
    ARGS = parser.parse_args()
    cert, key = make_authority(ARGS.folder)
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    ARGS.http_port = lambda: plain.server_address[1]
    for server in (plain, secure):
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORTS %d %d" % (plain.server_address[1], secure.server_address[1]), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
