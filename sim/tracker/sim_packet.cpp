/*
 * Builds and takes apart the packets of the simulated line: a 16-bit payload length, a type byte,
 * the payload and a CRC-32 over all that precedes it, numbers in little-endian order. sim_packet
 * does the building; SimFramer collects incoming bytes and hands out packets whose CRC matches.
 */
#include "sim_packet.h"

#include <array>

quint32 sim_crc32(const QByteArray &data)
{
    if (data.isEmpty())
        return 0;
    // The lambda fills the table once, on the first call with data; later calls share it.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = ~0u;
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void sim_put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void sim_put32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// An offset that does not leave room for the whole number reads as 0, so callers can parse short
// packets before checking their length.
quint16 sim_get16(const QByteArray &b, int at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 sim_get32(const QByteArray &b, int at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    return quint32(sim_get16(b, at)) | quint32(sim_get16(b, at + 2)) << 16;
}

QByteArray sim_packet(quint8 type, const QByteArray &payload)
{
    QByteArray p;
    sim_put16(p, quint16(payload.size()));
    p.append(char(type));
    p.append(payload);
    sim_put32(p, sim_crc32(p));
    return p;
}

QList<QByteArray> SimFramer::feed(const QByteArray &bytes, int *dropped)
{
    buffer_.append(bytes);
    QList<QByteArray> packets;
    while (buffer_.size() >= 3) {
        // 7 is the length, type and CRC around the payload: a 1-byte payload makes 8 bytes. An
        // incomplete packet waits in buffer_ for the next call.
        const int total = sim_get16(buffer_, 0) + 7;
        if (buffer_.size() < total)
            break;
        const QByteArray packet = buffer_.left(total);
        buffer_.remove(0, total);
        if (sim_crc32(packet.left(total - 4)) == sim_get32(packet, total - 4))
            packets << packet;
        else if (dropped)
            ++*dropped;
    }
    return packets;
}
