// A setting field's number: little-endian, of the field's width (up to 8 bytes).
#pragma once

#include <QByteArray>
#include <QtGlobal>

inline quint64 field_uint(const QByteArray &record, int offset, int width)
{
    quint64 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(record.at(offset + i));
    return v;
}

inline void put_field_uint(QByteArray &record, int offset, int width, quint64 value)
{
    for (int i = 0; i < width; ++i)
        record[offset + i] = char((value >> (8 * i)) & 0xFF);
}
