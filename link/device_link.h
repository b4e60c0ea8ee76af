// What the device engine needs of a link: open a device, one request out, one
// reply in, close, and the relay's device list. CConfiguratorHandlerPort is the
// real one; a stand-in lets the engine run against scripted replies.
#pragma once

#include "relay_messages.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <cstdint>

class DeviceLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~DeviceLink() override = default;

    // Opens the target (USB search or relay connect, by its relay flag).
    virtual EPexo_connect_to_dev_res findDevice(TDeviceToConnect target) = 0;
    virtual bool isOpen() = 0;
    // Writes up to `size` bytes of `data`; the count written (0 when closed).
    virtual uint64_t write(QByteArray &data, uint64_t size) = 0;
    // True once a reply is in (readAll may then still be empty for a reply
    // that failed its CRC); false on the time-out or when the line is gone.
    virtual bool waitForReadyRead(uint32_t msec) = 0;
    // The reply: a whole packet with a good CRC first, or nothing.
    virtual QByteArray readAll() = 0;
    // Closes; `validate` tells the relay first.
    virtual void close(bool validate) = 0;

    // The relay server: connect to the address and fetch its device list.
    virtual bool updateServerParameters(TServerAddress addr) = 0;
    virtual QList<TDeviceToConfigInfo> getServerDeviceList() = 0;
    // The last getServerDeviceList() received a device list (an empty one included).
    virtual bool deviceListReceived() const = 0;
    // The last relay request found no relay server: its connection could not
    // be made, or went before the server answered.
    virtual bool relayUnreachable() const { return false; }

signals:
    // The peer ended the connection (the relay's close message).
    void device_lost();
};
