#include "usb_handler.h"

#include "device_data.h"
#include "device_requests.h"
#include "param_dictionary.h"
#include "pexo_config.h"
#include "text_codec.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcEngine, "pexo.engine")

usb_handler::usb_handler(DeviceData *data, QObject *parent) : usb_handler(data, nullptr, parent) {}

// A link passed in is adopted as a child, so this object deletes it; with null the real port is
// created. As a child, either one moves along when this object is moved to the worker thread.
usb_handler::usb_handler(DeviceData *data, DeviceLink *link, QObject *parent)
    : QObject(parent), data_(data), pin(QString::fromLatin1(pexo_config::default_pin))
{
    // Queued signals carry these; the link registers its own records.
    qRegisterMetaType<TCan_boot_inf>("TCan_boot_inf");
    qRegisterMetaType<QList<TDeviceToConfigInfo>>("QList<TDeviceToConfigInfo>");
    qRegisterMetaType<QList<quint16>>("QList<quint16>");
    if (link) {
        port = link;
        port->setParent(this);
    } else {
        real_port = new CConfiguratorHandlerPort(this);
        port = real_port;
    }
    connect(port, &DeviceLink::device_lost, this, &usb_handler::on_device_lost);
    // Every request wakes the dispatcher itself; the timer only catches a
    // request written straight into a flag. Parentless, so it stays in the
    // interface thread.
    auto *timer = new QTimer;
    // The timer is the context object, so the lambda runs in the timer's thread; wake only queues
    // the pass and does no device work there.
    connect(timer, &QTimer::timeout, timer, [this] { wake(); });
    timer->start(kSafetyPassMs);
    loop_timer = timer;
}

// Requests made while a pass is waiting share that pass, which looks at all the flags. The call
// goes by name, so main_loop has to stay invokable through Qt's meta-object system.
void usb_handler::wake()
{
    // One queued pass in the worker thread unless one is already waiting; none
    // once the timer is stopped, as before, since the engine's end follows.
    if (!stopped_ && !pass_queued_.exchange(true))
        QMetaObject::invokeMethod(this, "main_loop", Qt::QueuedConnection);
}

usb_handler::~usb_handler()
{
    // Nobody waits for a pass that will not come.
    std::vector<Barrier> left;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        left.swap(barriers_);
    }
    for (Barrier &b : left)
        b.reached();

    QTimer *timer = loop_timer.exchange(nullptr);
    if (!timer)
        return;
    if (timer->thread() == QThread::currentThread())
        delete timer;
    else
        timer->deleteLater();
}

// Deletes the timer directly, so it has to be called in the timer's own thread. stopped_ is set
// first, so that no further pass is queued.
void usb_handler::stop_timer()
{
    stopped_ = true;
    delete loop_timer.exchange(nullptr);
}

void usb_handler::main_loop()
{
    pass_queued_ = false;
    if (stop_connection_req) {
        port->close(true);
        emit device_disconnected(false);
        connected = false;
        drop_device_requests();
        stop_connection_req = false;
        status(QT_TRANSLATE_NOOP("usb_handler", "Устройство отключено"));
        emit bar_percentage(0);
        return;
    }
    if (!connected) {
        if (start_connection_req)
            connect_sequence();
        // Requests made meanwhile are served in a pass of their own.
        if (connected)
            wake();
        return;
    }
    // Every row in the table's order. A step that ended the connection leaves
    // the later requests to be forgotten with it.
    const TRequest *rows = request_rows();
    for (int i = 0; i < kRequestCount && connected; ++i)
        serve(rows[i]);
}

bool usb_handler::gate_open(const TRequest &r) const
{
    switch (r.gate) {
    case ERequestGate::Always:
        return true;
    case ERequestGate::Polling:
        return update_state;
    case ERequestGate::HasCan:
        return data_->caps().has_can;
    }
    return false;
}

void usb_handler::serve(const TRequest &r)
{
    std::atomic<quint8> &pending = requests_[int(r.id)];
    if (pending == 0 || !gate_open(r))
        return;
    if (r.each_number) {
        for (int n = 1; n <= r.numbers && connected; ++n) {
            const quint8 bit = quint8(1u << (n - 1));
            if (pending.fetch_and(quint8(~bit)) & bit)
                serve_one(r, n);
        }
        return;
    }
    if (r.numbers) {
        // The latest number asked; one asked meanwhile waits for the next pass.
        serve_one(r, pending.exchange(0));
        return;
    }
    if (!r.cleared_after)
        pending = 0;
    serve_one(r, 0);
    if (r.cleared_after)
        pending = 0;
}

void usb_handler::serve_one(const TRequest &r, int number)
{
    switch (r.kind) {
    case ERequestKind::Command:
        run_command(r);
        return;
    case ERequestKind::CounterReset:
        reset_counters(r, number);
        return;
    case ERequestKind::OutputSwitch:
        switch_output(r, number);
        return;
    case ERequestKind::Operation:
        break;
    }
    const TDeviceCaps caps = data_->caps();
    switch (r.id) {
    case ERequest::StatePoll: poll_state(r); break;
    case ERequest::DownloadSettings: download_settings(r); break;
    case ERequest::UploadSettings: upload_settings(r); break;
    case ERequest::ReadSettingsCopy: read_settings_copy(r); break;
    case ERequest::StartAddKeys: set_learning(kSettingKeyLearning, true, kSettingKeys, 0); break;
    case ERequest::StopAddKeys: set_learning(kSettingKeyLearning, false, kSettingKeys, caps.key_count); break;
    case ERequest::StartAddTemp: set_learning(kSettingSensorLearning, true, kSettingSensors, 0); break;
    case ERequest::StopAddTemp:
        set_learning(kSettingSensorLearning, false, kSettingSensors, caps.temp_sensor_count);
        break;
    case ERequest::Firmware: upload_firmware(r); break;
    case ERequest::DownloadLog: download_log(r); break;
    case ERequest::UploadCanFw: upload_can_firmware(r); break;
    case ERequest::CanInfo: read_can_info(r); break;
    case ERequest::Identity: read_identity(); break;
    // Served by their kind above.
    case ERequest::ResetOdo:
    case ERequest::ResetTripcounter:
    case ERequest::ResetMotohours:
    case ERequest::ResetTraffic:
    case ERequest::ResetDevice:
    case ERequest::CleanBb:
    case ERequest::Tofactory:
    case ERequest::TakePhoto:
    case ERequest::BlinkerFlash:
    case ERequest::OpenDoors:
    case ERequest::CloseDoors:
    case ERequest::OpenDriverdoor:
    case ERequest::SetOutput:
    case ERequest::ResetOutput:
    case ERequest::SetExtOutput:
    case ERequest::ResetExtOutput:
        break;
    }
}

void usb_handler::request(ERequest id, int number)
{
    const TRequest &r = request_info(id);
    std::atomic<quint8> &pending = requests_[int(id)];
    if (r.numbers == 0) {
        pending = 1;
    } else if (number < 1 || number > r.numbers) {
        qCDebug(lcEngine) << "No such request number" << request_text(r) << number;
        return;
    } else if (r.each_number) {
        pending.fetch_or(quint8(1u << (number - 1)));
    } else {
        pending = quint8(number);
    }
    wake();
}

// The target is stored before the flag is raised; in the other order the worker could search for
// the previous one.
void usb_handler::start_connection(TDeviceToConnect _dev)
{
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        device_to_connect = _dev;
    }
    start_connection_req = true;
    wake();
}

// Needs no lock or data. Running transfers see the flag between chunks or pieces, and the queued
// pass then closes the port.
void usb_handler::stop_connection()
{
    stop_connection_req = true;
    wake();
}

void usb_handler::update_server_param(TServerAddress addr)
{
    if (!port->updateServerParameters(addr)) {
        relay_unreachable_ = port->relayUnreachable();
        status(QT_TRANSLATE_NOOP("usb_handler", "Невозможно соединиться с сервером"));
        emit operation_done(OP_DEVICE_LIST, RESULT_NO_ANSWER);
        return;
    }
    const QList<TDeviceToConfigInfo> list = port->getServerDeviceList();
    relay_unreachable_ = !port->deviceListReceived() && port->relayUnreachable();
    emit device_list(list);
    // An empty list and no list at all look the same in device_list.
    emit operation_done(OP_DEVICE_LIST, port->deviceListReceived() ? RESULT_DONE : RESULT_NO_ANSWER);
}

void usb_handler::on_start_add_keys() { request(ERequest::StartAddKeys); }
void usb_handler::on_stop_add_keys() { request(ERequest::StopAddKeys); }
void usb_handler::on_start_add_temp() { request(ERequest::StartAddTemp); }
void usb_handler::on_stop_add_temp() { request(ERequest::StopAddTemp); }
void usb_handler::on_start_update_state() { update_state = true; wake(); }
void usb_handler::on_stop_update_state() { update_state = false; }
void usb_handler::on_regular_timer() { request(ERequest::StatePoll); }
void usb_handler::on_current_state_tab_changed(int index) { current_state_group = index; }
void usb_handler::on_get_imei_command(const QList<quint16> &only)
{
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        identity_ids_ = only;
    }
    request(ERequest::Identity);
}
void usb_handler::on_download_settings() { request(ERequest::DownloadSettings); }
void usb_handler::on_upload_settings() { request(ERequest::UploadSettings); }
void usb_handler::on_read_settings_copy() { request(ERequest::ReadSettingsCopy); }
void usb_handler::on_download_log() { request(ERequest::DownloadLog); }
void usb_handler::on_reset_odo() { request(ERequest::ResetOdo); }
void usb_handler::on_reset_tripcounter() { request(ERequest::ResetTripcounter); }
void usb_handler::on_reset_motohours() { request(ERequest::ResetMotohours); }
void usb_handler::on_reset_traffic1() { request(ERequest::ResetTraffic, 1); }
void usb_handler::on_reset_traffic2() { request(ERequest::ResetTraffic, 2); }
void usb_handler::on_reset_traffic3() { request(ERequest::ResetTraffic, 3); }
void usb_handler::on_reset_traffic4() { request(ERequest::ResetTraffic, 4); }
void usb_handler::on_set_digital_output_1() { request(ERequest::SetOutput, 1); }
void usb_handler::on_set_digital_output_2() { request(ERequest::SetOutput, 2); }
void usb_handler::on_reset_digital_output_1() { request(ERequest::ResetOutput, 1); }
void usb_handler::on_reset_digital_output_2() { request(ERequest::ResetOutput, 2); }
void usb_handler::on_set_digital_output(int n) { request(ERequest::SetOutput, n); }
void usb_handler::on_reset_digital_output(int n) { request(ERequest::ResetOutput, n); }
void usb_handler::on_set_ext_digital_output(int n) { request(ERequest::SetExtOutput, n); }
void usb_handler::on_reset_ext_digital_output(int n) { request(ERequest::ResetExtOutput, n); }

#define EXT_OUTPUT_SLOTS(n)                                                                    \
    void usb_handler::on_set_ext_digital_output_##n() { on_set_ext_digital_output(n); }       \
    void usb_handler::on_reset_ext_digital_output_##n() { on_reset_ext_digital_output(n); }
EXT_OUTPUT_SLOTS(1)
EXT_OUTPUT_SLOTS(2)
EXT_OUTPUT_SLOTS(3)
EXT_OUTPUT_SLOTS(4)
EXT_OUTPUT_SLOTS(5)
EXT_OUTPUT_SLOTS(6)
EXT_OUTPUT_SLOTS(7)
EXT_OUTPUT_SLOTS(8)
EXT_OUTPUT_SLOTS(9)
EXT_OUTPUT_SLOTS(10)
EXT_OUTPUT_SLOTS(11)
EXT_OUTPUT_SLOTS(12)
EXT_OUTPUT_SLOTS(13)
EXT_OUTPUT_SLOTS(14)
EXT_OUTPUT_SLOTS(15)
#undef EXT_OUTPUT_SLOTS

QStringList usb_handler::pending_requests() const
{
    QStringList pending;
    const TRequest *rows = request_rows();
    for (int i = 0; i < kRequestCount; ++i) {
        const TRequest &r = rows[i];
        const quint8 state = requests_[i];
        if (state == 0)
            continue;
        if (r.each_number) {
            for (int n = 1; n <= r.numbers; ++n)
                if (state & (1u << (n - 1)))
                    pending << request_text(r, n);
        } else {
            pending << request_text(r, r.numbers ? state : 0);
        }
    }
    if (irq)
        pending << QStringLiteral("irq");
    return pending;
}

void usb_handler::on_reset_device() { request(ERequest::ResetDevice); }
void usb_handler::on_tofactory() { request(ERequest::Tofactory); }
void usb_handler::on_clean_bb() { request(ERequest::CleanBb); }
void usb_handler::on_take_photo() { request(ERequest::TakePhoto); }
void usb_handler::on_blinker_flash() { request(ERequest::BlinkerFlash); }
void usb_handler::on_open_doors() { request(ERequest::OpenDoors); }
void usb_handler::on_close_doors() { request(ERequest::CloseDoors); }
void usb_handler::on_open_driverdoor() { request(ERequest::OpenDriverdoor); }
void usb_handler::on_irq() { irq = true; }
void usb_handler::reset_irq() { irq = false; }

void usb_handler::update_firmware(QString selected_filename)
{
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        fw_file_name = selected_filename;
    }
    request(ERequest::Firmware);
}

// Stores the PIN without a flag or a wake; it does not start an attempt by itself, so
// start_connection has to follow.
void usb_handler::on_device_pin(QString new_pin)
{
    std::lock_guard<std::mutex> lock(request_mutex_);
    pin = new_pin;
}

void usb_handler::on_update_can()
{
    // The CAN update flow drives the upload through upload_can_fw_to_device.
}

// Answers the port's own report of a loss, so unlike device_lost it does not close the port. The
// check of connected keeps a loss from being announced twice.
void usb_handler::on_device_lost()
{
    if (connected)
        emit device_disconnected(true);
    connected = false;
    drop_device_requests();
}

void usb_handler::upload_can_fw_to_device(QByteArray filedata)
{
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        can_fw_data = filedata;
    }
    request(ERequest::UploadCanFw);
}

void usb_handler::download_can_info() { request(ERequest::CanInfo); }

void usb_handler::post_barrier(std::function<void()> reached, bool pass)
{
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        barriers_.push_back(Barrier{pass, std::move(reached)});
    }
    QMetaObject::invokeMethod(this, "serve_barriers", Qt::QueuedConnection);
}

void usb_handler::serve_barriers()
{
    std::vector<Barrier> due;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        due.swap(barriers_);
    }
    for (Barrier &b : due) {
        if (b.pass)
            main_loop();
        b.reached();
    }
}

void usb_handler::set_current_language(uint8_t lang) { current_language = lang; }

// Closes the port and ends the worker thread without announcing a disconnection. Deletion is
// requested before the event loop is told to quit; Qt carries out such deletions as the thread
// finishes.
void usb_handler::shut_down()
{
    if (port->isOpen())
        port->close(true);
    connected = false;
    deleteLater();
    thread()->quit();
}

// Language 0 shows the source text itself. Any other language falls back to it when there is no
// translator or no translation, so a message is never blank for that reason. The context
// "usb_handler" has to match the one in the QT_TRANSLATE_NOOP marks.
QString usb_handler::tr_text(const char *source) const
{
    if (current_language != 0 && translator_) {
        const QString t = translator_->translate("usb_handler", source);
        if (!t.isEmpty())
            return t;
    }
    return QString::fromUtf8(source);
}

void usb_handler::status(const char *source, StatusKind kind)
{
    if (!source)
        return;
    emit status_message(tr_text(source), kind);
}

void usb_handler::status_text(const QString &text, StatusKind kind)
{
    emit status_message(text, kind);
}

// Falls back to the number itself when the dictionary has no such id. Otherwise the name is cut at
// its first zero byte before it is decoded.
QString usb_handler::param_name(quint16 id) const
{
    QByteArray name;
    int slot;
    quint8 type;
    const bool english = current_language != 0;
    if ((english ? get_param_en(id, &name, &slot, &type) : get_param_ru(id, &name, &slot, &type)) == 0)
        return QString::number(id);
    return decode_cp1251(name.left(name.indexOf('\0')));
}

// Tells how the stored target is to be reached, whether or not a connection exists.
bool usb_handler::via_relay() const
{
    std::lock_guard<std::mutex> lock(request_mutex_);
    return device_to_connect.via_relay != 0;
}

// Ends the connection from this side after a failure and announces it as a loss.
void usb_handler::device_lost()
{
    if (port->isOpen())
        port->close(true);
    // Tested after the port is closed: if closing made the port report a loss, on_device_lost has
    // already announced it and cleared connected.
    if (connected)
        emit device_disconnected(true);
    connected = false;
    drop_device_requests();
}

// The deliberate end, used when the device starts over after a command or new firmware; false
// tells listeners it was not a loss.
void usb_handler::close_connection()
{
    if (port->isOpen())
        port->close(true);
    emit device_disconnected(false);
    connected = false;
    drop_device_requests();
}

void usb_handler::drop_device_requests()
{
    for (std::atomic<quint8> &request : requests_)
        request = 0;
}
