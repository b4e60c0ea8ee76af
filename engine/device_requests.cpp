/*
 * Encodes requests as little-endian payloads that build_packet() frames by message type, and
 * decodes reply fields at byte offsets. Reads and writes build an argument list and pass it
 * through request_packet(), while PIN and file packets lay out payloads of their own. In the other
 * direction, reply_body() cuts a raw reply to its header and payload, and the field readers work
 * on the result; if that is empty, each gives its fallback. No state is kept between calls.
 */
#include "device_requests.h"

#include "packet.h"

namespace {

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
}

QByteArray name_field(const QByteArray &name)
{
    // Cut or zero-padded to a fixed width, so the fields after it keep their offsets; a name of
    // full width has no terminator.
    return name.left(kFileNameSize).leftJustified(kFileNameSize, '\0');
}

} // namespace

QByteArray request_packet(quint32 transaction, quint8 command, const QByteArray &args)
{
    QByteArray payload;
    put32(payload, transaction);
    payload.append(char(command));
    // The length travels in one byte, so args must not exceed 255 bytes.
    payload.append(char(quint8(args.size())));
    payload.append(args);
    return build_packet(MSG_REQUEST, payload);
}

QByteArray read_request(quint32 transaction, quint16 id, quint16 sub)
{
    QByteArray args;
    put16(args, id);
    put16(args, sub);
    return request_packet(transaction, CMD_READ, args);
}

QByteArray write_request(quint32 transaction, quint16 id, quint16 sub, const QByteArray &value)
{
    QByteArray args;
    put16(args, id);
    put16(args, sub);
    args.append(char(quint8(value.size())));
    args.append(value);
    return request_packet(transaction, CMD_WRITE, args);
}

QByteArray pin_packet(const QString &pin)
{
    return build_packet(MSG_PIN, pin.toUtf8());
}

QByteArray file_chunk_packet(const QByteArray &name, const QByteArray &chunk, quint16 number, quint16 count)
{
    QByteArray payload = name_field(name);
    put16(payload, quint16(chunk.size()));
    put16(payload, number);
    put16(payload, count);
    payload.append(chunk);
    return build_packet(MSG_FILE_CHUNK, payload);
}

QByteArray get_file_packet(const QByteArray &name, quint32 position, quint16 size)
{
    QByteArray payload = name_field(name);
    put32(payload, position);
    put16(payload, size);
    return build_packet(MSG_GET_FILE, payload);
}

bool upload_fits(qint64 size)
{
    return size >= 0 && size <= kMaxUploadSize;
}

quint16 upload_chunk_count(qint64 size)
{
    Q_ASSERT(upload_fits(size));
    // 484 bytes give 1 and 485 give 2; kMaxUploadSize gives 65534 + 1 = 65535, the most 16 bits
    // hold.
    return quint16(size / kUploadChunkSize + 1);
}

QByteArray reply_body(const QByteArray &reply)
{
    if (reply.size() < kPacketHeaderSize)
        return QByteArray();
    // The payload length is at offset 0. The CRC must be present, but its value is not checked
    // here.
    const int body = kPacketHeaderSize + reply_u16(reply, 0);
    if (reply.size() < body + kPacketCrcSize)
        return QByteArray();
    return reply.left(body);
}

bool reply_length_agrees(const QByteArray &reply)
{
    return reply.size() >= kPacketHeaderSize && reply.size() == announced_packet_size(reply);
}

quint8 reply_type(const QByteArray &reply)
{
    return reply.size() >= 3 ? quint8(reply.at(2)) : 0;
}

quint32 reply_u32(const QByteArray &reply, int offset, quint32 fallback)
{
    if (offset < 0 || reply.size() < offset + 4)
        return fallback;
    quint32 v = 0;
    // Starts at the highest offset, as the lowest byte comes first: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(reply.at(offset + i));
    return v;
}

quint16 reply_u16(const QByteArray &reply, int offset, quint16 fallback)
{
    if (offset < 0 || reply.size() < offset + 2)
        return fallback;
    return quint16(quint8(reply.at(offset)) | quint8(reply.at(offset + 1)) << 8);
}

int reply_u8(const QByteArray &reply, int offset)
{
    if (offset < 0 || reply.size() < offset + 1)
        return -1;
    // The cast keeps bytes from 0x80 up positive, so -1 can only mean a missing field.
    return quint8(reply.at(offset));
}
