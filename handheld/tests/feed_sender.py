#!/usr/bin/env python3
"""A feed sender for the viewer's tests: publishes two feed sites, again and again, the way a feed
plug-in does, its packets written by the feed's second codec (feed/tests/feed_codec.py).

    feed_sender.py tcp STOPFILE BUILD
        listens on a free loopback port, prints it, and sends to each client in turn
    feed_sender.py multicast STOPFILE BUILD GROUP PORT
        sends the datagrams to the group by the loopback interface, looped back to this computer

Both end when the file STOPFILE exists (or after two minutes). Site 1 "Alpha" (build BUILD): a
start page including a header page, 20 results rows at 8 per page, a style sheet. Site 2 "Bravo":
a start page and a page with two paged tables.
"""

import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.environ.get("FEED_TEST_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "feed", "tests")))
import feed_codec  # noqa: E402


def pairs(entries):
    out = struct.pack("<I", len(entries))
    for name, value in entries:
        for text in (name, value):
            data = text.encode("latin-1")
            out += struct.pack("<I", len(data)) + data
    return out


def info(build, name, pagecount, racetime):
    return (struct.pack("<I", build) + pairs([("flag", "green"), ("racetime", racetime)]) +
            pairs([("name", name), ("pagecount", str(pagecount))]))


def table(kind, rows, prefix):
    text = ('<rds_table type="%s"><table class="results"><tr><th><rds_rh type="pos">Pos</rds_rh></th>'
            '<th><rds_rh type="name">Name</rds_rh></th><th><rds_rh type="laps">Laps</rds_rh></th></tr>' % kind)
    for row in range(1, rows + 1):
        text += ('<rds_rr><tr><td><rds_rd>%d</rds_rd></td><td><rds_rd>%s %d</rds_rd></td>'
                 '<td><rds_rd>%d</rds_rd></td></tr></rds_rr>' % (row, prefix, row, 30 - row))
    return text + "</table></rds_table>"


def document(body):
    return ('<?xml version="1.0" encoding="utf-8"?>\r\n<rds version="1"><html><head>'
            '<link rel="stylesheet" href="{{rds}}css/main.css"/></head><body>%s</body></html></rds>'
            % body).encode("latin-1") + b"\0"


def sites(build, racetime, round_number):
    alpha = [
        (1, "", "index.rds", 1, document(
            '<h1><rds_label type="eventname">Alpha Spring Cup</rds_label></h1>'
            '<rds_include pageid="4"/>'
            '<p><a href="{{rds}}results/current.html">Results</a></p>')),
        (2, "results/", "current.rds", 1, document(
            '<h2>Results <rds_label type="runname">Final</rds_label></h2>'
            '<p>Race time <rds_info type="racetime"/></p><div id="rds_paging">8</div>' +
            table("results", 20, "Driver"))),
        (3, "css/", "main.css", 0, b"body { font-family: sans-serif; } th { text-align: left; }"),
        (4, "results/", "header.rds", 1, document(
            '<p>Run: <rds_label type="runname">Final</rds_label>, flag <rds_info type="flag"/></p>')),
    ]
    bravo = [
        (1, "", "index.rds", 1, document(
            '<h1>Bravo Kart Night</h1><p><a href="{{rds}}results/current.html">Heats</a></p>')),
        (2, "results/", "current.rds", 1, document(
            '<h2>Heat results</h2><div id="rds_paging">4</div>' + table("heat1", 6, "Kart") +
            "<h3>Heat 2</h3>" + table("heat2", 10, "Kart"))),
    ]
    out = []
    for site, name, pages in ((1, "Alpha", alpha), (2, "Bravo", bravo)):
        out.append(dict(site=site, page=0, level=0, sequence=round_number % 64, version=1, size=128, folder=b"",
                        name=b"serverinfo.bin", feed_document=0,
                        data=info(build, name, len(pages), racetime)))
        for number, folder, file_name, tagged, data in pages:
            out.append(dict(site=site, page=number, level=1, sequence=1, version=1, size=128,
                            folder=folder.encode(), name=file_name.encode(), feed_document=tagged, data=data))
    return out


def rounds(build):
    """The bytes of one round of both sites; the race time moves on every round."""
    second = 0
    while True:
        second += 1
        racetime = "00:%02d:%02d" % (second // 60 % 60, second % 60)
        yield b"".join(feed_codec.encode(page) for page in sites(build, racetime, second))


def main(argv):
    mode, stop, build = argv[1], argv[2], int(argv[3])
    deadline = time.time() + 120
    if mode == "tcp":
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.bind(("127.0.0.1", 0))
        server.listen(4)
        server.settimeout(0.2)
        print(server.getsockname()[1], flush=True)
        while not os.path.exists(stop) and time.time() < deadline:
            try:
                client, _ = server.accept()
            except socket.timeout:
                continue
            try:
                for stream in rounds(build):
                    if os.path.exists(stop) or time.time() > deadline:
                        break
                    client.sendall(stream)
                    time.sleep(0.2)
            except OSError:
                pass
            client.close()
        return 0
    group, port = argv[4], int(argv[5])
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
    print("sending", flush=True)
    for stream in rounds(build):
        if os.path.exists(stop) or time.time() > deadline:
            break
        # Datagrams of four packets, as the feed's multicast output sends them.
        for at in range(0, len(stream), 512):
            sender.sendto(stream[at:at + 512], (group, port))
            time.sleep(0.001)
        time.sleep(0.2)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
