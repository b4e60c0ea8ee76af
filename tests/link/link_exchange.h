// One exchange the way the engine makes it: one write, one wait, one read.
#pragma once

#include "configurator_handler_port.h"

inline QByteArray exchange(CConfiguratorHandlerPort &link, QByteArray packet, uint32_t wait_ms = 5000)
{
    if (link.write(packet, uint64_t(packet.size())) != uint64_t(packet.size()))
        return QByteArray();
    if (!link.waitForReadyRead(wait_ms))
        return QByteArray();
    return link.readAll();
}
