#include "can_update.h"

#include "device_data.h"
#include "device_requests.h"
#include "device_session.h"
#include "param_dictionary.h"
#include "usb_handler.h"

#include <QMetaObject>

#include <condition_variable>
#include <cstring>
#include <mutex>

// The exchange's waits on the owner: a firmware list's answer. Closed when the
// owner goes, so that an exchange never waits for an answer that cannot come.
struct CanUpdate::Handover {
    std::mutex m;
    std::condition_variable answered;
    bool closed = false;
    bool asked = false;
    QStringList labels;     // the list to choose from
    quint64 answered_run = 0;
    bool ok = false;
    QString chosen;
};

CanUpdate::CanUpdate(DeviceSession &device, Host &host, QObject *parent)
    : QObject(parent), engine_(device.engine()), data_(device.data()), host_(host),
      handover_(std::make_shared<Handover>())
{
    poll_timer_.setInterval(1000);
    connect(&poll_timer_, &QTimer::timeout, this, &CanUpdate::poll);
    connect(&device, &DeviceSession::operation_ended, this, &CanUpdate::on_operation_done);
    connect(&device, &DeviceSession::disconnected, this, &CanUpdate::device_gone);
    connect(engine_, &usb_handler::group_read_done, this, &CanUpdate::on_group_read);
    connect(this, &CanUpdate::exchange_report, this, &CanUpdate::on_exchange_report, Qt::QueuedConnection);
    connect(this, &CanUpdate::choice_wanted, this, &CanUpdate::on_choice_wanted, Qt::QueuedConnection);
    connect(this, &CanUpdate::exchange_result, this, &CanUpdate::exchange_ended, Qt::QueuedConnection);
}

CanUpdate::~CanUpdate()
{
    // The exchange ends within its own time-outs; nothing of it is heard now.
    ++run_;
    {
        std::lock_guard<std::mutex> lock(handover_->m);
        handover_->closed = true;
    }
    handover_->answered.notify_all();
    if (exchange_.joinable())
        exchange_.join();
}

void CanUpdate::start(const TCan_boot_inf &info, const QString &login, QString &password, bool choose)
{
    if (busy() || exchange_.joinable()) {
        password.fill(QChar(0));
        return;
    }
    // A new update while an earlier one is followed: that one is not followed further.
    poll_timer_.stop();
    polling_ = false;
    const quint64 run = ++run_;
    step_ = Step::Exchange;
    device_gone_ = false;
    loader_ = std::make_unique<Can_loader>(service_);
    Can_loader *loader = loader_.get();
    loader->set_login_data(login, password);
    password.fill(QChar(0));
    // Every hand-over from the exchange's thread is a queued signal (which the
    // race checker is told of) or goes through the hand-over's lock.
    loader->set_observer([this, run](Can_loader_step step, quint64 bytes) {
        emit exchange_report(run, int(step), bytes, QPrivateSignal());
    });
    const std::shared_ptr<Handover> handover = handover_;
    const Firmware_chooser chooser = [this, handover, run](const QStringList &labels, QString *chosen) {
        std::unique_lock<std::mutex> lock(handover->m);
        if (handover->closed)
            return false;
        handover->labels = labels;
        handover->asked = true;
        handover->answered_run = 0;
        lock.unlock();
        emit choice_wanted(run, QPrivateSignal());
        lock.lock();
        handover->answered.wait(lock, [&] { return handover->answered_run == run || handover->closed; });
        handover->asked = false;
        if (handover->answered_run != run)
            return false;
        *chosen = handover->chosen;
        return handover->ok;
    };
    exchange_ = std::thread([this, loader, info, choose, chooser, run] {
        QByteArray image;
        const int result = loader->download_firmware(info, &image, choose, chooser);
        emit exchange_result(run, result, image, QPrivateSignal());
    });
}

void CanUpdate::on_exchange_report(quint64 run, int step, quint64 bytes)
{
    if (run == run_ && step_ == Step::Exchange)
        host_.exchange_step(Can_loader_step(step), bytes);
}

void CanUpdate::on_choice_wanted(quint64 run)
{
    QStringList labels;
    {
        std::lock_guard<std::mutex> lock(handover_->m);
        if (!handover_->asked)
            return;
        labels = handover_->labels;
    }
    QString chosen;
    const bool ok = run == run_ && host_.choose_firmware(labels, &chosen);
    {
        std::lock_guard<std::mutex> lock(handover_->m);
        handover_->chosen = chosen;
        handover_->ok = ok;
        handover_->answered_run = run;
    }
    handover_->answered.notify_all();
}

void CanUpdate::exchange_ended(quint64 run, int result, const QByteArray &image)
{
    if (exchange_.joinable())
        exchange_.join();
    loader_.reset();
    if (run != run_ || step_ != Step::Exchange) {
        // Abandoned meanwhile: the owner was told of the device's going.
        return;
    }
    host_.exchange_done(result);
    if (run != run_)
        return;
    Result r;
    r.service_result = result;
    if (result != CAN_UPD_OK) {
        r.outcome = Result::ServiceRefused;
        finish(r);
        return;
    }
    if (device_gone_ || !host_.may_send() || run != run_) {
        // Never hand the image to whatever tracker is connected later.
        if (run != run_)
            return;
        r.outcome = Result::NotSent;
        finish(r);
        return;
    }
    step_ = Step::Send;
    host_.sending();
    engine_->upload_can_fw_to_device(image);
}

void CanUpdate::abandon()
{
    if (step_ == Step::Exchange) {
        // The exchange cannot be cut short: its end is heard, and nothing is sent.
        device_gone_ = true;
        return;
    }
    ++run_;
    step_ = Step::Idle;
    poll_timer_.stop();
    polling_ = false;
}

void CanUpdate::device_gone()
{
    if (step_ == Step::Idle || step_ == Step::Exchange) {
        abandon();
        return;
    }
    // The transfer's own end follows, and says how it went.
    if (step_ == Step::Send)
        return;
    // Followed: the update ends with the device.
    Result r;
    r.outcome = Result::Lost;
    finish(r);
}

void CanUpdate::poll()
{
    if (step_ != Step::Follow || polling_)
        return;
    if (since_progress_.elapsed() >= stall_limit_ms_) {
        Result r;
        r.outcome = Result::Stalled;
        finish(r);
        return;
    }
    polling_ = true;
    percent_in_ = false;
    engine_->download_can_info();
}

void CanUpdate::on_group_read(int group, const QList<quint16> &received)
{
    if (group == kGroupCanInfo && polling_)
        percent_in_ = received.contains(kParamCanUpdatePercent);
}

void CanUpdate::on_operation_done(int operation, int result)
{
    if (step_ == Step::Send && operation == usb_handler::OP_CAN_FIRMWARE) {
        if (result != usb_handler::RESULT_DONE) {
            Result r;
            r.outcome = Result::SendFailed;
            r.send_result = result;
            finish(r);
            return;
        }
        step_ = Step::Follow;
        shown_ = -1;
        last_below_100_ = 0;
        since_progress_.start();
        poll_timer_.start();
        host_.following();
        return;
    }
    if (operation != usb_handler::OP_CAN_INFO || !polling_)
        return;
    polling_ = false;
    if (result == usb_handler::RESULT_NO_ANSWER) {
        Result r;
        r.outcome = Result::Lost;
        finish(r);
        return;
    }
    if (step_ == Step::Version) {
        Result r;
        r.outcome = Result::Updated;
        r.info = data_.can_boot_info();
        finish(r);
        return;
    }
    // An invalid record or a percentage that did not arrive: the next reading may.
    if (step_ != Step::Follow || result != usb_handler::RESULT_DONE || !percent_in_)
        return;
    const QByteArray value = data_.param_value(kParamCanUpdatePercent);
    if (value.size() != int(sizeof(float)))
        return;
    float percent = 0;
    std::memcpy(&percent, value.constData(), sizeof percent);
    // The tracker's bytes: only a percentage is one.
    if (!(percent >= 0.0f && percent <= 100.0f))
        return;
    const int whole = int(percent);
    if (whole != shown_) {
        shown_ = whole;
        since_progress_.restart();
        host_.percent(whole);
    }
    if (percent == 100.0f) {
        // A first 100 is an earlier update's: this one has not begun.
        if (last_below_100_ > 50) {
            // One more read: the version the co-processor now runs.
            step_ = Step::Version;
            poll_timer_.stop();
            polling_ = true;
            engine_->download_can_info();
        }
    } else {
        last_below_100_ = whole;
    }
}

void CanUpdate::finish(const Result &result)
{
    step_ = Step::Idle;
    poll_timer_.stop();
    polling_ = false;
    host_.finished(result);
}
