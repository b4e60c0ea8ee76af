// Settings files made for the tool's tests: a downloaded file with one record
// changed, left out or cut, re-signed where a real file would be.
#pragma once

#include "settings_blob.h"

#include <QByteArray>

// The records of `file` with record (id, sub) given to `edit` (which may empty
// it: the record is then left out), signed again.
template <typename Edit> QByteArray with_record(const QByteArray &file, quint16 id, quint16 sub, Edit edit)
{
    QByteArray records;
    for_each_setting_record(file.mid(kSettingsHeaderSize), nullptr, [&](quint16 i, quint16 s, const QByteArray &d) {
        QByteArray data = d;
        if (i == id && s == sub) {
            edit(data);
            if (data.isEmpty())
                return;
        }
        append_setting_record(records, i, s, data.constData(), data.size());
    });
    return sign_settings_records(records);
}

// A zeroed settings file (`psf new`) with a device PIN: whole settings that
// differ from any tracker's.
inline QByteArray with_pin(const QByteArray &zeroed)
{
    return with_record(zeroed, 3251, 0, [](QByteArray &d) { d.replace(0, 4, QByteArray("1234")); });
}
