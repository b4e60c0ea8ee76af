/*
 * Builds and checks device packets, using one CRC table computed at compile time. Outgoing bytes
 * are put together by build_packet. Incoming ones go through check_frame, which
 * PacketSplitter::next applies to the front of its buffer to decide whether to wait, hand over or
 * drop. The length field has to be read before the CRC can be checked, since it tells where the
 * CRC lies.
 */
#include "packet.h"

#include <array>

namespace {

constexpr std::array<quint32, 256> make_crc_table()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        // One step per bit of the index, low bit first, to match the right shift in crc32.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = make_crc_table();

quint16 get16(const QByteArray &b, int at)
{
    // Without the quint8 casts a byte from 0x80 up could sign-extend and spoil the high bits.
    // Bytes 2C 01 give 300.
    return quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8);
}

quint32 get32(const QByteArray &b, int at)
{
    return quint32(quint8(b.at(at))) | quint32(quint8(b.at(at + 1))) << 8
           | quint32(quint8(b.at(at + 2))) << 16 | quint32(quint8(b.at(at + 3))) << 24;
}

} // namespace

quint32 crc32(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    quint32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

quint32 crc32(const QByteArray &data)
{
    return crc32(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
}

QByteArray build_packet(quint8 type, const QByteArray &payload)
{
    // The length field has 16 bits. Release builds compile this check out, so the limit is the
    // caller's to keep.
    Q_ASSERT(payload.size() <= kMaxPayloadSize);
    const int length = payload.size();
    QByteArray packet;
    packet.reserve(length + kPacketOverhead);
    packet.append(char(length & 0xFF));
    packet.append(char((length >> 8) & 0xFF));
    packet.append(char(type));
    packet.append(payload);
    const quint32 crc = crc32(packet);
    for (int i = 0; i < 4; ++i)
        packet.append(char((crc >> (8 * i)) & 0xFF));
    return packet;
}

int announced_packet_size(const QByteArray &bytes)
{
    if (bytes.size() < kPacketHeaderSize)
        return 0;
    return int(get16(bytes, 0)) + kPacketOverhead;
}

FrameCheck check_frame(const QByteArray &bytes)
{
    FrameCheck check;
    if (bytes.size() < kPacketHeaderSize)
        return check;
    check.total = announced_packet_size(bytes);
    if (bytes.size() < check.total) {
        check.status = FrameStatus::Partial;
        return check;
    }
    // With L = 5 the total is 12: the CRC covers bytes 0 to 7 and sits in 8 to 11.
    const int covered = check.total - kPacketCrcSize;
    const quint32 sent = get32(bytes, covered);
    const quint32 computed =
        crc32(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(covered));
    check.status = sent == computed ? FrameStatus::Complete : FrameStatus::BadCrc;
    return check;
}

quint8 packet_type(const QByteArray &packet)
{
    return packet.size() < kPacketHeaderSize ? 0 : quint8(packet.at(2));
}

QByteArray packet_payload(const QByteArray &packet)
{
    if (packet.size() < kPacketHeaderSize)
        return QByteArray();
    return packet.mid(kPacketHeaderSize, get16(packet, 0));
}

PacketSplitter::Result PacketSplitter::next(QByteArray *packet)
{
    const FrameCheck check = check_frame(buffer_);
    switch (check.status) {
    case FrameStatus::Short:
    case FrameStatus::Partial:
        return Result::NeedMore;
    case FrameStatus::BadCrc:
    case FrameStatus::Complete:
        break;
    }
    if (packet)
        *packet = buffer_.left(check.total);
    // At least 7 bytes go each time, so calling until NeedMore comes to an end.
    buffer_.remove(0, check.total);
    return check.status == FrameStatus::Complete ? Result::Packet : Result::Dropped;
}
