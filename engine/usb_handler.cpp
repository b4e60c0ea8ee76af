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
    connect(timer, &QTimer::timeout, timer, [this] { wake(); });
    timer->start(kSafetyPassMs);
    loop_timer = timer;
}

void usb_handler::wake()
{
    // One queued pass in the worker thread unless one is already waiting; none
    // once the timer is stopped, as before, since the engine's end follows.
    if (!stopped_ && !pass_queued_.exchange(true))
        QMetaObject::invokeMethod(this, "main_loop", Qt::QueuedConnection);
}

usb_handler::~usb_handler()
{
    QTimer *timer = loop_timer.exchange(nullptr);
    if (!timer)
        return;
    if (timer->thread() == QThread::currentThread())
        delete timer;
    else
        timer->deleteLater();
}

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
    // The one-shot commands of steps 17 to 24, in that order.
    static const struct {
        std::atomic<bool> usb_handler::*request;
        quint8 command;
        const char *done_text;
        const char *error_text;  // none: a failure shows no text of its own
        bool closes;             // the device starts over: the program ends the connection
    } commands[] = {
        {&usb_handler::reset_device_req, CMD_RESTART,
         QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда на перезагрузку устройства - устройство отключено"),
         nullptr, true},
        {&usb_handler::clean_bb_req, CMD_CLEAR_BLACK_BOX,
         QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда на очистку черного ящика - устройство отключено"),
         nullptr, true},
        {&usb_handler::tofactory_req, CMD_FACTORY_RESET,
         QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда на сброс к заводским настройкам - устройство отключено"),
         nullptr, true},
        {&usb_handler::take_photo_req, CMD_TAKE_PHOTO, QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Сделать фото\""),
         QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Сделать фото\""), false},
        {&usb_handler::blinker_flash_req, CMD_BLINKER_FLASH,
         QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Моргнуть габаритами\""),
         QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Моргнуть габаритами\""), false},
        {&usb_handler::open_doors_req, CMD_OPEN_DOORS, QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Открыть двери\""),
         QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Открыть двери\""), false},
        {&usb_handler::close_doors_req, CMD_CLOSE_DOORS, QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Закрыть двери\""),
         QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Закрыть двери\""), false},
        {&usb_handler::open_driverdoor_req, CMD_OPEN_DRIVER_DOOR,
         QT_TRANSLATE_NOOP("usb_handler", "Отправлена команда \"Открыть дверь водителя\""),
         QT_TRANSLATE_NOOP("usb_handler", "Ошибка выполнения команды \"Открыть дверь водителя\""), false},
    };

    // The steps in their fixed order. A step that ended the connection leaves
    // the later requests pending for the next one.
    if (connected && update_state && regular_tick)
        poll_state();
    if (connected && download_settings_req)
        download_settings();
    if (connected && upload_settings_req)
        upload_settings();
    // After the upload: asked together, the read-back sees what was just sent.
    if (connected && read_settings_copy_req)
        read_settings_copy();
    if (connected && start_add_keys_req)
        start_add_keys();
    if (connected && stop_add_keys_req)
        stop_add_keys();
    if (connected && start_add_temp_req)
        start_add_temp();
    if (connected && stop_add_temp_req)
        stop_add_temp();
    if (connected && firmware_req)
        upload_firmware();
    if (connected && download_log_req)
        download_log();
    if (connected && reset_odo_req)
        reset_odo();
    if (connected && reset_tripcounter_req)
        reset_tripcounter();
    if (connected && reset_motohours_req)
        reset_motohours();
    for (int server = 1; server <= 4; ++server)
        if (connected && reset_traffic_req[server - 1])
            reset_traffic(server);
    for (const auto &c : commands) {
        if (connected && this->*c.request) {
            this->*c.request = false;
            run_command(c.command, c.done_text, c.error_text, c.closes);
        }
    }
    if (connected && upload_can_fw_req)
        upload_can_firmware();
    if (connected && can_info_req && data_->caps().has_can)
        read_can_info();
    if (connected && set_output != 0)
        switch_output(kParamOutputBase, set_output, 1);
    if (connected && reset_output != 0)
        switch_output(kParamOutputBase, reset_output, 0);
    if (connected && set_ext_output != 0)
        switch_output(kParamExtOutputBase, set_ext_output, 1);
    if (connected && reset_ext_output != 0)
        switch_output(kParamExtOutputBase, reset_ext_output, 0);
    if (connected && get_imei_req)
        read_identity();
}

void usb_handler::start_connection(TDeviceToConnect _dev)
{
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        device_to_connect = _dev;
    }
    start_connection_req = true;
    wake();
}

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

void usb_handler::on_start_add_keys() { start_add_keys_req = true; wake(); }
void usb_handler::on_stop_add_keys() { stop_add_keys_req = true; wake(); }
void usb_handler::on_start_add_temp() { start_add_temp_req = true; wake(); }
void usb_handler::on_stop_add_temp() { stop_add_temp_req = true; wake(); }
void usb_handler::on_start_update_state() { update_state = true; wake(); }
void usb_handler::on_stop_update_state() { update_state = false; }
void usb_handler::on_regular_timer() { regular_tick = true; wake(); }
void usb_handler::on_current_state_tab_changed(int index) { current_state_group = index; }
void usb_handler::on_get_imei_command(const QList<quint16> &only)
{
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        identity_ids_ = only;
    }
    get_imei_req = true;
    wake();
}
void usb_handler::on_download_settings() { download_settings_req = true; wake(); }
void usb_handler::on_upload_settings() { upload_settings_req = true; wake(); }
void usb_handler::on_read_settings_copy() { read_settings_copy_req = true; wake(); }
void usb_handler::on_download_log() { download_log_req = true; wake(); }
void usb_handler::on_reset_odo() { reset_odo_req = true; wake(); }
void usb_handler::on_reset_tripcounter() { reset_tripcounter_req = true; wake(); }
void usb_handler::on_reset_motohours() { reset_motohours_req = true; wake(); }
void usb_handler::on_reset_traffic1() { reset_traffic_req[0] = true; wake(); }
void usb_handler::on_reset_traffic2() { reset_traffic_req[1] = true; wake(); }
void usb_handler::on_reset_traffic3() { reset_traffic_req[2] = true; wake(); }
void usb_handler::on_reset_traffic4() { reset_traffic_req[3] = true; wake(); }
void usb_handler::on_set_digital_output_1() { set_output = 1; wake(); }
void usb_handler::on_set_digital_output_2() { set_output = 2; wake(); }
void usb_handler::on_reset_digital_output_1() { reset_output = 1; wake(); }
void usb_handler::on_reset_digital_output_2() { reset_output = 2; wake(); }

void usb_handler::on_set_digital_output(int n)
{
    if (n >= 1 && n <= 5)
        set_output = quint8(n);
    wake();
}

void usb_handler::on_reset_digital_output(int n)
{
    if (n >= 1 && n <= 5)
        reset_output = quint8(n);
    wake();
}

void usb_handler::on_set_ext_digital_output(int n)
{
    if (n >= 1 && n <= 15)
        set_ext_output = quint8(n);
    wake();
}

void usb_handler::on_reset_ext_digital_output(int n)
{
    if (n >= 1 && n <= 15)
        reset_ext_output = quint8(n);
    wake();
}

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
    const struct {
        const char *name;
        const std::atomic<bool> &flag;
    } flags[] = {
        {"reset_odo", reset_odo_req},         {"reset_tripcounter", reset_tripcounter_req},
        {"reset_motohours", reset_motohours_req}, {"reset_device", reset_device_req},
        {"tofactory", tofactory_req},         {"clean_bb", clean_bb_req},
        {"take_photo", take_photo_req},       {"blinker_flash", blinker_flash_req},
        {"open_doors", open_doors_req},       {"close_doors", close_doors_req},
        {"open_driverdoor", open_driverdoor_req}, {"irq", irq},
    };
    QStringList pending;
    for (const auto &f : flags)
        if (f.flag)
            pending << QLatin1String(f.name);
    for (int i = 0; i < 4; ++i)
        if (reset_traffic_req[i])
            pending << QStringLiteral("reset_traffic %1").arg(i + 1);
    const struct {
        const char *name;
        const std::atomic<quint8> &number;
    } outputs[] = {{"set_output", set_output},
                   {"reset_output", reset_output},
                   {"set_ext_output", set_ext_output},
                   {"reset_ext_output", reset_ext_output}};
    for (const auto &o : outputs)
        if (const quint8 n = o.number)
            pending << QStringLiteral("%1 %2").arg(QLatin1String(o.name)).arg(n);
    return pending;
}

void usb_handler::on_reset_device() { reset_device_req = true; wake(); }
void usb_handler::on_tofactory() { tofactory_req = true; wake(); }
void usb_handler::on_clean_bb() { clean_bb_req = true; wake(); }
void usb_handler::on_take_photo() { take_photo_req = true; wake(); }
void usb_handler::on_blinker_flash() { blinker_flash_req = true; wake(); }
void usb_handler::on_open_doors() { open_doors_req = true; wake(); }
void usb_handler::on_close_doors() { close_doors_req = true; wake(); }
void usb_handler::on_open_driverdoor() { open_driverdoor_req = true; wake(); }
void usb_handler::on_irq() { irq = true; }
void usb_handler::reset_irq() { irq = false; }

void usb_handler::update_firmware(QString selected_filename)
{
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        fw_file_name = selected_filename;
    }
    firmware_req = true;
    wake();
}

void usb_handler::on_device_pin(QString new_pin)
{
    std::lock_guard<std::mutex> lock(request_mutex_);
    pin = new_pin;
}

void usb_handler::on_update_can()
{
    // The CAN update flow drives the upload through upload_can_fw_to_device.
}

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
    upload_can_fw_req = true;
    wake();
}

void usb_handler::download_can_info()
{
    can_info_req = true;
    wake();
}

void usb_handler::set_current_language(uint8_t lang) { current_language = lang; }

void usb_handler::shut_down()
{
    if (port->isOpen())
        port->close(true);
    connected = false;
    deleteLater();
    thread()->quit();
}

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
    emit status_message(tr_text(source), kind);
}

void usb_handler::status_text(const QString &text, StatusKind kind)
{
    emit status_message(text, kind);
}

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

bool usb_handler::via_relay() const
{
    std::lock_guard<std::mutex> lock(request_mutex_);
    return device_to_connect.via_relay != 0;
}

void usb_handler::device_lost()
{
    if (port->isOpen())
        port->close(true);
    if (connected)
        emit device_disconnected(true);
    connected = false;
    drop_device_requests();
}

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
    for (std::atomic<bool> *request :
         {&start_add_keys_req, &stop_add_keys_req, &start_add_temp_req, &stop_add_temp_req, &firmware_req,
          &regular_tick, &download_settings_req, &upload_settings_req, &read_settings_copy_req, &download_log_req,
          &reset_odo_req, &reset_tripcounter_req, &reset_motohours_req, &upload_can_fw_req, &reset_device_req,
          &tofactory_req, &clean_bb_req, &take_photo_req, &blinker_flash_req, &open_doors_req, &close_doors_req,
          &open_driverdoor_req, &can_info_req, &get_imei_req})
        *request = false;
    for (auto &request : reset_traffic_req)
        request = false;
    for (std::atomic<quint8> *output : {&set_output, &reset_output, &set_ext_output, &reset_ext_output})
        *output = 0;
}
