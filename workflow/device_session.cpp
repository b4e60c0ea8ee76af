/*
 * Turns the engine's signals into a settled record of the current connection and passes them on as
 * the session's own signals. A connection or its end raises one serial number, which tickets are
 * compared with, and clears what belonged to the link before. The identity is filled in when a
 * group read brings the IMEI while online. Handlers write their fields before they emit, so a slot
 * that queries the session sees the new state.
 */
#include "device_session.h"

#include "device_data.h"
#include "text_codec.h"
#include "usb_handler.h"

#include <algorithm>

namespace {

constexpr quint16 kImeiParam = 5;
constexpr quint16 kFirmwareParam = 2;
constexpr quint16 kModemParam = 3;
constexpr quint16 kGpsParam = 4;

// A text parameter up to its first zero byte.
QByteArray text_value(const DeviceData &data, quint16 id)
{
    const QByteArray v = data.param_value(id);
    // Without a zero byte, indexOf gives -1 and the value is returned whole.
    const int end = v.indexOf('\0');
    return end < 0 ? v : v.left(end);
}

} // namespace

DeviceSession::DeviceSession(usb_handler *engine, DeviceData &data, QObject *parent)
    : QObject(parent), engine_(engine), data_(data)
{
    connect(engine_, &usb_handler::device_connected, this, &DeviceSession::on_connected);
    connect(engine_, &usb_handler::device_disconnected, this, &DeviceSession::on_disconnected);
    connect(engine_, &usb_handler::device_type_received, this, &DeviceSession::on_type_received);
    connect(engine_, &usb_handler::operation_done, this, &DeviceSession::on_operation_done);
    connect(engine_, &usb_handler::pin_request, this, [this] { ++pin_refusals_; });
    connect(engine_, &usb_handler::upload_refused, this, [this](int operation, int reason) {
        refused_operation_ = operation;
        refusal_reason_ = reason;
    });
    // The identity is whatever this connection read of it, never a value left
    // in the store by the tracker before.
    connect(engine_, &usb_handler::group_read_done, this, [this](int, const QList<quint16> &received) {
        if (online_ && received.contains(kImeiParam))
            take_identity();
    });
}

bool DeviceSession::ask(const std::function<bool()> &question) const
{
    // The ticket is taken before the question runs and compared after it. Asked at serial 3, a
    // loss (4) and a new connection (5) turn even a yes into false.
    const Ticket asked = ticket();
    return question() && ticket() == asked;
}

void DeviceSession::choose_relay_device(const TDeviceToConfigInfo &device, const QString &title)
{
    link_.via_relay = true;
    link_.device = device;
    link_.title = title;
}

TDeviceToConnect DeviceSession::reconnect_target() const
{
    TDeviceToConnect dev;
    if (relay_listed_ && link_.via_relay) {
        dev.device = link_.device;
        dev.via_relay = 1;
    }
    return dev;
}

void DeviceSession::on_connected()
{
    online_ = 1;
    ++serial_;
    ++connections_;
    identity_ = Identity();
    identity_.device_type = data_.device_type();
    operation_ = -1;
    was_lost_ = false;
    pin_tried_ = false;
    pin_refusals_ = 0;
    forget_refusal();
    emit connected();
}

void DeviceSession::on_disconnected(bool gone)
{
    // Settled before anyone hears of it: what arrives while the owner tells the
    // user (the end of the transfer under way, an answer to a question) finds
    // the device gone.
    const bool was_online = online_ != 0;
    online_ = 0;
    ++serial_;
    // Kept apart from operation_, which the owner may clear with end_operation() while it handles
    // the signals below.
    operation_at_end_ = operation_;
    was_lost_ = gone;
    pin_tried_ = false;
    identity_ = Identity();
    relay_listed_ = false;
    link_ = Link();
    emit disconnected(gone);
    // An attempt that ends before the device was online emits disconnected() alone.
    if (gone && was_online)
        emit lost();
}

void DeviceSession::on_type_received()
{
    identity_.device_type = data_.device_type();
}

void DeviceSession::on_operation_done(int operation, int result)
{
    last_operation_ = operation;
    last_result_ = result;
    // Cleared before the signal so that an old claim cannot hide this end, and after it so that a
    // claim made by a slot does not outlast the report.
    claimed_ = false;
    emit operation_ended(operation, result);
    claimed_ = false;
}

void DeviceSession::take_identity()
{
    const QByteArray imei = text_value(data_, kImeiParam).left(16);
    const bool digits = !imei.isEmpty()
                        && std::all_of(imei.cbegin(), imei.cend(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        return;
    // A repeated read of the same IMEI refreshes the versions and the time without a second
    // identified(). Since on_connected() empties the identity, the first read of each connection
    // counts as news, even for the same tracker.
    const bool news = identity_.imei != QLatin1String(imei);
    identity_.imei = QString::fromLatin1(imei);
    identity_.device_type = data_.device_type();
    identity_.firmware = decode_cp1251(text_value(data_, kFirmwareParam));
    identity_.modem = decode_cp1251(text_value(data_, kModemParam));
    identity_.gps = decode_cp1251(text_value(data_, kGpsParam));
    identity_.read_at = QDateTime::currentDateTimeUtc();
    if (news)
        emit identified();
}
