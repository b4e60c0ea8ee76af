/*
 * Turns a dictionary parameter and a LiveContext into the little-endian bytes a read of it
 * returns. Nothing is kept between calls: a value follows from the context alone, except parameter
 * 10, which reads the system clock. live_value first looks for a case of its own for the id and
 * otherwise invents a value from the parameter's type, with the id spreading neighbours apart. The
 * small helpers above it fix the byte order and the field widths.
 */
#include "live_values.h"

#include "can_boot_info.h"

#include <QDateTime>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Goes through the bit pattern so that the bytes are little-endian on any host: 1.0 becomes 00 00
// 80 3F.
QByteArray f32(double v)
{
    const float f = float(v);
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    QByteArray out(4, '\0');
    qToLittleEndian(bits, out.data());
    return out;
}

// Keeps the low `size` bytes and cuts the rest: 0x1234 in one byte gives 34. The limit of 8 avoids
// shifting by 64 bits or more, which is undefined.
QByteArray uint_le(quint64 v, int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size && i < 8; ++i)
        out[i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

// Cuts to size - 1 bytes so that a zero ends the text: "abcdef" in 5 bytes keeps "abcd". Expects a
// size of at least 1.
QByteArray text(const QByteArray &s, int size)
{
    QByteArray out = s.left(size - 1);
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

// Flips every `period` seconds, with odd and even ids in opposite states. At t = 9 with period 4
// the step is 2, so id 0 is off and id 1 on.
bool toggles(double t, quint16 id, int period)
{
    return ((qint64(t / period) + id) % 2) != 0;
}

QByteArray can_boot_record(const LiveContext &ctx)
{
    TCan_boot_inf info{};
    const char head[8] = {'C', 'L', 'B', 'T', 0x01, 0x07, 0x00, 0x10};
    std::memcpy(info.opaque_head, head, 8);
    info.fw_year = 0x26;
    info.fw_month = 0x03;
    info.fw_day = 0x15;
    info.hard = 3;
    info.model = 0x5A;
    info.soft = ctx.can_soft;
    const quint64 serial = 0x0001A2B3C4D50000ull + ctx.device_type;
    // Lowest byte first, so device_id[0] equals the device type and differs between simulated
    // types.
    for (int i = 0; i < 8; ++i)
        info.device_id[i] = quint8(serial >> (8 * i));
    info.valid = 1;
    return QByteArray(reinterpret_cast<const char *>(&info), sizeof info);
}

// Radio tags in view: a window of set bits that walks along the 32 tags of a group.
quint32 tag_bitmap(double t, int group)
{
    // Rotates left by one bit every 5 seconds. At t = 10 group 0 shifts by 2 and 0x2D becomes
    // 0xB4. The outer % 32 turns a right shift of 32, undefined for 32 bits, into 0.
    const int shift = int(qint64(t / 5) % 32);
    const quint32 base = 0x0000002Du << (group * 3);
    return (base << shift) | (base >> ((32 - shift) % 32));
}

} // namespace

// Swings between 20 and 70 in a cycle of about 94 seconds (15 times 2 pi).
double live_speed(double t)
{
    return qMax(0.0, 45.0 + 25.0 * std::sin(t / 15.0));
}

QByteArray live_value(const TParamInfo &p, const LiveContext &c)
{
    const double t = c.t;
    const quint16 id = p.id;
    switch (id) {
    case 1: return uint_le(c.device_type, 1);
    case 2: return text(c.firmware, p.size);
    case 3: return text("SIM7600E-H 2.0.1", p.size);
    case 4: return text("GNSS L76K 1.3.2", p.size);
    case 5: return text(c.imei, p.size);
    case 6: return uint_le(1000000u + c.device_type * 1000u + 17u, 4);
    case 7: return uint_le(4096, 2);
    case 8: return text("8970199000000001234", p.size);
    case 9: return uint_le(quint32(3600 + t), 4);
    case 10: return uint_le(quint32(QDateTime::currentSecsSinceEpoch()), 4);
    case 11: return uint_le(1, 1);
    case 12: return uint_le(proto_ver, 1);
    case 13: case 14: case 15: case 16:
        // Divisors 2 to 5 for ids 13 to 16: 60 seconds after the black box was cleared they read
        // 30, 20, 15 and 12.
        return uint_le(quint32((t - c.black_box_since) / (2 + id - 13)), 4);
    case 17: case 18: return uint_le(1, 1);
    case 101: return f32(55.7558 + 0.002 * std::sin(t / 40.0));
    case 102: return f32(37.6173 + 0.003 * std::cos(t / 40.0));
    case 103: return f32(live_speed(t));
    case 104: return f32(std::fmod(t * 3.0, 360.0));
    case 105: return f32(150.0 + 5.0 * std::sin(t / 30.0));
    case 106: return f32(0.9 + 0.1 * std::sin(t / 9.0));
    case 107: return f32(1.4 + 0.1 * std::sin(t / 11.0));
    case 108: return f32(1.1 + 0.1 * std::sin(t / 13.0));
    case 109: return uint_le(9 + qint64(t / 20) % 3, 1);
    case 110: return uint_le(7, 1);
    case 111: return uint_le(16 + qint64(t / 20) % 3, 1);
    case 112: return uint_le(14, 1);
    case 114: case 1249: return uint_le(live_speed(t) > 5.0 ? 1 : 0, 1);
    case 117: return uint_le(toggles(t, 0, 10) ? 1 : 0, 1);
    // On for 90 seconds, then off for 30.
    case 1241: return uint_le(qint64(t / 30) % 4 != 3 ? 1 : 0, 1);
    case 1250: return f32(31.5 + 0.5 * std::sin(t / 50.0));
    case 1252: return f32(13.8 + 0.2 * std::sin(t / 6.0));
    case 1253: return f32(4.1 - 0.05 * std::sin(t / 60.0));
    case 1255: return uint_le(87, 1);
    case 1256: return uint_le(1, 1);
    case 1257: return text("0000001A2B3C4D5E", p.size);
    case 2001: return uint_le(250, 2);
    case 2002: return uint_le(1, 2);
    case 2003: return uint_le(7701, 4);
    case 2004: return uint_le(22345 + qint64(t / 120) % 3, 4);
    case 2005: return uint_le(18 + qint64(t / 7) % 6, 1);
    case 2006: return uint_le(347, 2);
    case 2109: return uint_le(quint16(800 + 1200 * (0.5 + 0.5 * std::sin(t / 8.0))), 2);
    case 2111: return uint_le(quint8(live_speed(t)), 1);
    case kParamCanBootInfo: return can_boot_record(c);
    case kParamCanUpdatePercent: return f32(c.can_update_percent);
    case 1650: case 1651: case 1670: return uint_le(1, 1);
    case 1652: return uint_le(tag_bitmap(t, 0), 4);
    case 1654: return uint_le(tag_bitmap(t, 1), 4);
    case 1656: return uint_le(tag_bitmap(t, 2), 4);
    case 1653: case 1655: case 1657: return uint_le(0xFFFFFFF0u, 4);
    case 1671: return uint_le(quint32(12000 + 50 * std::sin(t / 5.0)), 4);
    case 1672: return uint_le(quint32(15500 + 50 * std::sin(t / 5.0)), 4);
    default: break;
    }
    const int family = id % 20;
    switch (p.type) {
    case PARAM_FLAG:
        if (id >= 118 && id <= 166)
            return uint_le(0, 1);                      // one geozone at a time
        // One step in seven is on. Id 2151 has steps of 6 seconds and is on in the sixth, from t =
        // 30 to 36.
        if (id >= 2151)
            return uint_le((qint64(t / (5 + id % 5)) + id) % 7 == 0 ? 1 : 0, 1);
        return uint_le(toggles(t, id, 4 + id % 4) ? 1 : 0, 1);
    case PARAM_FLOAT:
        if (id >= 1181 && id <= 1190)                  // temperatures
            return f32(-5.0 + family + 0.3 * std::sin(t / 7.0 + id));
        // Id 1141 has family 1, so it starts at 59 and reaches the floor of 0 after 5900 seconds.
        if (id >= 1141 && id <= 1145)                  // fuel level, slowly falling
            return f32(qMax(0.0, 60.0 - family - t * 0.01));
        return f32(10.0 + (id % 50) * 0.5 + 0.5 * std::sin(t / (5.0 + id % 7) + id));
    case PARAM_I32:
        // Counts 1 to 3 per second from an offset given by the id: id 1201 at t = 30 reads 60 + 10
        // = 70.
        return uint_le(quint32(t * (1 + id % 3)) + id % 100 * 10u, 4);
    case PARAM_U16:
        return uint_le(quint16(100 + id % 100), 2);
    case PARAM_U8:
        return uint_le(quint8(id % 50), 1);
    case PARAM_TEXT:
        return text(QByteArray(p.name_en), p.size);
    default:
        return QByteArray(p.size, '\0');
    }
}
