#include "configurator_handler_port.h"

#include "packet.h"
#include "pexo_config.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcLink, "pexo.link")

namespace {

constexpr int kSocketWriteMs = 5000;
constexpr int kServerConnectMs = 1000;
constexpr uint32_t kDefaultWaitMs = 30000;
// Reads that drop stale input before a request.
constexpr int kStaleReads = 8;

// The text is only put together when someone reads the link's debug lines.
#define log_line(text)                                     \
    do {                                                   \
        if (lcLink().isDebugEnabled())                     \
            qCDebug(lcLink).noquote() << (text);           \
    } while (false)

} // namespace

CConfiguratorHandlerPort::CConfiguratorHandlerPort(QObject *parent)
    : DeviceLink(parent), port_source(&system_serial_ports)
{
    qRegisterMetaType<TDeviceToConfigInfo>();
    qRegisterMetaType<TDeviceToConnect>();
    qRegisterMetaType<TServerAddress>();

    tcp_socket = new QTcpSocket(this);
    connect(tcp_socket, &QTcpSocket::disconnected, this, &CConfiguratorHandlerPort::tcpSocketDisconnect);
    connect(tcp_socket, &QTcpSocket::readyRead, this, &CConfiguratorHandlerPort::readTcpData);
    server_address = QString::fromLatin1(pexo_config::relay_server_address);
    link_kind = 0;
    server_port = kDefaultServerPort;
    packet_complete = false;
    serial_port = new QSerialPort(this);
}

CConfiguratorHandlerPort::~CConfiguratorHandlerPort()
{
    close(true);
    server_devices.clear();
}

void CConfiguratorHandlerPort::setSerialPortSource(SerialPortSource source)
{
    port_source = source ? std::move(source) : SerialPortSource(&system_serial_ports);
}

void CConfiguratorHandlerPort::setServerAddress(const TServerAddress &addr)
{
    server_address = addr.address;
    server_port = addr.port;
}

// ---- framing on the relay path ----

bool CConfiguratorHandlerPort::parseHeader(QByteArray data)
{
    const FrameCheck check = check_frame(data);
    switch (check.status) {
    case FrameStatus::Short:
        return false;
    case FrameStatus::Partial:
        log_line(QStringLiteral("[CConfiguratorHandlerPort::parseHeader] INFO Received data len < data len in header"));
        return false;
    case FrameStatus::BadCrc:
    case FrameStatus::Complete:
        break;
    }
    log_line(QStringLiteral("[CConfiguratorHandlerPort::parseHeader] Packet length = %1").arg(check.total));
    if (check.status == FrameStatus::BadCrc) {
        log_line(QStringLiteral("[CConfiguratorHandlerPort::parseHeader] WARNING Invalid CRC!"));
        return false;
    }
    return true;
}

uint32_t CConfiguratorHandlerPort::parseData(QByteArray data)
{
    const int total = announced_packet_size(data);
    const QByteArray packet = data.left(total);
    const quint8 type = packet_type(packet);
    if (type != MSG_PING)
        ++relay_answers;
    switch (type) {
    case MSG_PING:
        log_line(QStringLiteral("PING"));
        // Queued, not waited for: the next socket wait or the event loop sends it.
        // A blocking write here would run inside the wait of a request's own
        // write, empty its buffer under it and leave that wait blind until its
        // time-out, with the device's reply unread.
        if (socketConnected())
            tcp_socket->write(encode_ping_reply());
        break;
    case MSG_PING_REPLY:
    case MSG_DEV_LIST_REQUEST:
    case MSG_CONNECT_TO_DEV:
        break;
    case MSG_DEV_LIST:
        server_devices = decode_dev_list(packet);
        device_list_received = true;
        log_line(tr("[CConfiguratorHandlerPort::readTcpData] Получен список из %1 устройств")
                     .arg(server_devices.size()));
        break;
    case MSG_CONNECT_TO_DEV_RES: {
        const int result = decode_connect_result(packet);
        if (result < 0)
            break;  // no result byte: nothing to record
        connect_result = quint8(result);
        if (result == CONNECT_OK)
            log_line(tr("[CConfiguratorHandlerPort::readTcpData] Устройство успешно подключено"));
        else if (result == CONNECT_ERROR)
            log_line(tr("[CConfiguratorHandlerPort::readTcpData] ERROR: Устройство не подключено!"));
        else if (result == CONNECT_NOT_FOUND)
            log_line(tr("[CConfiguratorHandlerPort::readTcpData] ERROR: Устройство не найдено!"));
        break;
    }
    case MSG_CLOSE:
        emit device_lost();
        dropSocket();
        break;
    default:
        last_packet = packet;
        break;
    }
    return uint32_t(total);
}

bool CConfiguratorHandlerPort::readTcpData()
{
    if (!tcp_socket || !tcp_socket->isOpen())
        return false;
    // A socket wait inside a dispatch (a MSG_CLOSE's abort, say) may deliver
    // readyRead again; the loop here picks those bytes up itself.
    if (in_read)
        return packet_complete;
    if (tcp_socket->bytesAvailable() <= 0)
        return packet_complete;

    in_read = true;
    bool consumed = false;
    while (tcp_socket->isOpen() && tcp_socket->bytesAvailable() > 0) {
        rx_splitter.append(tcp_socket->readAll());
        // Every whole packet of this arrival is handled, not just the first.
        while (tcp_socket->isOpen()) {
            QByteArray packet;
            const PacketSplitter::Result r = rx_splitter.next(&packet);
            if (r == PacketSplitter::Result::NeedMore) {
                if (rx_splitter.pending().size() >= kPacketHeaderSize)
                    log_line(QStringLiteral("[CConfiguratorHandlerPort::parseHeader] INFO Received data len < data len in header"));
                break;
            }
            ++rx_packets_taken;
            log_line(QStringLiteral("[CConfiguratorHandlerPort::parseHeader] Packet length = %1").arg(packet.size()));
            if (r == PacketSplitter::Result::Dropped) {
                log_line(QStringLiteral("[CConfiguratorHandlerPort::parseHeader] WARNING Invalid CRC!"));
                const quint8 type = packet_type(packet);
                if (type < MSG_PING || type > MSG_CLOSE)
                    ++bad_device_packets;
                continue;
            }
            parseData(packet);
            consumed = true;
        }
    }
    in_read = false;
    packet_complete = consumed;
    return consumed;
}

// ---- relay control ----

void CConfiguratorHandlerPort::setError(const QString &text)
{
    error_text = text;
    log_line(text);
}

bool CConfiguratorHandlerPort::socketConnected() const
{
    return tcp_socket->isOpen() && tcp_socket->state() == QAbstractSocket::ConnectedState;
}

void CConfiguratorHandlerPort::dropSocket()
{
    closing_socket = true;
    if (tcp_socket->state() != QAbstractSocket::UnconnectedState || tcp_socket->isOpen())
        tcp_socket->abort();
    // abort() leaves a socket that the server already disconnected open for
    // reading what it had buffered; nothing of it is wanted any more.
    if (tcp_socket->isOpen())
        tcp_socket->close();
    closing_socket = false;
    rx_splitter.clear();
}

void CConfiguratorHandlerPort::startSocketConnect()
{
    rx_splitter.clear();
    ++socket_generation;
    tcp_socket->connectToHost(server_address, server_port, QIODevice::ReadWrite,
                              QAbstractSocket::AnyIPProtocol);
}

void CConfiguratorHandlerPort::socketGone()
{
    if (!tcp_socket->isOpen() && tcp_socket->state() == QAbstractSocket::UnconnectedState)
        return;  // already dropped
    setError(QStringLiteral("[CConfiguratorHandlerPort::tcpSocketDisconnect] WARNING The server closed the connection without notice"));
    dropSocket();
    emit device_lost();
}

uint64_t CConfiguratorHandlerPort::writeTcpData(const char *data, qint64 size)
{
    if (!tcp_socket)
        return 0;
    if (!tcp_socket->isOpen()) {
        log_line(QStringLiteral("[CAbstractInfoWidget::readDeviceData] Сокет закрыт!"));
        return 0;
    }
    if (!tcp_socket->waitForConnected(kSocketWriteMs)) {
        error_text = QStringLiteral("[CConfiguratorHandlerPort::writeTcpData] Не удалось подключиться к TCP сокету");
        return 0;
    }
    // The whole packet goes out: a 16-bit count would cut packets near 64 KiB.
    const qint64 written = tcp_socket->write(data, size);
    bool sent = written == size;
    if (sent && tcp_socket->bytesToWrite() > 0)
        sent = tcp_socket->waitForBytesWritten(kSocketWriteMs);
    if (!sent) {
        error_text = QStringLiteral("[CConfiguratorHandlerPort::writeTcpData] Не удалось отправить данные по TCP");
        return 0;
    }
    return uint64_t(written);
}

bool CConfiguratorHandlerPort::connectToDevice(TDeviceToConfigInfo _dev)
{
    const QByteArray packet = encode_connect_to_dev(_dev);
    return writeTcpData(packet.constData(), packet.size()) > 0;
}

void CConfiguratorHandlerPort::tcpSocketDisconnect()
{
    if (closing_socket)
        return;
    // The server dropped the connection without MSG_CLOSE (a crash, a reset, an
    // idle time-out). Handled from the event loop, outside the socket's own
    // call that noticed it; a wait in progress notices it by itself.
    const quint32 generation = socket_generation;
    QMetaObject::invokeMethod(this, [this, generation] {
        if (generation == socket_generation && tcp_socket->state() != QAbstractSocket::ConnectedState)
            socketGone();
    }, Qt::QueuedConnection);
}

bool CConfiguratorHandlerPort::waitForSocketData(const QDeadlineTimer &deadline)
{
    if (!tcp_socket->isOpen())
        return false;
    if (tcp_socket->bytesAvailable() > 0)
        return true;
    if (!socketConnected()) {
        socketGone();
        return false;
    }
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return false;
    if (tcp_socket->waitForReadyRead(int(qMin<qint64>(left, INT_MAX))))
        return true;
    if (tcp_socket->bytesAvailable() <= 0 && !socketConnected())
        socketGone();
    return tcp_socket->isOpen() && tcp_socket->bytesAvailable() > 0;
}

CConfiguratorHandlerPort::RelayWait CConfiguratorHandlerPort::waitForRelayAnswer(quint8 answer_type,
                                                                                   quint32 answers_before)
{
    // A long answer may come slowly: each arrival that adds to it gives the
    // relay another wait, as the relay itself waits for each arrival. A ping,
    // or data that adds nothing to the answer, gives none: a relay that only
    // pings never holds us. The limit ends an answer that grows for ever.
    const qint64 wait_ms = relay_wait_ms;
    QDeadlineTimer deadline(wait_ms);
    const QDeadlineTimer limit(wait_ms * kRelayAnswerWaits);
    for (;;) {
        if (relay_answers != answers_before)
            return RelayWait::Answer;
        if (!tcp_socket->isOpen())
            return RelayWait::Gone;
        // Looked at here as well: while a peer floods us, data is always there
        // and the socket wait never gets to look at the time.
        if (deadline.hasExpired() || limit.hasExpired())
            return RelayWait::TimedOut;
        const quint32 taken_before = rx_packets_taken;
        const int held_before = rx_splitter.pending().size();
        if (!waitForSocketData(limit < deadline ? limit : deadline)) {
            if (relay_answers != answers_before)
                return RelayWait::Answer;
            return tcp_socket->isOpen() ? RelayWait::TimedOut : RelayWait::Gone;
        }
        readTcpData();
        if (relay_answers != answers_before)
            return RelayWait::Answer;
        // The packet at the front is the answer, and this arrival added to it
        // (or began it, the packet before it having been taken off).
        const QByteArray &held = rx_splitter.pending();
        if (held.size() >= kPacketHeaderSize && packet_type(held) == answer_type
            && (rx_packets_taken != taken_before || held.size() > held_before))
            deadline.setRemainingTime(wait_ms);
        if (!deadline.hasExpired())
            log_line(QStringLiteral("[CConfiguratorHandlerPort::findDevice] Receive partial packet. Wait for additional data!"));
    }
}

bool CConfiguratorHandlerPort::updateServerParameters(TServerAddress addr)
{
    server_address = addr.address;
    server_port = addr.port;
    if (tcp_socket->isOpen())
        relayClose(link_kind == 2);
    startSocketConnect();
    relay_unreachable = false;
    if (tcp_socket->waitForConnected(kServerConnectMs)) {
        log_line(tr("Сокет для сервера IP [%1] порт [%2] успешно открыт!")
                     .arg(server_address).arg(server_port));
        return true;
    }
    relay_unreachable = true;
    log_line(tr("ERROR: Сокет для сервера IP [%1] порт [%2] не открыт!")
                 .arg(server_address).arg(server_port)
             + tcp_socket->errorString());
    // Not left half-open: the next attempt starts from a closed socket.
    dropSocket();
    return false;
}

QList<TDeviceToConfigInfo> CConfiguratorHandlerPort::getServerDeviceList()
{
    server_devices.clear();
    device_list_received = false;
    relay_unreachable = false;
    if (tcp_socket->isOpen())
        relayClose(link_kind == 2);
    startSocketConnect();

    // Counted from before the request: an answer that comes while the request
    // is still being written is this request's answer.
    const quint32 answers_before = relay_answers;
    const QByteArray request = encode_dev_list_request();
    if (writeTcpData(request.constData(), request.size()) == 0) {
        relay_unreachable = true;
        setError(QStringLiteral("ERROR[tcpSocket-getServerDeviceList] Не удалось отправить запрос на получение списка устройств"));
        // Not left half-open: the next request starts from a closed socket.
        dropSocket();
        return server_devices;
    }
    const RelayWait wait = waitForRelayAnswer(MSG_DEV_LIST, answers_before);
    if (wait != RelayWait::Answer) {
        relay_unreachable = wait == RelayWait::Gone;
        setError(QStringLiteral("[CConfiguratorHandlerPort::findDevice] The device list is not received"));
    }
    return server_devices;
}

EPexo_connect_to_dev_res CConfiguratorHandlerPort::findRelayDevice(const TDeviceToConfigInfo &dev)
{
    link_kind = 2;
    relay_unreachable = false;
    if (!tcp_socket->isOpen())
        startSocketConnect();
    if (!tcp_socket->isOpen()) {
        relay_unreachable = true;
        error_text = QStringLiteral("ERROR[tcpSocket-connectToDevice] Сокет не удалось открыть");
        return CONNECT_ERROR;
    }
    error_text.clear();
    connect_result = CONNECT_NO_ANSWER;
    const quint32 answers_before = relay_answers;
    if (!connectToDevice(dev)) {
        // Refused, timed out, or gone before the request was out.
        relay_unreachable = true;
        setError(QStringLiteral("[CConfiguratorHandlerPort::findDevice] Не удалось подключиться к устройству"));
        // Not left half-open: the next attempt connects afresh.
        dropSocket();
        return CONNECT_ERROR;
    }
    const RelayWait wait = waitForRelayAnswer(MSG_CONNECT_TO_DEV_RES, answers_before);
    if (wait != RelayWait::Answer) {
        relay_unreachable = wait == RelayWait::Gone;
        setError(QStringLiteral("[CConfiguratorHandlerPort::findDevice] Не удалось получить подтверждение сервера о подключении к устройству"));
        return CONNECT_ERROR;
    }
    switch (connect_result) {
    case CONNECT_OK:
        error_text.clear();
        return CONNECT_OK;
    case CONNECT_ERROR:
        setError(QStringLiteral("ERROR[tcpSocket-connectToDevice] Неуспешное подключение к устройству"));
        return CONNECT_ERROR;
    case CONNECT_NOT_FOUND:
        setError(QStringLiteral("ERROR[tcpSocket-connectToDevice] Устройство не найдено"));
        return CONNECT_NOT_FOUND;
    case CONNECT_BUSY:
        setError(QStringLiteral("ERROR[tcpSocket-connectToDevice] Устройство занято"));
        return CONNECT_BUSY;
    case CONNECT_NO_ANSWER:
        setError(QStringLiteral("ERROR[tcpSocket-connectToDevice] Не пришел ответ от сервера"));
        return CONNECT_NO_ANSWER;
    default:
        return CONNECT_ERROR;
    }
}

bool CConfiguratorHandlerPort::waitForRelayPacket(uint32_t msec)
{
    // last_packet was cleared when the request went out: a reply that came while
    // the request (or a ping reply) was still being written is kept.
    const quint32 bad_before = bad_device_packets;
    const QDeadlineTimer deadline(qint64(msec), Qt::PreciseTimer);
    for (;;) {
        if (!last_packet.isEmpty()) {
            log_line(tr("[CConfiguratorHandlerPort::waitForReadyRead] Получено %1 байт данных")
                         .arg(last_packet.size()));
            return true;
        }
        // A reply with a wrong CRC was dropped: this exchange failed, the
        // connection did not (readAll gives nothing, so no value is taken).
        if (bad_device_packets != bad_before)
            return true;
        // A partial device packet or a ping keeps the wait going until a whole
        // device packet is in or the time is up.
        if (!waitForSocketData(deadline))
            return false;
        readTcpData();
    }
}

void CConfiguratorHandlerPort::relayClose(bool validate)
{
    if (!tcp_socket->isOpen())
        return;
    if (validate && socketConnected()) {
        const QByteArray packet = encode_close();
        if (writeTcpData(packet.constData(), packet.size()) > 0)
            log_line(tr("[CConfiguratorHandlerPort::close] Уведомление о закрытии сокета отправлено"));
        else
            log_line(tr("[CConfiguratorHandlerPort::close] Уведомление о закрытии сокета не отправлено"));
    } else if (validate) {
        log_line(tr("[CConfiguratorHandlerPort::close] Уведомление о закрытии сокета не отправлено"));
    }
    dropSocket();
}

// ---- serial ----

EPexo_connect_to_dev_res CConfiguratorHandlerPort::findUsbDevice()
{
    link_kind = 1;
    QString name;
    const QList<TSerialPortEntry> ports = port_source();
    for (const TSerialPortEntry &p : ports) {
        if (p.has_usb_ids && p.vendor_id == kUsbVendorId && p.product_id == kUsbProductId)
            name = p.port_name;  // the last match wins
    }
    if (name.isEmpty())
        return CONNECT_ERROR;
    serial_rx.clear();
    serial_port->setPortName(name);
    serial_port->setBaudRate(kSerialBaudRate, QSerialPort::AllDirections);
    return serial_port->open(QIODevice::ReadWrite) ? CONNECT_OK : CONNECT_ERROR;
}

uint64_t CConfiguratorHandlerPort::writeSerialData(const char *data, qint64 size)
{
    if (!serial_port->isOpen())
        return 0;
    // Whatever is still buffered belongs to an earlier exchange (a late reply
    // after a time-out); left there it would be taken for this one's reply.
    // It is read off and dropped: flushing the line's input instead waits on
    // the system's tty buffers and took longer than the exchange itself. A
    // peer that never stops sending is not followed for ever.
    serial_rx.clear();
    serial_port->readAll();
    for (int i = 0; i < kStaleReads && serial_port->waitForReadyRead(0); ++i)
        serial_port->readAll();
    serial_port->clearError();  // "no stale bytes" is no time-out
    const qint64 written = serial_port->write(data, size);
    if (written <= 0)
        return 0;
    serial_port->flush();
    return uint64_t(written);
}

bool CConfiguratorHandlerPort::serialReplyComplete() const
{
    const int needed = announced_packet_size(serial_rx);
    return needed > 0 && serial_rx.size() >= needed;
}

bool CConfiguratorHandlerPort::waitForSerialReply(uint32_t msec)
{
    if (!serial_port->isOpen())
        return false;
    QDeadlineTimer deadline(qint64(msec), Qt::PreciseTimer);
    serial_rx.append(serial_port->readAll());
    // A reply may come in several reads: put it together until the length in
    // its header is there, within the time-out.
    while (!serialReplyComplete()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !serial_port->isOpen())
            return false;
        if (!serial_port->waitForReadyRead(int(qMin<qint64>(left, INT_MAX))))
            return serialReplyComplete();
        serial_rx.append(serial_port->readAll());
    }
    return true;
}

// ---- the uniform operations ----

EPexo_connect_to_dev_res CConfiguratorHandlerPort::findDevice(TDeviceToConnect _dev)
{
    if (_dev.via_relay)
        return findRelayDevice(_dev.device);
    return findUsbDevice();
}

EPexo_connect_to_dev_res CConfiguratorHandlerPort::findDevice()
{
    return findUsbDevice();
}

QString CConfiguratorHandlerPort::errorString()
{
    switch (link_kind) {
    case 1:
        return serial_port ? serial_port->errorString() : QStringLiteral("serialPort not created!");
    case 2:
        if (!tcp_socket)
            return QStringLiteral("tcpSocket not created!");
        return error_text.isEmpty() ? tcp_socket->errorString() : error_text;
    default:
        return QStringLiteral("Houston, We Have Had a Problem!");
    }
}

void CConfiguratorHandlerPort::close(bool validate)
{
    switch (link_kind) {
    case 1:
        serial_port->close();
        serial_rx.clear();
        break;
    case 2:
        relayClose(validate);
        break;
    default:
        if (tcp_socket && tcp_socket->isOpen())
            dropSocket();
        break;
    }
}

void CConfiguratorHandlerPort::close()
{
    close(true);
}

bool CConfiguratorHandlerPort::isOpen()
{
    switch (link_kind) {
    case 1:
        return serial_port->isOpen();
    case 2:
        return tcp_socket->isOpen();
    default:
        return false;
    }
}

uint64_t CConfiguratorHandlerPort::write(uint8_t *data, uint64_t size)
{
    const qint64 n = qint64(qMin<uint64_t>(size, uint64_t(INT_MAX)));
    switch (link_kind) {
    case 1:
        return writeSerialData(reinterpret_cast<const char *>(data), n);
    case 2:
        // A new exchange starts: whatever device packet came before is not its
        // reply. Cleared here rather than in the wait, so that a reply that
        // arrives while this request is still being written is kept.
        last_packet.clear();
        return writeTcpData(reinterpret_cast<const char *>(data), n);
    default:
        return 0;
    }
}

uint64_t CConfiguratorHandlerPort::write(QByteArray &data, uint64_t size)
{
    const uint64_t n = qMin<uint64_t>(size, uint64_t(data.size()));
    return write(reinterpret_cast<uint8_t *>(data.data()), n);
}

QByteArray CConfiguratorHandlerPort::readAll()
{
    switch (link_kind) {
    case 1: {
        QByteArray reply = serial_rx + serial_port->readAll();
        serial_rx.clear();
        // As on the relay path, a reply whose CRC is wrong is no reply: none of
        // its bytes may reach the state store or the settings image.
        const FrameCheck check = check_frame(reply);
        if (check.status == FrameStatus::BadCrc) {
            log_line(QStringLiteral("[CConfiguratorHandlerPort::readAll] WARNING Invalid CRC!"));
            return QByteArray();
        }
        return reply;
    }
    case 2:
        return last_packet;
    default:
        return QByteArray();
    }
}

bool CConfiguratorHandlerPort::waitForReadyRead(uint32_t msec)
{
    switch (link_kind) {
    case 1:
        return waitForSerialReply(msec);
    case 2:
        return waitForRelayPacket(msec);
    default:
        return false;
    }
}

bool CConfiguratorHandlerPort::waitForReadyRead()
{
    return waitForReadyRead(kDefaultWaitMs);
}
