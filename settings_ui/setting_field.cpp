/*
 * Converts between numbers and the little-endian bytes of a settings record. The typed accessors
 * all pass through read and write, which look the record up anew.
 */
#include "setting_field.h"

#include "device_data.h"
#include "param_dictionary.h"

#include <cstring>

int setting_value_width(quint8 type)
{
    switch (type) {
    case PARAM_U8:
    case PARAM_FLAG:
        return 1;
    case PARAM_U16:
        return 2;
    case PARAM_I32:
        return 4;
    default:
        return 0;
    }
}

QByteArray SettingField::read(int width) const
{
    if (width <= 0)
        return QByteArray();
    if (data_) {
        const QByteArray bytes = data_->read_setting_part(data_->find_setting(id_, sub_), offset_, width);
        // A short result counts as missing, so callers always get exactly `width` bytes.
        if (bytes.size() == width)
            return bytes;
    }
    return QByteArray(width, '\0');
}

bool SettingField::write(const QByteArray &bytes) const
{
    return data_ && data_->write_setting_part(data_->find_setting(id_, sub_), offset_, bytes);
}

bool SettingField::holds(int width) const
{
    if (!data_ || width <= 0 || offset_ < 0)
        return false;
    const TSettingSpan span = data_->find_setting(id_, sub_);
    // With 49 bytes and offset 48, a width of 1 fits and 2 does not.
    return span.found() && width <= int(span.size) - offset_;
}

quint32 SettingField::read_uint(int width) const
{
    const QByteArray b = read(width);
    quint32 v = 0;
    // Starts from the highest byte: 2C 01 gives 1, then 0x012C, or 300.
    for (int i = qMin(width, 4) - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(i));
    return v;
}

bool SettingField::write_uint(quint32 value, int width) const
{
    QByteArray b(width, '\0');
    for (int i = 0; i < width && i < 4; ++i)
        b[i] = char((value >> (8 * i)) & 0xFF);
    return write(b);
}

float SettingField::read_float() const
{
    const quint32 bits = read_uint(4);
    float f;
    // Copies the bit pattern; a pointer cast would break the aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool SettingField::write_float(float value) const
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return write_uint(bits, 4);
}
