// The CAN co-processor's update: the firmware fetched from the CAN-LOG update
// service (on a thread of its own, since the exchange blocks for seconds),
// handed to the tracker as "CANPRO", and the co-processor followed once a
// second until its update percentage reaches 100, or stops moving.
//
// Lives in its owner's thread and hears the engine through the device
// session, ending itself when the device goes; what the owner
// shows of each step, and which firmware a list offers, it decides through
// its Host.
#pragma once

#include "can_boot_info.h"
#include "can_loader.h"
#include "can_service_config.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <thread>

class DeviceData;
class DeviceSession;
class usb_handler;

class CanUpdate : public QObject
{
    Q_OBJECT

public:
    enum class Step { Idle, Exchange, Send, Follow, Version };

    struct Result {
        enum Outcome {
            Updated,         // the co-processor reached 100 %; `info` is what it runs now
            ServiceRefused,  // the service gave no image (`service_result`); nothing was sent
            NotSent,         // the image came, the device had gone
            SendFailed,      // the tracker did not take the image (`send_result`)
            Stalled,         // no progress for the stall limit
            Lost,            // the device stopped answering, or went, while it was followed
        };
        Outcome outcome = Lost;
        int service_result = 0;
        int send_result = 0;
        TCan_boot_inf info{};
    };

    class Host
    {
    public:
        virtual ~Host() = default;
        // The exchange's step, in the owner's thread.
        virtual void exchange_step(Can_loader_step step, quint64 bytes)
        {
            Q_UNUSED(step);
            Q_UNUSED(bytes);
        }
        // Which firmware of the service's list; false to cancel. In the owner's thread.
        virtual bool choose_firmware(const QStringList &labels, QString *chosen)
        {
            Q_UNUSED(labels);
            Q_UNUSED(chosen);
            return false;
        }
        // The service answered (CAN_UPD_*); the image goes to the tracker next when it brought one.
        virtual void exchange_done(int result) { Q_UNUSED(result); }
        // The image is about to go to the tracker; false leaves it unsent (NotSent).
        virtual bool may_send() { return true; }
        virtual void sending() {}
        // The tracker took the image; its co-processor is followed from now on.
        virtual void following() {}
        // The co-processor's update percentage, each time it changes.
        virtual void percent(int percent) { Q_UNUSED(percent); }
        virtual void finished(const Result &result) = 0;
    };

    CanUpdate(DeviceSession &device, Host &host, QObject *parent = nullptr);
    ~CanUpdate() override;

    void set_service(const Can_service_config &config) { service_ = config; }
    // Following gives up after this long without a new percentage.
    void set_stall_limit(int seconds) { stall_limit_ms_ = qint64(seconds) * 1000; }

    // Starts for the co-processor `info` describes (nothing while busy()); `password` is wiped once
    // handed to the exchange. `choose`: the firmware comes from the service's
    // list (Host::choose_firmware), else the one for this version.
    void start(const TCan_boot_inf &info, const QString &login, QString &password, bool choose);
    bool running() const { return step_ != Step::Idle; }
    // Asking the service or handing the image over: no other update can start
    // (while one is only followed, a new one can).
    bool busy() const { return step_ == Step::Exchange || step_ == Step::Send; }
    Step step() const { return step_; }
    // The device went (heard from the session), or the owner gave up: nothing
    // more is sent or followed. An exchange under way still ends (it cannot be
    // cut short), with NotSent for an image.
    void abandon();

signals:
    // From the exchange's thread, to this object's.
    void exchange_report(quint64 run, int step, quint64 bytes, QPrivateSignal);
    void choice_wanted(quint64 run, QPrivateSignal);
    void exchange_result(quint64 run, int result, QByteArray image, QPrivateSignal);

private:
    void on_exchange_report(quint64 run, int step, quint64 bytes);
    void on_choice_wanted(quint64 run);
    void exchange_ended(quint64 run, int result, const QByteArray &image);
    void poll();
    void device_gone();
    void on_operation_done(int operation, int result);
    void on_group_read(int group, const QList<quint16> &received);
    void finish(const Result &result);

    usb_handler *engine_;
    DeviceData &data_;
    Host &host_;
    Can_service_config service_ = Can_service_config::defaults();
    qint64 stall_limit_ms_ = 120000;
    Step step_ = Step::Idle;
    quint64 run_ = 0;  // counts starts and abandons: a late report never reaches a later run
    struct Handover;
    std::shared_ptr<Handover> handover_;
    std::unique_ptr<Can_loader> loader_;
    std::thread exchange_;
    QTimer poll_timer_;
    QElapsedTimer since_progress_;
    bool device_gone_ = false;   // while the exchange runs
    bool polling_ = false;       // a CAN information read is under way
    bool percent_in_ = false;    // the latest read brought the percentage
    int shown_ = -1;             // the percentage last told
    int last_below_100_ = 0;     // a first 100 is an earlier update's
};
