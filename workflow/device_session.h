// What is known of the tracker reached now, without any widget: how it is
// reached (USB, or a relay and the device it lists), who it is once read (IMEI,
// type, versions), which connection this is, the operation its owner has under
// way and how the last one ended, the PIN and the device's refusals, and the
// loss. One per window, one per device action of the tool.
//
// A question asked of the user takes its time, and the tracker may go, or
// another come, meanwhile: ask it through ask(), which says whether the answer
// still holds. That is the only place the question is answered.
#pragma once

#include "relay_messages.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class DeviceData;
class usb_handler;

class DeviceSession : public QObject
{
    Q_OBJECT

public:
    // The tracker's identity as read from it; empty until read.
    struct Identity {
        QString imei;          // digits only, else empty
        quint8 device_type = 0;
        QString firmware;      // the main firmware's version text
        QString modem;
        QString gps;
        QDateTime read_at;     // when the identity was read (UTC)
    };

    // How the tracker is reached. A relay device is chosen from the relay's
    // list; until then (and over USB) `via_relay` is false.
    struct Link {
        bool via_relay = false;
        TDeviceToConfigInfo device{};
        QString title;  // the relay's entry as the user chose it; empty for USB
    };

    // Connections end and begin while a question is open: a ticket names the
    // one it was asked about.
    using Ticket = quint64;

    // Hears the engine; made before anyone else connects to it, so that its
    // state is settled when their slots run.
    DeviceSession(usb_handler *engine, DeviceData &data, QObject *parent = nullptr);

    usb_handler *engine() const { return engine_; }
    DeviceData &data() const { return data_; }

    bool online() const { return online_ != 0; }
    // The validity byte the state values read (1 while a device is connected).
    const quint8 *online_flag() const { return &online_; }
    // Counts connections and their ends; 0 before the first connection.
    quint64 serial() const { return serial_; }
    // How many times the device accepted the PIN.
    int connections() const { return connections_; }
    Ticket ticket() const { return serial_; }
    // The tracker of `ticket` is still the one connected.
    bool still(Ticket ticket) const { return online_ != 0 && ticket == serial_; }
    // Runs `question` (a dialog: connections end and begin while it is open)
    // and is true when it said yes and the link is as it was when asked: the
    // same connection, or still none. The answer is for what it was asked about.
    bool ask(const std::function<bool()> &question) const;

    const Link &link() const { return link_; }
    // The relay listed its devices; one may be chosen from it.
    void relay_listed() { relay_listed_ = true; }
    bool relay_list_valid() const { return relay_listed_; }
    // The relay device the next connection goes to.
    void choose_relay_device(const TDeviceToConfigInfo &device, const QString &title);
    // Where a reconnection goes (after a PIN): the relay device chosen, or USB.
    TDeviceToConnect reconnect_target() const;

    bool has_identity() const { return !identity_.imei.isEmpty(); }
    const Identity &identity() const { return identity_; }

    // The operation the owner began and has not ended yet (usb_handler::OP_*), or -1.
    int operation() const { return operation_; }
    void begin_operation(int operation) { operation_ = operation; }
    void end_operation() { operation_ = -1; }
    // What the owner had under way when the connection last ended, or -1.
    int operation_at_end() const { return operation_at_end_; }
    // The last operation that ended, and its result (usb_handler::RESULT_*).
    int last_operation() const { return last_operation_; }
    int last_result() const { return last_result_; }
    // A workflow that took the end being reported as a step of its own claims
    // it, so that the owner's usual ending of operations does not see it.
    void claim_operation_end() { claimed_ = true; }
    bool operation_end_claimed() const { return claimed_; }

    // The device refused `operation` (usb_handler::REFUSED_*), or 0: told
    // before the operation ends, forgotten by the next refusal or forget_refusal().
    int refusal(int operation) const { return operation == refused_operation_ ? refusal_reason_ : 0; }
    void forget_refusal() { refused_operation_ = -1; refusal_reason_ = 0; }
    // The reason of the latest refusal not forgotten, whichever operation it ended.
    int last_refusal() const { return refusal_reason_; }

    // The user typed a PIN for this connection attempt; the device's refusals of it.
    void pin_entered() { pin_tried_ = true; }
    bool pin_tried() const { return pin_tried_; }
    // A new attempt: no PIN typed yet.
    void forget_pin() { pin_tried_ = false; }
    int pin_refusals() const { return pin_refusals_; }

    // The last connection ended because the device stopped answering.
    bool was_lost() const { return was_lost_; }

signals:
    void connected();
    // The IMEI (and versions) were read for this connection.
    void identified();
    // The connection ended; `lost`: the device stopped answering.
    void disconnected(bool lost);
    void lost();
    void operation_ended(int operation, int result);

private:
    void on_connected();
    void on_disconnected(bool lost);
    void on_operation_done(int operation, int result);
    void on_type_received();
    void take_identity();

    usb_handler *engine_;
    DeviceData &data_;
    quint8 online_ = 0;
    quint64 serial_ = 0;
    int connections_ = 0;
    Link link_;
    bool relay_listed_ = false;
    Identity identity_;
    int operation_ = -1;
    int operation_at_end_ = -1;
    int last_operation_ = -1;
    int last_result_ = 0;
    bool claimed_ = false;
    int refused_operation_ = -1;
    int refusal_reason_ = 0;
    bool pin_tried_ = false;
    int pin_refusals_ = 0;
    bool was_lost_ = false;
};
