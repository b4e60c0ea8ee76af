// What each dispatcher step does, with its status texts.
#include "usb_handler.h"

#include "device_data.h"
#include "device_requests.h"
#include "param_dictionary.h"
#include "settings_signature.h"

#include <QFile>
#include <QFileInfo>

void usb_handler::connect_sequence()
{
    start_connection_req = false;
    // Whatever was asked while no device was connected was asked of another.
    drop_device_requests();
    status(QT_TRANSLATE_NOOP("usb_handler", "Поиск устройства"));
    TDeviceToConnect target;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        target = device_to_connect;
    }
    const EPexo_connect_to_dev_res found = port->findDevice(target);
    relay_unreachable_ = target.via_relay && found != CONNECT_OK && port->relayUnreachable();
    switch (found) {
    case CONNECT_OK:
        break;
    case CONNECT_NOT_FOUND:
        status(QT_TRANSLATE_NOOP("usb_handler", "Устройство не найдено"));
        break;
    case CONNECT_BUSY:
        status(QT_TRANSLATE_NOOP("usb_handler", "Устройство занято другим конфигуратором"));
        break;
    default:
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка подключения"));
        if (!target.via_relay)
            status(QT_TRANSLATE_NOOP("usb_handler",
                                     "Трекер на USB не найден: проверьте кабель и драйвер порта, "
                                     "в Linux - что пользователь входит в группу dialout"));
        break;
    }
    if (found != CONNECT_OK) {
        emit operation_done(OP_CONNECT, RESULT_FAILED);
        return;
    }
    status(QT_TRANSLATE_NOOP("usb_handler", "Устройство найдено, авторизация"));
    const int auth = authorise();
    if (auth != RESULT_DONE) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка авторизации"));
        // After the texts: the window asks for a PIN over what it shows.
        if (auth == RESULT_FAILED)
            emit pin_request();
        // A PIN never answered is a silent device, not a refusal.
        emit operation_done(OP_CONNECT, auth == RESULT_NO_ANSWER ? RESULT_NO_ANSWER : RESULT_FAILED);
        return;
    }
    // The previous device's values are not this one's.
    data_->forget_state_values();
    connected = true;
    stop_connection_req = false;
    emit device_connected();
    irq = false;
    const TGroupRead type = read_state_group(kGroupDeviceType);
    if (!connected) {  // the device fell silent while its type was read
        emit operation_done(OP_CONNECT, RESULT_NO_ANSWER);
        return;
    }
    if (!type.received.contains(kParamDeviceType)) {
        // Without its type nothing the device offers is known: no usable connection.
        qCDebug(lcEngine) << "Device type not received";
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка чтения типа устройства"));
        device_lost();
        emit operation_done(OP_CONNECT, RESULT_FAILED);
        return;
    }
    // The capabilities follow the type here, in the worker, before anything else
    // is served for this device; the window's page assembly reads the same ones.
    data_->apply_device_type(data_->device_type());
    emit device_type_received();
    status(QT_TRANSLATE_NOOP("usb_handler", "Устройство подключено"), STATUS_ROUTINE);
    emit operation_done(OP_CONNECT, RESULT_DONE);
}

void usb_handler::poll_state()
{
    regular_tick = false;
    const TGroupRead read = read_state_group(current_state_group);
    if (!connected) {
        emit operation_done(OP_STATE, RESULT_NO_ANSWER);
        return;
    }
    emit state_updated();
    status(QT_TRANSLATE_NOOP("usb_handler", "Устройство подключено"), STATUS_ROUTINE);
    emit operation_done(OP_STATE, group_result(read));
}

void usb_handler::read_identity()
{
    get_imei_req = false;
    QList<quint16> only;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        only = identity_ids_;
    }
    emit operation_done(OP_IDENTITY, group_result(read_state_group(kGroupIdentity, only)));
}

int usb_handler::download_setting_records(QByteArray &records)
{
    int r = download_file("BASE", records);
    if (r == RESULT_DONE) {
        // A file without every record the pages show is no download: the
        // values it lacks would pass for the device's own, be uploaded, or be
        // kept as a backup.
        const QList<QPair<quint16, quint16>> missing = data_->missing_setting_records(records);
        if (!missing.isEmpty()) {
            qCDebug(lcEngine) << "Settings not received" << missing.size() << "first" << missing.first().first
                              << missing.first().second;
            r = RESULT_FAILED;
        }
    }
    return r;
}

void usb_handler::download_settings()
{
    status(QT_TRANSLATE_NOOP("usb_handler", "Загрузка настроек"));
    QByteArray records;
    const int r = download_setting_records(records);
    if (r == RESULT_DONE) {
        emit settings_downloaded(records);
        const TApplyReport report = data_->apply_setting_records(records);
        for (const QString &line : report.log)
            qCDebug(lcEngine).noquote() << line.trimmed();
        emit bar_percentage(0);
        status(QT_TRANSLATE_NOOP("usb_handler", "Настройки загружены"));
        emit settings_updated();
    } else if (r == RESULT_CANCELLED) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Загрузка настроек отменена"));
    } else {
        qCDebug(lcEngine) << "Error downloading settings";
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка загрузк настроек"));
        device_lost();
    }
    download_settings_req = false;
    if (!stop_connection_req)
        can_info_req = true;
    emit operation_done(OP_SETTINGS_DOWNLOAD, r);
}

void usb_handler::upload_settings()
{
    status(QT_TRANSLATE_NOOP("usb_handler", "Передача настроек"));
    int refusal = 0;
    const int r = upload_file("SETTINGS", data_->build_settings_blob(), &refusal);
    if (r == RESULT_REFUSED)
        emit upload_refused(OP_SETTINGS_UPLOAD, refusal);
    if (r == RESULT_DONE) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Настройки переданы"));
    } else if (r == RESULT_CANCELLED) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Передача настроек отменена"));
    } else {
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка передачи настроек"));
        device_lost();
    }
    upload_settings_req = false;
    emit operation_done(OP_SETTINGS_UPLOAD, r);
}

void usb_handler::read_settings_copy()
{
    status(QT_TRANSLATE_NOOP("usb_handler", "Чтение настроек устройства"));
    QByteArray records;
    const int r = download_setting_records(records);
    if (r == RESULT_DONE) {
        emit bar_percentage(0);
        status(QT_TRANSLATE_NOOP("usb_handler", "Настройки устройства прочитаны"));
        emit settings_copy(records);
    } else if (r == RESULT_CANCELLED) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Чтение настроек устройства отменено"));
    } else {
        qCDebug(lcEngine) << "Error reading settings";
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка чтения настроек устройства"));
        device_lost();
    }
    read_settings_copy_req = false;
    emit operation_done(OP_SETTINGS_READ_COPY, r);
}

void usb_handler::set_learning(quint16 mode_id, bool on, quint16 list_id, int count)
{
    data_->set_setting(mode_id, 0, QByteArray(1, on ? '\1' : '\0'));
    const qint8 r = send_setting(mode_id, 0, 0);
    if (!on) {
        for (int i = 0; i < count && connected; ++i)
            read_setting(list_id, quint16(i), quint16(i));
        emit settings_updated();
    }
    emit operation_done(OP_LEARNING, r);
}

void usb_handler::start_add_keys()
{
    start_add_keys_req = false;
    set_learning(kSettingKeyLearning, true, kSettingKeys, 0);
}

void usb_handler::stop_add_keys()
{
    stop_add_keys_req = false;
    set_learning(kSettingKeyLearning, false, kSettingKeys, data_->caps().key_count);
}

void usb_handler::start_add_temp()
{
    start_add_temp_req = false;
    set_learning(kSettingSensorLearning, true, kSettingSensors, 0);
}

void usb_handler::stop_add_temp()
{
    stop_add_temp_req = false;
    set_learning(kSettingSensorLearning, false, kSettingSensors, data_->caps().temp_sensor_count);
}

void usb_handler::upload_firmware()
{
    firmware_req = false;
    QString name;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        name = fw_file_name;
    }
    int r = RESULT_FAILED;
    QFile file(name);
    if (!QFileInfo::exists(name)) {
        qCDebug(lcEngine) << "File not found";
        status(QT_TRANSLATE_NOOP("usb_handler", "Файл не найден"));
    } else if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcEngine) << "Error file opening";
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка открытия файла"));
    } else if (refuse_oversized(file.size())) {
        // Not even read: it could not be sent.
    } else {
        int refusal = 0;
        r = upload_file("FIRMWARE", file.readAll(), &refusal);
        if (r == RESULT_REFUSED)
            emit upload_refused(OP_FIRMWARE, refusal);
    }
    if (r == RESULT_DONE) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Прошивка успешно загружена - устройство отключено"), STATUS_CLOSING);
        close_connection();
    } else if (r == RESULT_CANCELLED) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Передача прошивки отменена"));
    } else {
        // Shown in Russian whatever the language.
        status_text(QStringLiteral("Ошибка загрузки прошивки"));
    }
    emit operation_done(OP_FIRMWARE, r);
}

void usb_handler::download_log()
{
    download_log_req = false;
    irq = false;
    status(QT_TRANSLATE_NOOP("usb_handler", "Загрузка LOG-файла"));
    QByteArray log;
    const int r = download_file("LOG", log);
    if (r == RESULT_DONE) {
        status(QT_TRANSLATE_NOOP("usb_handler", "LOG файл успешно загружен"));
    } else if (r == RESULT_CANCELLED) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Загрузка LOG-файла отменена"));
    } else {
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка загрузки LOG-файла"));
        device_lost();
    }
    emit operation_done(OP_LOG, r);
}

void usb_handler::reset_counters(std::initializer_list<quint16> ids)
{
    for (quint16 id : ids)
        data_->set_setting(id, 0, QByteArray(4, '\0'));
    int result = RESULT_DONE;
    for (quint16 id : ids) {
        if (!connected)
            break;
        const qint8 r = send_setting(id, 0, 0);
        if (r != RESULT_DONE)
            result = r;
    }
    emit operation_done(OP_COUNTER_RESET, result);
}

void usb_handler::reset_odo()
{
    reset_odo_req = false;
    reset_counters({kParamOdometer});
}

void usb_handler::reset_tripcounter()
{
    reset_tripcounter_req = false;
    reset_counters({kParamTripCounter});
}

void usb_handler::reset_motohours()
{
    reset_motohours_req = false;
    reset_counters({kParamMotohours});
}

void usb_handler::reset_traffic(int server)
{
    reset_traffic_req[server - 1] = false;
    reset_counters({quint16(kParamTrafficSentBase + server), quint16(kParamTrafficReceivedBase + server)});
}

void usb_handler::run_command(quint8 command, const char *done_text, const char *error_text, bool closes)
{
    const qint8 r = send_command(command, nullptr, 0);
    if (r == RESULT_DONE) {
        status(done_text, closes ? STATUS_CLOSING : STATUS_RESULT);
        if (closes)
            close_connection();
    } else if (error_text) {
        status(error_text);
    }
    emit operation_done(OP_COMMAND, r);
}

void usb_handler::upload_can_firmware()
{
    upload_can_fw_req = false;
    QByteArray image;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        image = can_fw_data;
    }
    // The signature and the header go in front: neither is worth building for an
    // image that could not be sent.
    constexpr int kSignatureSize = 8, kHeaderSize = 16;
    int r = RESULT_FAILED;
    if (!refuse_oversized(qint64(image.size()) + kSignatureSize + kHeaderSize)) {
        QByteArray header(kHeaderSize, '\0');
        header.replace(0, 6, "CANPRO");
        image.prepend(header);
        image.prepend(settings_signature(image));
        int refusal = 0;
        r = upload_file("CANPRO", image, &refusal);
        if (r == RESULT_REFUSED)
            emit upload_refused(OP_CAN_FIRMWARE, refusal);
    }
    if (r == RESULT_DONE) {
        status(QT_TRANSLATE_NOOP("usb_handler", "ПО CAN-процессора передано на устройство"));
    } else if (r == RESULT_CANCELLED) {
        status(QT_TRANSLATE_NOOP("usb_handler", "Передача ПО отменена"));
    } else {
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка передачи ПО на устройство"));
        emit can_upd_fail();
        can_info_req = false;
    }
    emit operation_done(OP_CAN_FIRMWARE, r);
}

void usb_handler::read_can_info()
{
    can_info_req = false;
    data_->clear_can_boot_info();
    const bool kept_irq = irq.exchange(false);
    read_state_group(kGroupCanInfo);
    irq = kept_irq;
    if (!connected) {
        emit operation_done(OP_CAN_INFO, RESULT_NO_ANSWER);
        return;
    }
    const TCan_boot_inf info = data_->can_boot_info();
    if (info.valid)
        emit can_info(info);
    else
        status(QT_TRANSLATE_NOOP("usb_handler", "Ошибка получения информации о CAN процессоре"));
    emit operation_done(OP_CAN_INFO, info.valid ? RESULT_DONE : RESULT_FAILED);
}

void usb_handler::switch_output(quint16 base, std::atomic<quint8> &request, quint8 value)
{
    const quint8 n = request.exchange(0);
    const quint16 id = quint16(base + n);
    // An output the device type does not have has no storage and is not sent.
    qint8 r = RESULT_FAILED;
    if (data_->set_setting(id, 0, QByteArray(1, char(value))))
        r = send_setting(id, 0, 0);
    else
        qCDebug(lcEngine) << "No such output" << id;
    emit operation_done(OP_OUTPUT, r);
}
