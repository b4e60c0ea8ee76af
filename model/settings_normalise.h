// What the pages do to values by showing them, as one pure function of the
// settings and the device type: a number kept in its range, a box alone kept
// at 0 or 1, a scenario's unknown sensor shown as none. It runs once, when
// settings arrive (download, file, another device type), so that what the
// pages would change is seen as a change before anything is written; the
// pages then only show it.
#pragma once

#include "device_caps.h"
#include "settings_document.h"

#include <QVector>

struct TNormalised {
    SettingRecords records;
    QVector<TSettingAdjustment> adjustments;  // in key and field order
};

TNormalised normalise_settings(const SettingRecords &records, const TDeviceCaps &caps);
