// Large settings images, each signed and each different, for the saving that is
// killed mid-write.
#pragma once

#include "settings_blob.h"

#include <QByteArray>

constexpr int kSaverImages = 3;

// A quarter of a megabyte of records: far larger than a device's own image,
// so that a write of it can be caught in the middle.
inline QByteArray saver_image(int k)
{
    QByteArray records;
    char data[250];
    for (int i = 0; i < 1000; ++i) {
        for (int b = 0; b < int(sizeof data); ++b)
            data[b] = char((i * 31 + b + k * 101) & 0xFF);
        append_setting_record(records, quint16(3000 + i % 500), quint16(i / 500), data, int(sizeof data));
    }
    return sign_settings_records(records);
}
