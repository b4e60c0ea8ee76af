// Single request/response exchanges: state groups, settings, commands, the PIN.
#include "usb_handler.h"

#include "device_data.h"
#include "device_requests.h"
#include "packet.h"
#include "param_dictionary.h"

namespace {

constexpr int kReplyTimeoutMs = 10000;

// The checks every response gets, in order; false (logged) at the first failure.
bool check_response(const QByteArray &reply, quint32 transaction)
{
    if (reply_type(reply) != MSG_RESPONSE) {
        qCDebug(lcEngine) << "Recv wrong message type" << reply_type(reply);
        return false;
    }
    const quint32 got = reply_u32(reply, 3, ~transaction);
    if (got != transaction) {
        qCDebug(lcEngine) << "Recv wrong UUID" << got;
        return false;
    }
    if (reply_u8(reply, 7) != 1) {
        qCDebug(lcEngine) << "Recv error code" << reply_u8(reply, 7);
        return false;
    }
    return true;
}

// Id and size of a read reply, and its value when the reply holds all of it.
bool check_read_reply(const QByteArray &reply, quint16 id, int size, const char *what, QByteArray *value)
{
    const int got_id = reply.size() >= 11 ? reply_u16(reply, 9) : -1;
    if (got_id != id) {
        qCDebug(lcEngine) << (QByteArray("Recv wrong ") + what + " ID").constData() << got_id;
        return false;
    }
    const int got_size = reply_u8(reply, 11);
    // A reply shorter than the value it announces fails the size check too.
    if (got_size != size || reply.size() < 12 + size) {
        qCDebug(lcEngine) << (QByteArray("Recv wrong ") + what + " size").constData() << got_size;
        qCDebug(lcEngine) << "Must be" << size;
        return false;
    }
    *value = reply.mid(12, size);
    return true;
}

} // namespace

bool usb_handler::exchange(const QByteArray &packet, int timeout_ms, QByteArray *reply, bool write_unconditionally)
{
    QByteArray bytes = packet;
    if (write_unconditionally || port->isOpen())
        port->write(bytes, quint64(bytes.size()));
    if (!port->waitForReadyRead(quint32(timeout_ms)))
        return false;
    *reply = port->readAll();
    return true;
}

void usb_handler::read_state_group(int group)
{
    int first = 0, last = 0;
    state_group_range(group, &first, &last);
    if (last < first)
        return;
    const bool relay = via_relay();
    for (int i = first; i <= last; ++i) {
        const TParamInfo &p = param_table()[i];
        qCDebug(lcEngine) << "Read parameter" << p.id;
        if (irq) {
            irq = false;
            qCDebug(lcEngine) << "Cancelled";
            break;
        }
        if (p.id == kParamProtoVer)
            continue;
        status_text(tr_text(QT_TRANSLATE_NOOP("usb_handler", "Чтение параметра ")) + param_name(p.id));
        if (first != last)
            emit bar_percentage(int(100.0 / (last - first) * (i - first)));
        QByteArray reply;
        if (!exchange(read_request(quint32(i), p.id, 0), kReplyTimeoutMs, &reply)) {
            device_lost();
            break;
        }
        QByteArray value;
        if (!check_response(reply, quint32(i)) || !check_read_reply(reply, p.id, p.size, "parameter", &value))
            continue;
        data_->store_param_value(p.id, value);
        qCDebug(lcEngine) << "Parameter sucessfuly received" << p.id;
        if (relay)
            emit state_updated();
    }
    emit bar_percentage(0);
}

qint8 usb_handler::read_setting(quint16 id, quint16 sub, quint16 transaction)
{
    const TSettingSpan span = data_->find_setting(id, sub);
    qCDebug(lcEngine) << "Read parameter" << id;
    status_text(tr_text(QT_TRANSLATE_NOOP("usb_handler", "Чтение параметра ")) + QString::number(id));
    QByteArray reply;
    if (!exchange(read_request(transaction, id, sub), kReplyTimeoutMs, &reply))
        return RESULT_NO_ANSWER;
    QByteArray value;
    if (!check_response(reply, transaction) || !check_read_reply(reply, id, span.size, "setting", &value))
        return RESULT_FAILED;
    if (!data_->write_setting(span, value))
        return RESULT_FAILED;  // no such setting for this device type
    qCDebug(lcEngine) << "Setting sucessfuly received" << id;
    return RESULT_DONE;
}

qint8 usb_handler::send_setting(quint16 id, quint16 sub, quint16 transaction)
{
    const TSettingSpan span = data_->find_setting(id, sub);
    if (!span.found()) {
        // Nothing to send: a write of zero bytes would only confuse the tracker.
        qCDebug(lcEngine) << "Setting not found" << id << sub;
        return RESULT_FAILED;
    }
    qCDebug(lcEngine) << "Send parameter" << id;
    status_text(tr_text(QT_TRANSLATE_NOOP("usb_handler", "Передача параметра ")) + QString::number(id));
    QByteArray reply;
    if (!exchange(write_request(transaction, id, sub, data_->read_setting(span)), kReplyTimeoutMs, &reply))
        return RESULT_NO_ANSWER;
    if (!check_response(reply, transaction))
        return RESULT_FAILED;
    qCDebug(lcEngine) << "Setting sucessfuly sended" << id;
    return RESULT_DONE;
}

qint8 usb_handler::send_command(quint8 command, const quint8 *args, quint8 count)
{
    qCDebug(lcEngine) << "Send command";
    status(QT_TRANSLATE_NOOP("usb_handler", "Отправка команды"));
    const QByteArray arg_bytes(reinterpret_cast<const char *>(args), args ? count : 0);
    QByteArray reply;
    if (!exchange(request_packet(1, command, arg_bytes), kReplyTimeoutMs, &reply))
        return RESULT_NO_ANSWER;
    if (!check_response(reply, 1))
        return RESULT_FAILED;
    qCDebug(lcEngine) << "Setting sucessfuly sended";
    return RESULT_DONE;
}

int usb_handler::send_pin(const QString &pin_text)
{
    QByteArray reply;
    if (!exchange(pin_packet(pin_text), kReplyTimeoutMs, &reply, true)) {
        if (port->isOpen())
            port->close(true);
        if (connected)
            emit device_disconnected(true);
        connected = false;
        return RESULT_NO_ANSWER;
    }
    if (reply_u8(reply, 3) <= 0) {  // 0: rejected; a reply without that byte proves nothing
        port->close(true);
        return RESULT_FAILED;
    }
    return RESULT_DONE;
}

bool usb_handler::authorise()
{
    QString current;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        current = pin;
    }
    const int r = send_pin(current);
    if (r == RESULT_DONE)
        return true;
    if (r == RESULT_NO_ANSWER) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Устройство не отвечает"));
    } else {
        status(QT_TRANSLATE_NOOP("usb_handler", "Введен неверный пин-код"));
        emit pin_request();
    }
    return false;
}
