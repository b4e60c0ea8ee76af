// A handle to one field of the settings image: a record (id, sub-id) and a byte
// offset within it. Every read and write goes through the device data object's
// lock; nothing keeps a pointer into the image. The record is looked up at each
// access, so a field the connected device type does not have reads as zeros and
// is never written.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class DeviceData;

// Bytes a number of value type `type` (EParamType) takes in a setting record:
// 1 for u8 and flags, 2 for u16, 4 for 32-bit; 0 for a float, which the
// number widgets show but never write.
int setting_value_width(quint8 type);

class SettingField
{
public:
    SettingField() = default;
    SettingField(DeviceData *data, quint16 id, quint16 sub = 0, int offset = 0)
        : data_(data), id_(id), sub_(sub), offset_(offset)
    {
    }

    // `width` bytes from the field's offset; zeros when they are not there.
    QByteArray read(int width) const;
    // Writes all of `bytes` from the field's offset; false (nothing written) when
    // the record does not exist or is too short.
    bool write(const QByteArray &bytes) const;
    // The record exists for the current device type and holds `width` bytes here.
    bool holds(int width) const;

    // Little-endian unsigned numbers of 1, 2 or 4 bytes.
    quint32 read_uint(int width) const;
    bool write_uint(quint32 value, int width) const;
    float read_float() const;
    bool write_float(float value) const;

    quint16 id() const { return id_; }
    quint16 sub() const { return sub_; }
    int offset() const { return offset_; }

private:
    DeviceData *data_ = nullptr;
    quint16 id_ = 0;
    quint16 sub_ = 0;
    int offset_ = 0;
};
