// Settings of chance for a device type, to hold pages and functions over.
#pragma once

#include "device_data.h"
#include "settings_catalogue.h"

#include <QRandomGenerator>

// Every record the device type has, filled with random bytes: values in and out
// of every range, zeros and flags other than 0 and 1.
inline void fill_randomly(DeviceData &d, QRandomGenerator &random)
{
    for (quint16 index = 0;; ++index) {
        const TSettingAt at = d.setting_at(index);
        if (at.kind == SettingAtKind::End)
            break;
        if (at.kind != SettingAtKind::Record)
            continue;
        QByteArray bytes(at.span.size, '\0');
        for (char &b : bytes) {
            // Zero often, so that unticked boxes are common too.
            const quint32 r = random.bounded(4u);
            b = r == 0 ? '\0' : char(random.bounded(256u));
        }
        d.set_setting(at.id, at.sub, bytes);
    }
}
