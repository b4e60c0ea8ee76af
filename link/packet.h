// The device packet: 16-bit little-endian payload length L, a type byte, the
// payload and the CRC-32 of everything before it (L + 7 bytes in all). The same
// on the serial port and through the relay server. Pure functions, no I/O.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

enum EPacket_type : quint8 {
    MSG_REQUEST = 1,
    MSG_RESPONSE = 2,
    MSG_FILE_CHUNK = 3,
    MSG_FILE_CHUNK_ACK = 4,
    MSG_PIN = 5,
    MSG_GET_FILE = 8,
    MSG_GET_FILE_REPLY = 9,
    MSG_PING = 10,
    MSG_PING_REPLY = 11,
    MSG_DEV_LIST_REQUEST = 12,
    MSG_DEV_LIST = 13,
    MSG_CONNECT_TO_DEV = 14,
    MSG_CONNECT_TO_DEV_RES = 15,
    MSG_CLOSE = 16,
};

constexpr int kPacketHeaderSize = 3;
constexpr int kPacketCrcSize = 4;
constexpr int kPacketOverhead = kPacketHeaderSize + kPacketCrcSize;
constexpr int kMaxPayloadSize = 65535;

// CRC-32 of ISO-HDLC / zlib, table-driven. Zero bytes give 0.
quint32 crc32(const uint8_t *data, size_t size);
quint32 crc32(const QByteArray &data);

// Header, payload and CRC in one array; the payload must not exceed 65535 bytes.
QByteArray build_packet(quint8 type, const QByteArray &payload);

// What the front of a byte stream holds.
enum class FrameStatus : quint8 {
    Short,     // fewer than 3 bytes: not even a header
    Partial,   // a header, but fewer than L + 7 bytes
    BadCrc,    // a whole packet whose CRC does not match
    Complete,  // a whole packet with the right CRC
};

struct FrameCheck {
    FrameStatus status = FrameStatus::Short;
    int total = 0;  // L + 7 once the header is there, else 0
};

// Examines only the first packet in the array; later bytes are left alone.
FrameCheck check_frame(const QByteArray &bytes);

// Length the header announces (L + 7), or 0 while fewer than 3 bytes are there.
int announced_packet_size(const QByteArray &bytes);

// Type byte, or 0 for fewer than 3 bytes.
quint8 packet_type(const QByteArray &packet);
// The payload of a whole packet (bytes 3 .. 3 + L - 1, cut to what is there).
QByteArray packet_payload(const QByteArray &packet);

// Takes whole packets off the front of a receive buffer. A packet with a wrong
// CRC is dropped (its L + 7 bytes) so that the stream never stays blocked behind
// it; a partial packet stays for the next arrival.
class PacketSplitter
{
public:
    enum class Result : quint8 { NeedMore, Packet, Dropped };

    void append(const QByteArray &bytes) { buffer_.append(bytes); }
    // Packet: *packet holds one whole packet. Dropped: *packet holds the bad bytes.
    Result next(QByteArray *packet);
    void clear() { buffer_.clear(); }
    const QByteArray &pending() const { return buffer_; }

private:
    QByteArray buffer_;
};
