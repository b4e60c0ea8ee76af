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

void usb_handler::poll_state(const TRequest &r)
{
    const TGroupRead read = read_state_group(current_state_group);
    if (!connected) {
        emit operation_done(OP_STATE, RESULT_NO_ANSWER);
        return;
    }
    emit state_updated();
    status(r.texts.done, STATUS_ROUTINE);
    emit operation_done(OP_STATE, group_result(read));
}

void usb_handler::read_identity()
{
    QList<quint16> only;
    {
        std::lock_guard<std::mutex> lock(request_mutex_);
        only = identity_ids_;
    }
    emit operation_done(OP_IDENTITY, group_result(read_state_group(kGroupIdentity, only)));
}

// Fetches the BASE file and accepts it only when complete; download_settings and
// read_settings_copy share it. On failure records may still hold bytes, so a caller may use them
// only on RESULT_DONE.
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

void usb_handler::download_settings(const TRequest &r)
{
    status(r.texts.begin);
    QByteArray records;
    const int result = download_setting_records(records);
    if (result == RESULT_DONE) {
        emit settings_downloaded(records);
        const TApplyReport report = data_->apply_setting_records(records);
        for (const QString &line : report.log)
            qCDebug(lcEngine).noquote() << line.trimmed();
        emit bar_percentage(0);
        status(r.texts.done);
        emit settings_updated();
    } else if (result == RESULT_CANCELLED) {
        status(r.texts.cancelled);
    } else {
        qCDebug(lcEngine) << "Error downloading settings";
        status(r.texts.failed);
        device_lost();
    }
    if (!stop_connection_req)
        can_info_req = true;
    emit operation_done(r.operation, result);
}

void usb_handler::upload_settings(const TRequest &r)
{
    status(r.texts.begin);
    int refusal = 0;
    const int result = upload_file("SETTINGS", data_->build_settings_blob(), &refusal);
    if (result == RESULT_REFUSED)
        emit upload_refused(r.operation, refusal);
    if (result == RESULT_DONE) {
        status(r.texts.done);
    } else if (result == RESULT_CANCELLED) {
        status(r.texts.cancelled);
    } else {
        status(r.texts.failed);
        device_lost();
    }
    emit operation_done(r.operation, result);
}

void usb_handler::read_settings_copy(const TRequest &r)
{
    status(r.texts.begin);
    QByteArray records;
    const int result = download_setting_records(records);
    if (result == RESULT_DONE) {
        emit bar_percentage(0);
        status(r.texts.done);
        emit settings_copy(records);
    } else if (result == RESULT_CANCELLED) {
        status(r.texts.cancelled);
    } else {
        qCDebug(lcEngine) << "Error reading settings";
        status(r.texts.failed);
        device_lost();
    }
    emit operation_done(r.operation, result);
}

// Switches a learning mode by writing 1 or 0 to mode_id, first into data_ and then to the device,
// because send_setting is given only the id and takes no value. Switching off also reads the list
// back, since the device may have added entries while learning.
void usb_handler::set_learning(quint16 mode_id, bool on, quint16 list_id, int count)
{
    data_->set_setting(mode_id, 0, QByteArray(1, on ? '\1' : '\0'));
    const qint8 r = send_setting(mode_id, 0, 0);
    if (!on) {
        // With count 3 this reads entries 0, 1 and 2. It stops once the connection is lost, so a
        // silent device is not asked for the remaining ones.
        for (int i = 0; i < count && connected; ++i)
            read_setting(list_id, quint16(i), quint16(i));
        emit settings_updated();
    }
    // Reports the mode write alone; a failed read of the list does not change the result.
    emit operation_done(OP_LEARNING, r);
}

void usb_handler::upload_firmware(const TRequest &req)
{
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
        status(req.texts.done, STATUS_CLOSING);
        close_connection();
    } else if (r == RESULT_CANCELLED) {
        status(req.texts.cancelled);
    } else if (req.failure_in_russian) {
        status_text(QString::fromUtf8(req.texts.failed));
    } else {
        status(req.texts.failed);
    }
    emit operation_done(OP_FIRMWARE, r);
}

void usb_handler::download_log(const TRequest &req)
{
    irq = false;
    status(req.texts.begin);
    QByteArray log;
    const int r = download_file("LOG", log);
    if (r == RESULT_DONE) {
        status(req.texts.done);
    } else if (r == RESULT_CANCELLED) {
        status(req.texts.cancelled);
    } else {
        status(req.texts.failed);
        device_lost();
    }
    emit operation_done(OP_LOG, r);
}

void usb_handler::reset_counters(const TRequest &r, int number)
{
    QList<quint16> ids;
    for (quint16 param : r.params)
        if (param)
            ids << quint16(param + number);
    for (quint16 id : ids)
        data_->set_setting(id, 0, QByteArray(4, '\0'));
    int result = RESULT_DONE;
    for (quint16 id : ids) {
        if (!connected)
            break;
        const qint8 sent = send_setting(id, 0, 0);
        if (sent != RESULT_DONE)
            result = sent;
    }
    emit operation_done(r.operation, result);
}

void usb_handler::run_command(const TRequest &r)
{
    const qint8 result = send_command(r.command, nullptr, 0);
    if (result == RESULT_DONE) {
        status(r.texts.done, r.closes ? STATUS_CLOSING : STATUS_RESULT);
        if (r.closes)
            close_connection();
    } else {
        // A restart and the like show no text of their own.
        status(r.texts.failed);
    }
    emit operation_done(r.operation, result);
}

void usb_handler::upload_can_firmware(const TRequest &req)
{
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
        status(req.texts.done);
    } else if (r == RESULT_CANCELLED) {
        status(req.texts.cancelled);
    } else {
        status(req.texts.failed);
        emit can_upd_fail();
        can_info_req = false;
    }
    emit operation_done(OP_CAN_FIRMWARE, r);
}

void usb_handler::read_can_info(const TRequest &r)
{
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
        status(r.texts.failed);
    emit operation_done(OP_CAN_INFO, info.valid ? RESULT_DONE : RESULT_FAILED);
}

void usb_handler::switch_output(const TRequest &r, int number)
{
    const quint16 id = quint16(r.params[0] + number);
    // An output the device type does not have has no storage and is not sent.
    qint8 result = RESULT_FAILED;
    if (data_->set_setting(id, 0, QByteArray(1, char(r.value))))
        result = send_setting(id, 0, 0);
    else
        qCDebug(lcEngine) << "No such output" << id;
    emit operation_done(r.operation, result);
}
