// Settings for pages to show: of chance, and arriving as the window takes them.
#pragma once

#include "device_data.h"
#include "settings_document.h"
#include "settings_normalise.h"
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

// What the window does when settings arrive: the image brought into the
// pages' ranges for its device type, before any page shows it.
inline void settings_arrive(DeviceData &d)
{
    const TNormalised n = normalise_settings(image_records(d), d.caps());
    for (const TSettingAdjustment &a : n.adjustments)
        d.set_setting(a.id, a.sub, n.records.value({a.id, a.sub}));
}
