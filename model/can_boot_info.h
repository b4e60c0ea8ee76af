// The CAN co-processor's bootloader record, byte for byte as the tracker sends it
// as the value of parameter 2998.
#pragma once

#include <QMetaType>
#include <QtGlobal>

#pragma pack(push, 1)
struct TCan_boot_inf {
    quint8 opaque_head[8];  // used only inside the update service's c5 text
    quint8 fw_year;         // two-digit year, shown in hexadecimal
    quint8 fw_month;
    quint8 fw_day;
    quint8 hard;            // hardware number, decimal
    quint8 model;           // two hexadecimal digits
    quint8 soft;            // installed version, BCD
    quint8 device_id[8];    // serial number, little-endian uint64
    quint8 valid;           // non-zero: the tracker delivered real information
    quint8 opaque_tail[13];

    quint64 device_id_value() const
    {
        quint64 v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | device_id[i];
        return v;
    }
};
#pragma pack(pop)

static_assert(sizeof(TCan_boot_inf) == 36, "TCan_boot_inf is 36 bytes on the wire");

Q_DECLARE_METATYPE(TCan_boot_inf)

// The CAN program the tracker runs and the interval between its CAN frames, as
// last learned from the tracker's own settings; 0 where not known.
struct TCan_program_state {
    quint16 program = 0;
    quint8 frame_interval = 0;
};
