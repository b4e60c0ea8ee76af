// Shared pieces of the update service tests: a bootloader record and the
// texts the service stand-in expects.
#pragma once

#include "can_boot_info.h"

#include <QByteArray>

#include <cstring>

// hard 3, model 0x1A, soft 0x12, firmware of 31.07.19, the given serial number.
inline TCan_boot_inf sample_boot_info(quint64 device_id = 1)
{
    TCan_boot_inf info;
    for (int i = 0; i < 8; ++i)
        info.opaque_head[i] = static_cast<quint8>(i + 1);
    info.fw_year = 0x19;
    info.fw_month = 0x07;
    info.fw_day = 0x31;
    info.hard = 3;
    info.model = 0x1A;
    info.soft = 0x12;
    for (int i = 0; i < 8; ++i)
        info.device_id[i] = static_cast<quint8>(device_id >> (8 * i));
    info.valid = 1;
    for (int i = 0; i < 13; ++i)
        info.opaque_tail[i] = static_cast<quint8>(0xA0 + i);
    return info;
}

inline QByteArray sample_boot_info_hex(quint64 device_id = 1)
{
    const TCan_boot_inf info = sample_boot_info(device_id);
    return QByteArray(reinterpret_cast<const char *>(&info), sizeof info).toHex();
}
