/*
 * Copies what QSerialPortInfo reports about the system's ports into plain entries, read afresh at
 * each call.
 */
#include "serial_port_source.h"

#include <QSerialPortInfo>

QList<TSerialPortEntry> system_serial_ports()
{
    QList<TSerialPortEntry> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        TSerialPortEntry e;
        e.port_name = info.portName();
        // One id alone is not enough; a missing id is read as 0.
        e.has_usb_ids = info.hasVendorIdentifier() && info.hasProductIdentifier();
        e.vendor_id = info.vendorIdentifier();
        e.product_id = info.productIdentifier();
        ports.append(e);
    }
    return ports;
}
