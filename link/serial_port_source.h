// Where the link learns which serial ports exist. The default asks the system;
// tests hand in their own list (a pseudo-terminal with the tracker's USB ids).
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

struct TSerialPortEntry {
    QString port_name;   // what QSerialPort::setPortName takes (a name or an absolute path)
    bool has_usb_ids = false;
    quint16 vendor_id = 0;
    quint16 product_id = 0;
};

using SerialPortSource = std::function<QList<TSerialPortEntry>()>;

// The system's ports, in the order QSerialPortInfo lists them.
QList<TSerialPortEntry> system_serial_ports();
