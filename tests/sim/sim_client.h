// A small client of the device protocol for tests: builds requests and reads
// replies by their documented offsets, with the link's framing.
#pragma once

#include "packet.h"

#include <QByteArray>
#include <QtGlobal>

namespace sim_client {

// Low byte first: 488 (0x01E8) goes out as E8 01.
inline void put16(QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
inline void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}
inline quint16 get16(const QByteArray &b, int at)
{
    // Past the end it reads as 0 instead of failing, so a cut-off reply looks like a zero field.
    // The quint8 casts stop bytes above 0x7F from being sign-extended into the high half.
    return at + 2 <= b.size() ? quint16(quint8(b[at]) | quint8(b[at + 1]) << 8) : 0;
}
inline quint32 get32(const QByteArray &b, int at)
{
    return quint32(get16(b, at)) | quint32(get16(b, at + 2)) << 16;
}

inline QByteArray name_field(const QByteArray &name)
{
    // Names must be 10 bytes or shorter: a longer one is not cut, and the fields after it would
    // shift.
    return name + QByteArray(10 - name.size(), '\0');
}

inline QByteArray pin(const QByteArray &text) { return build_packet(MSG_PIN, text); }

inline QByteArray request(quint32 txid, quint8 cmd, const QByteArray &args = QByteArray())
{
    QByteArray p;
    put32(p, txid);
    // The argument length travels in one byte, so args can hold 255 bytes at most.
    p.append(char(cmd)).append(char(args.size())).append(args);
    return build_packet(MSG_REQUEST, p);
}

inline QByteArray read(quint32 txid, quint16 id, quint16 sub = 0)
{
    QByteArray a;
    put16(a, id);
    put16(a, sub);
    return request(txid, 3, a);
}

inline QByteArray write(quint32 txid, quint16 id, quint16 sub, const QByteArray &value)
{
    QByteArray a;
    put16(a, id);
    put16(a, sub);
    // The value follows its own one-byte length, inside the arguments that request() counts again:
    // a 4-byte value gives 2 + 2 + 1 + 4 = 9.
    a.append(char(value.size())).append(value);
    return request(txid, 2, a);
}

inline QByteArray get_file(const QByteArray &name, quint32 position, quint16 size)
{
    QByteArray p = name_field(name);
    put32(p, position);
    put16(p, size);
    return build_packet(MSG_GET_FILE, p);
}

inline QByteArray chunk(const QByteArray &name, const QByteArray &bytes, quint16 number, quint16 count)
{
    // Sixteen bytes stand before the data: name 10, then size, number and count of 2 each.
    QByteArray p = name_field(name);
    put16(p, quint16(bytes.size()));
    put16(p, number);
    put16(p, count);
    p.append(bytes);
    return build_packet(MSG_FILE_CHUNK, p);
}

// Response fields, offsets from the start of the packet.
inline quint32 txid_of(const QByteArray &r) { return get32(r, 3); }
// A reply too short to hold the byte gives -1, which keeps "no answer" apart from a real result 0.
inline int result_of(const QByteArray &r) { return r.size() > 7 ? quint8(r[7]) : -1; }
inline quint16 id_of(const QByteArray &r) { return get16(r, 9); }
inline int size_of(const QByteArray &r) { return r.size() > 11 ? quint8(r[11]) : -1; }
// For an empty or short reply size_of() is -1, but position 12 is then past the end and the result
// is empty.
inline QByteArray value_of(const QByteArray &r) { return r.mid(12, size_of(r)); }

// Get-file reply fields.
inline quint32 file_total(const QByteArray &r) { return get32(r, 13); }
inline quint16 piece_size(const QByteArray &r) { return get16(r, 17); }
inline int file_result(const QByteArray &r) { return r.size() > 19 ? quint8(r[19]) : -1; }
// 24 is the 20 bytes before the piece plus 4 after it, so a full piece of 488 comes in a packet of
// 512.
inline QByteArray piece_bytes(const QByteArray &r) { return r.mid(20, r.size() - 24); }

inline int pin_answer(const QByteArray &r) { return r.size() > 3 ? quint8(r[3]) : -1; }
inline int ack_result(const QByteArray &r) { return r.size() > 15 ? quint8(r[15]) : -1; }

} // namespace sim_client
