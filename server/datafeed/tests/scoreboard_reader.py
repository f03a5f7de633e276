#!/usr/bin/env python3
"""A scoreboard client for the datafeed tests: connects to the scoreboard TCP server on 127.0.0.1
and reports what it reads, one line of its own per event, on standard output.

    scoreboard_reader.py PORT MODE

MODE
  lines  prints "rec <record>" for every record (CR LF taken off)
  count  reads without printing records; at the end prints the summary
  stall  takes a small receive buffer and reads nothing until a line "read" (or the end) comes on
         standard input; then reads what is left and prints the summary
  gone   closes the connection at once, prints "closed" and waits for the end of standard input

Every mode prints "connected" once connected, and ends when its standard input ends. The summary is
"summary <records> <first> <last> <ordered>", where records are "$N,<sequence>,..." lines and
ordered is 1 when every sequence number is the one before plus one. The last line is
"end eof" or "end reset".
"""
import os
import socket
import sys
import threading


def summary(sequences):
    ordered = all(b == a + 1 for a, b in zip(sequences, sequences[1:]))
    first = sequences[0] if sequences else -1
    last = sequences[-1] if sequences else -1
    print(f"summary {len(sequences)} {first} {last} {1 if ordered else 0}", flush=True)


def end_with_input():
    """Ends the program once standard input ends: the test is done with it."""
    def watch():
        sys.stdin.read()
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()


def main():
    port = int(sys.argv[1])
    mode = sys.argv[2]
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if mode == "stall":
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.connect(("127.0.0.1", port))
    print("connected", flush=True)

    if mode == "gone":
        sock.close()
        print("closed", flush=True)
        sys.stdin.read()
        return
    if mode == "stall":
        sys.stdin.readline()
    end_with_input()

    pending = b""
    sequences = []
    ending = "eof"
    while True:
        try:
            block = sock.recv(65536)
        except ConnectionResetError:
            ending = "reset"
            break
        if not block:
            break
        pending += block
        *records, pending = pending.split(b"\r\n")
        for record in records:
            text = record.decode("latin-1")
            if mode == "lines":
                print("rec " + text, flush=True)
            fields = text.split(",")
            if len(fields) > 1 and fields[0] == "$N":
                sequences.append(int(fields[1]))
    if mode != "lines":
        summary(sequences)
    print("end " + ending, flush=True)


if __name__ == "__main__":
    main()
