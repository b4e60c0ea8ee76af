// Single request/response exchanges: state groups, settings, commands, the PIN.
#include "usb_handler.h"

#include "device_data.h"
#include "device_requests.h"
#include "packet.h"
#include "param_dictionary.h"

namespace {

// Response fields, all inside the payload.
constexpr int kTransactionAt = 3;
constexpr int kResultAt = 7;
constexpr int kIdAt = 9;
constexpr int kSizeAt = 11;
constexpr int kValueAt = 12;

// The checks every response gets, in order; false (logged) at the first failure.
bool check_response(const QByteArray &body, quint32 transaction)
{
    if (reply_type(body) != MSG_RESPONSE) {
        qCDebug(lcEngine) << "Recv wrong message type" << reply_type(body);
        return false;
    }
    const quint32 got = reply_u32(body, kTransactionAt, ~transaction);
    if (got != transaction) {
        qCDebug(lcEngine) << "Recv wrong UUID" << got;
        return false;
    }
    if (reply_u8(body, kResultAt) != 1) {
        qCDebug(lcEngine) << "Recv error code" << reply_u8(body, kResultAt);
        return false;
    }
    return true;
}

// Id and size of a read reply, and its value when the payload holds all of it.
bool check_read_reply(const QByteArray &body, quint16 id, int size, const char *what, QByteArray *value)
{
    const int got_id = body.size() >= kIdAt + 2 ? reply_u16(body, kIdAt) : -1;
    if (got_id != id) {
        qCDebug(lcEngine) << (QByteArray("Recv wrong ") + what + " ID").constData() << got_id;
        return false;
    }
    const int got_size = reply_u8(body, kSizeAt);
    // A payload shorter than the value it announces fails the size check too.
    if (got_size != size || body.size() < kValueAt + size) {
        qCDebug(lcEngine) << (QByteArray("Recv wrong ") + what + " size").constData() << got_size;
        qCDebug(lcEngine) << "Must be" << size;
        return false;
    }
    *value = body.mid(kValueAt, size);
    return true;
}

} // namespace

usb_handler::Exchange usb_handler::exchange(const QByteArray &packet, int timeout_ms, QByteArray *reply,
                                            bool write_unconditionally)
{
    QByteArray bytes = packet;
    quint64 written = 0;
    if (write_unconditionally || port->isOpen())
        written = port->write(bytes, quint64(bytes.size()));
    // A request that did not go out whole has no reply to wait for.
    if (written < quint64(bytes.size())) {
        qCDebug(lcEngine) << "Write failed" << written << "of" << bytes.size();
        return Exchange::LineGone;
    }
    ++exchanges_;
    exchange_bytes_ += written;
    if (!port->waitForReadyRead(quint32(timeout_ms)))
        return port->isOpen() ? Exchange::NoAnswer : Exchange::LineGone;
    *reply = port->readAll();
    exchange_bytes_ += quint64(reply->size());
    return Exchange::Reply;
}

qint8 usb_handler::no_reply(Exchange e)
{
    if (e == Exchange::LineGone)
        device_lost();
    return RESULT_NO_ANSWER;
}

usb_handler::TGroupRead usb_handler::read_state_group(int group, const QList<quint16> &only)
{
    TGroupRead read;
    int first = 0, last = 0;
    state_group_range(group, &first, &last);
    if (last < first) {
        emit group_read_done(group, read.received);
        return read;
    }
    const bool relay = via_relay();
    for (int i = first; i <= last; ++i) {
        const TParamInfo &p = param_table()[i];
        qCDebug(lcEngine) << "Read parameter" << p.id;
        if (irq) {
            irq = false;
            qCDebug(lcEngine) << "Cancelled";
            read.cancelled = true;
            break;
        }
        if (p.id == kParamProtoVer || (!only.isEmpty() && !only.contains(quint16(p.id))))
            continue;
        ++read.asked;
        status_text(tr_text(QT_TRANSLATE_NOOP("usb_handler", "Чтение параметра ")) + param_name(p.id), STATUS_ROUTINE);
        if (first != last)
            emit bar_percentage(int(100.0 / (last - first) * (i - first)));
        QByteArray reply;
        if (exchange(read_request(quint32(i), p.id, 0), reply_ms_.load(), &reply) != Exchange::Reply) {
            device_lost();
            read.lost = true;
            break;
        }
        const QByteArray body = reply_body(reply);
        QByteArray value;
        if (!check_response(body, quint32(i)) || !check_read_reply(body, p.id, p.size, "parameter", &value))
            continue;
        if (!data_->store_param_value(p.id, value))
            continue;
        read.received << p.id;
        qCDebug(lcEngine) << "Parameter sucessfuly received" << p.id;
        if (relay)
            emit state_updated();
    }
    emit bar_percentage(0);
    emit group_read_done(group, read.received);
    return read;
}

int usb_handler::group_result(const TGroupRead &read) const
{
    if (read.lost || !connected)
        return RESULT_NO_ANSWER;
    // Cut short, the values not asked for are missing too.
    if (read.cancelled)
        return RESULT_CANCELLED;
    if (read.received.size() < read.asked)
        return RESULT_FAILED;
    return RESULT_DONE;
}

qint8 usb_handler::read_setting(quint16 id, quint16 sub, quint16 transaction)
{
    const TSettingSpan span = data_->find_setting(id, sub);
    qCDebug(lcEngine) << "Read parameter" << id;
    status_text(tr_text(QT_TRANSLATE_NOOP("usb_handler", "Чтение параметра ")) + QString::number(id), STATUS_ROUTINE);
    QByteArray reply;
    const Exchange e = exchange(read_request(transaction, id, sub), reply_ms_.load(), &reply);
    if (e != Exchange::Reply)
        return no_reply(e);
    const QByteArray body = reply_body(reply);
    QByteArray value;
    if (!check_response(body, transaction) || !check_read_reply(body, id, span.size, "setting", &value))
        return RESULT_FAILED;
    if (!data_->write_setting(span, value))
        return RESULT_FAILED;  // no such setting for this device type
    qCDebug(lcEngine) << "Setting sucessfuly received" << id;
    return RESULT_DONE;
}

qint8 usb_handler::send_setting(quint16 id, quint16 sub, quint16 transaction)
{
    const TSettingSpan span = data_->find_setting(id, sub);
    if (!span.found() || span.size > kMaxSettingValueSize) {
        // Nothing to send: a write of zero bytes would only confuse the tracker,
        // and a size that does not fit its byte would announce a wrong one.
        qCDebug(lcEngine) << "Setting not found" << id << sub;
        return RESULT_FAILED;
    }
    qCDebug(lcEngine) << "Send parameter" << id;
    status_text(tr_text(QT_TRANSLATE_NOOP("usb_handler", "Передача параметра ")) + QString::number(id), STATUS_ROUTINE);
    QByteArray reply;
    const Exchange e = exchange(write_request(transaction, id, sub, data_->read_setting(span)), reply_ms_.load(), &reply);
    if (e != Exchange::Reply)
        return no_reply(e);
    if (!check_response(reply_body(reply), transaction))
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
    const Exchange e = exchange(request_packet(1, command, arg_bytes), reply_ms_.load(), &reply);
    if (e != Exchange::Reply)
        return no_reply(e);
    if (!check_response(reply_body(reply), 1))
        return RESULT_FAILED;
    qCDebug(lcEngine) << "Setting sucessfuly sended";
    return RESULT_DONE;
}

int usb_handler::send_pin(const QString &pin_text)
{
    if (pin_text.toUtf8().size() > kMaxPinBytes) {
        // No PIN is that long: as good as a rejected one, and never sent.
        port->close(true);
        return RESULT_FAILED;
    }
    QByteArray reply;
    // A reply the link dropped as spoilt (wrong CRC), or one too short to hold
    // the verdict, says nothing about the PIN: no answer, not a rejection.
    if (exchange(pin_packet(pin_text), reply_ms_.load(), &reply, true) != Exchange::Reply
        || reply_u8(reply_body(reply), 3) < 0) {
        if (port->isOpen())
            port->close(true);
        if (connected)
            emit device_disconnected(true);
        connected = false;
        return RESULT_NO_ANSWER;
    }
    if (reply_u8(reply_body(reply), 3) == 0) {  // 0: rejected
        port->close(true);
        return RESULT_FAILED;
    }
    return RESULT_DONE;
}

int usb_handler::authorise()
{
    QString current;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        current = pin;
    }
    const int r = send_pin(current);
    if (r == RESULT_DONE)
        return RESULT_DONE;
    if (r == RESULT_NO_ANSWER) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Устройство не отвечает"));
        return RESULT_NO_ANSWER;
    }
    status(QT_TRANSLATE_NOOP("usb_handler", "Введен неверный пин-код"));
    return RESULT_FAILED;
}
