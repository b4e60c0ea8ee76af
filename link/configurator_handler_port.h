// The device link: one object that carries device packets either over the USB
// virtual serial port or through the TCP relay server. It only moves bytes;
// packet coding lives in packet.h and relay_messages.h. Every operation blocks
// and runs in the thread that owns the object (the engine's worker thread).
#pragma once

#include "device_link.h"
#include "packet.h"
#include "relay_messages.h"
#include "serial_port_source.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <cstdint>

class QSerialPort;
class QTcpSocket;

Q_DECLARE_LOGGING_CATEGORY(lcLink)

class CConfiguratorHandlerPort : public DeviceLink
{
    Q_OBJECT

public:
    explicit CConfiguratorHandlerPort(QObject *parent = nullptr);
    ~CConfiguratorHandlerPort() override;

    // The USB search asks this for the ports; the default is the system's list.
    void setSerialPortSource(SerialPortSource source);
    // The relay server a connection goes through, known without asking it
    // for its list first (set before the engine's thread starts).
    void setServerAddress(const TServerAddress &addr);
    // The last getServerDeviceList() received a device list (an empty one included).
    bool deviceListReceived() const override { return device_list_received; }
    // The last relay request (server address, device list or connect) found no
    // relay server: its connection could not be made, or went before it answered.
    bool relayUnreachable() const override { return relay_unreachable; }

    static constexpr quint16 kUsbVendorId = 1155;    // 0x0483
    static constexpr quint16 kUsbProductId = 22336;  // 0x5740
    static constexpr qint32 kSerialBaudRate = 921600;
    static constexpr quint16 kDefaultServerPort = 25501;
    // How long the relay is given for the device list and for the connect
    // result, from the request and again from each arrival that adds to the
    // answer; pings and other packets do not extend it.
    static constexpr int kRelayWaitMs = 10000;
    // An answer that keeps growing but never ends is given this many relay
    // waits in all from the request: two minutes at 10 s, in which even the
    // largest list a packet holds (1,149 devices, 65,502 bytes) comes whole at
    // 600 bytes a second.
    static constexpr int kRelayAnswerWaits = 12;
    // Tests that wait for a silent relay shorten it; from the link's thread.
    void setRelayWaitMs(int msec) { relay_wait_ms = qMax(1, msec); }

public slots:
    bool readTcpData();
    uint32_t parseData(QByteArray data);
    bool parseHeader(QByteArray data);
    bool connectToDevice(TDeviceToConfigInfo _dev);
    void tcpSocketDisconnect();
    EPexo_connect_to_dev_res findDevice(TDeviceToConnect _dev) override;
    EPexo_connect_to_dev_res findDevice();
    QString errorString();
    void close(bool validate) override;
    void close();
    bool isOpen() override;
    uint64_t write(uint8_t *data, uint64_t size);
    uint64_t write(QByteArray &data, uint64_t size) override;
    QByteArray readAll() override;
    bool waitForReadyRead(uint32_t msec) override;
    bool waitForReadyRead();
    QList<TDeviceToConfigInfo> getServerDeviceList() override;
    bool updateServerParameters(TServerAddress addr) override;

private:
    EPexo_connect_to_dev_res findUsbDevice();
    EPexo_connect_to_dev_res findRelayDevice(const TDeviceToConfigInfo &dev);
    uint64_t writeTcpData(const char *data, qint64 size);
    uint64_t writeSerialData(const char *data, qint64 size);
    bool waitForSerialReply(uint32_t msec);
    bool waitForRelayPacket(uint32_t msec);
    // Waits for socket data until the deadline; false at once when the socket
    // is closed or its connection is gone.
    bool waitForSocketData(const QDeadlineTimer &deadline);
    enum class RelayWait { Answer, TimedOut, Gone };
    // Waits for the relay's answer to a request (any packet but a PING) that
    // arrived after `answers_before`; the deadline restarts with each arrival
    // that adds to a partial packet of `answer_type`.
    RelayWait waitForRelayAnswer(quint8 answer_type, quint32 answers_before);
    // The server went away without MSG_CLOSE: the socket is dropped for real
    // and the device counts as lost.
    void socketGone();
    bool socketConnected() const;
    void relayClose(bool validate);
    // Closes the socket without a notification and forgets what it received.
    void dropSocket();
    void startSocketConnect();
    bool serialReplyComplete() const;
    void setError(const QString &text);

    QTcpSocket *tcp_socket = nullptr;
    QSerialPort *serial_port = nullptr;
    QString server_address;
    quint16 server_port = kDefaultServerPort;
    QList<TDeviceToConfigInfo> server_devices;
    qint32 link_kind = 0;
    QString error_text;
    quint8 connect_result = CONNECT_NO_ANSWER;
    int relay_wait_ms = kRelayWaitMs;
    QByteArray last_packet;
    bool packet_complete = false;

    // Ours: bytes of a serial reply put together until its header's length is in.
    QByteArray serial_rx;
    SerialPortSource port_source;
    // The relay receive buffer: whole packets come off its front, a packet with
    // a wrong CRC is dropped so that it never blocks what follows.
    PacketSplitter rx_splitter;
    // Relay packets handled that answer a request (everything but MSG_PING); the
    // waits compare it before and after, so a ping never ends them.
    quint32 relay_answers = 0;
    // Every packet taken off the receive buffer, whole or dropped: tells a new
    // partial packet at its front from the one that was there.
    quint32 rx_packets_taken = 0;
    // Packets dropped for a wrong CRC that were not the relay's own messages:
    // each is a device reply that failed, and ends the wait for it.
    quint32 bad_device_packets = 0;
    bool in_read = false;
    // Counts socket connections, so that news of a lost one is not applied to
    // the next; set while we close the socket ourselves.
    quint32 socket_generation = 0;
    bool closing_socket = false;
    bool device_list_received = false;
    bool relay_unreachable = false;
};
