#!/usr/bin/env python3
"""A relay client written from the relay protocol alone: lists the devices of a
relay server, connects to one, logs in with the PIN and reads a few values.

Usage: relay_client.py HOST PORT [PIN]
       relay_client.py --spawn PEXO_SIM [PIN]   (starts pexo-sim on a free port)
Exit status 0 when list, connect and every exchange worked.
"""
import socket
import struct
import subprocess
import sys
import zlib

MSG_REQUEST, MSG_RESPONSE, MSG_PIN = 1, 2, 5
MSG_PING, MSG_PING_REPLY = 10, 11
MSG_DEV_LIST_REQUEST, MSG_DEV_LIST = 12, 13
MSG_CONNECT_TO_DEV, MSG_CONNECT_TO_DEV_RES, MSG_CLOSE = 14, 15, 16
CMD_READ = 3


def packet(kind, payload=b""):
    head = struct.pack("<HB", len(payload), kind) + payload
    return head + struct.pack("<I", zlib.crc32(head) if head else 0)


class Relay:
    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=5)
        self.buf = b""

    def send(self, data):
        self.sock.sendall(data)

    def next_packet(self):
        """The next whole packet with a good CRC; pings are answered on the way."""
        while True:
            if len(self.buf) >= 3:
                (length,) = struct.unpack_from("<H", self.buf)
                total = length + 7
                if len(self.buf) >= total:
                    p, self.buf = self.buf[:total], self.buf[total:]
                    (crc,) = struct.unpack_from("<I", p, total - 4)
                    if zlib.crc32(p[:-4]) != crc:
                        print("  dropped a packet with a bad CRC")
                        continue
                    if p[2] == MSG_PING:
                        print("  PING answered")
                        self.send(packet(MSG_PING_REPLY, b"\0" * 16 + b"\xfe" + b"\0" * 4))
                        continue
                    return p
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("server closed the connection")
            self.buf += chunk


def text(field):
    return field.split(b"\0", 1)[0].decode("latin-1")


def run(host, port, pin):
    relay = Relay(host, port)
    relay.send(packet(MSG_DEV_LIST_REQUEST))
    p = relay.next_packet()
    assert p[2] == MSG_DEV_LIST, "expected a device list, got type %d" % p[2]
    (count,) = struct.unpack_from("<H", p, 3)
    records = [p[5 + 57 * i: 5 + 57 * (i + 1)] for i in range(count) if 5 + 57 * (i + 1) <= len(p) - 4]
    print("devices: %d" % len(records))
    for r in records:
        print("  %s: %s (tag %d)" % (text(r[:16]), text(r[16:56]), r[56]))
    assert records, "the server lists no device"

    relay.send(packet(MSG_CONNECT_TO_DEV, records[0]))
    p = relay.next_packet()
    assert p[2] == MSG_CONNECT_TO_DEV_RES, "expected a connect result, got type %d" % p[2]
    print("connect result: %d" % p[3])
    assert p[3] == 0

    relay.send(packet(MSG_PIN, pin.encode()))
    p = relay.next_packet()
    print("PIN %s" % ("accepted" if p[3] else "rejected"))
    assert p[3] != 0

    for txid, (pid, label) in enumerate([(1, "device type"), (5, "IMEI"), (101, "latitude"),
                                         (103, "speed")]):
        args = struct.pack("<HH", pid, 0)
        relay.send(packet(MSG_REQUEST, struct.pack("<IBB", txid, CMD_READ, len(args)) + args))
        p = relay.next_packet()
        assert p[2] == MSG_RESPONSE and struct.unpack_from("<I", p, 3)[0] == txid and p[7] == 1
        size = p[11]
        value = p[12:12 + size]
        if pid == 5:
            shown = text(value)
        elif pid in (101, 103):
            shown = "%.5f" % struct.unpack("<f", value)[0]
        else:
            shown = str(value[0])
        print("%s: %s" % (label, shown))

    relay.send(packet(MSG_CLOSE))
    relay.sock.close()
    print("closed")


def main(argv):
    if len(argv) >= 2 and argv[1] == "--spawn":
        sim = subprocess.Popen([argv[2], "--relay", "127.0.0.1:0", "--type", "36", "--type", "45"],
                               stdout=subprocess.PIPE, text=True)
        try:
            first = sim.stdout.readline()
            print(first.strip())
            port = int(first.rsplit(":", 1)[1])
            run("127.0.0.1", port, argv[3] if len(argv) > 3 else "1234")
        finally:
            sim.terminate()
            sim.wait(timeout=10)
        return 0
    if len(argv) < 3:
        print(__doc__)
        return 2
    run(argv[1], int(argv[2]), argv[3] if len(argv) > 3 else "1234")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
