// The main window's actions: engine reports turned into window changes, and
// button clicks turned into requests to the engine.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "status_line.h"

#include "connection_window.h"
#include "pexo_config.h"
#include "pin_dialog.h"
#include "select_device_dialog.h"
#include "settings_blob.h"
#include "settings_file.h"
#include "settings_provenance.h"
#include "settings_type_match.h"
#include "text_codec.h"
#include "usb_handler.h"
#include "whole_file.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace {
// The IMEI parameter.
constexpr quint16 kImeiParam = 5;
} // namespace

void MainWindow::critical(const QString &title, const QString &text)
{
    QMessageBox::critical(this, title, text);
}

QString MainWindow::device_name() const
{
    if (!device_->link().title.isEmpty())
        return device_->link().title;
    if (device_->has_identity())
        return device_->identity().imei;
    const QByteArray imei = data_.param_value(kImeiParam);
    const QString text = QString::fromLatin1(imei.left(imei.indexOf('\0') < 0 ? imei.size() : imei.indexOf('\0')));
    return text.isEmpty() ? tr("подключенное устройство") : text;
}

bool MainWindow::confirm_command(const QString &question)
{
    if (!device_->online())
        return false;
    const DeviceSession::Ticket connection = device_->ticket();
    const bool yes = QMessageBox::question(this, tr("Подтверждение"), question.arg(device_name()),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                     == QMessageBox::Yes;
    // The answer is for the device it was asked about.
    return yes && device_->still(connection);
}

void MainWindow::set_device_widgets_enabled()
{
    // While a transfer runs the engine serves nothing else: nothing is offered.
    const bool ready = device_->online() && !transferring();
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property(kNeedsDeviceProperty).toBool())
            w->setEnabled(ready);
    ui->GetLOG->setEnabled(ready);
    update_offline_offer();
    for (QWidget *w : {static_cast<QWidget *>(ui->DownloadSettings), static_cast<QWidget *>(ui->UploadSettings),
                       static_cast<QWidget *>(ui->UpdateFirmware), static_cast<QWidget *>(ui->SettingsFromFile)})
        w->setEnabled(!transferring());
    if (open_action_) {
        open_action_->setEnabled(!transferring());
        recent_menu_->setEnabled(!transferring() && !recent_files().isEmpty());
    }
}

// A transfer the user started: the bar names it, and nothing starts a second one.
void MainWindow::begin_transfer(int operation, const char *text)
{
    device_->begin_operation(operation);
    progress_bar->setFormat(tr(text) + QStringLiteral(": %p%"));
    progress_bar->setTextVisible(true);
    progress_bar->setValue(0);
    set_device_widgets_enabled();
}

void MainWindow::end_transfer()
{
    device_->end_operation();
    status_->clear_activity();  // its steps said nothing once it is over
    progress_bar->setTextVisible(false);
    progress_bar->setValue(0);
    set_device_widgets_enabled();
}

void MainWindow::transfer_done(int operation, int result)
{
    if (operation != device_->operation())
        return;
    end_transfer();
    // A failure of what the user asked for is not left to the status bar alone;
    // a lost device has already said so.
    if (result != usb_handler::RESULT_DONE && result != usb_handler::RESULT_CANCELLED && device_->online()
        && !last_result.isEmpty()) {
        QString text = last_result;
        if (result == usb_handler::RESULT_REFUSED && device_->refusal(operation) != 0)
            text += QStringLiteral("\n") + refusal_text(device_->refusal(operation));
        critical(tr("Ошибка"), text);
    }
    device_->forget_refusal();
}

QString MainWindow::refusal_text(int reason) const
{
    switch (reason) {
    case usb_handler::REFUSED_SIGNATURE:
        return tr("Устройство отклонило файл: подпись не подходит. Файл повреждён или предназначен не для этого "
                  "устройства.");
    case usb_handler::REFUSED_NAME:
        return tr("Устройство отклонило файл: такой файл оно не принимает.");
    case usb_handler::REFUSED_SEQUENCE:
        return tr("Устройство отклонило файл: нарушен порядок фрагментов передачи. Попробуйте передать его снова.");
    default:
        return tr("Устройство отклонило файл.");
    }
}

void MainWindow::if_Device_connected()
{
    ui->DownloadSettings->show();
    ui->UploadSettings->show();
    ui->UpdateFirmware->show();
    ui->ConnectToDevice->setText(tr("Отключиться"));
    end_offline_settings();
    set_title();
    engine_->get_imei_req = true;
    show_result(tr("Устройство подключено"));
    set_device_widgets_enabled();
}

void MainWindow::if_Device_disconnected(bool lost)
{
    ui->DownloadSettings->hide();
    ui->UploadSettings->hide();
    ui->UpdateFirmware->hide();
    // The session has settled it before this: what arrives while the message
    // is open (the end of the transfer under way, an answer to a question)
    // finds the device gone. The title still names it until the message is read.
    const QString loss = lost ? loss_text() : QString();
    upload_->abandon();
    if (lost)
        critical(tr("Ошибка"), loss);
    ui->ConnectToDevice->setText(tr("Соединиться"));
    // A command that ended the connection has said so; otherwise say it here.
    if (result_ends_connection_)
        show_result(last_result, true);
    else
        show_result(state_status());
    status_->clear_activity();
    end_transfer();
    // Every state view repaints on this: values read "---" once the device is gone.
    emit state_upd(QModelIndex(), QModelIndex(), QVector<int>());
    emit device_pin(QString::fromLatin1(pexo_config::default_pin));
    set_title();
    can_info_known = false;
    data_.set_can_program_state(TCan_program_state());
    progress_bar->setValue(0);
    // Label printing waits for a fresh IMEI read.
    QByteArray imei = data_.param_value(kImeiParam);
    if (!imei.isEmpty()) {
        imei[0] = 0;
        data_.store_param_value(kImeiParam, imei);
    }
}

QString MainWindow::loss_text() const
{
    const QString lost = tr("Потеряно соединение с устройством, проверьте подключение");
    const QString backup = settings_.backup().isEmpty()
                               ? QString()
                               : QStringLiteral("\n") + tr("Настройки устройства до передачи сохранены в резервной копии:\n%1")
                                                            .arg(QDir::toNativeSeparators(settings_.backup()));
    switch (upload_->step()) {
    case GuardedUpload::Step::Identity:
    case GuardedUpload::Step::Backup:
        return lost + QStringLiteral("\n") + tr("Настройки не переданы: настройки устройства не изменены.");
    case GuardedUpload::Step::Upload:
        return lost + QStringLiteral("\n")
               + tr("Передача настроек прервана: устройство могло принять их частично. Подключите устройство "
                    "снова и проверьте или передайте настройки ещё раз.")
               + backup;
    case GuardedUpload::Step::ReadBack:
        return lost + QStringLiteral("\n") + tr("Настройки переданы, но не проверены") + backup;
    case GuardedUpload::Step::Idle:
        break;
    }
    if (device_->operation_at_end() == usb_handler::OP_FIRMWARE)
        return lost + QStringLiteral("\n") + tr("Передача прошивки прервана: устройство продолжит работу с прежней "
                                                "прошивкой или будет ждать новую; подключите его и передайте прошивку "
                                                "снова.");
    return lost;
}

void MainWindow::if_Devlist_received(QList<TDeviceToConfigInfo> devlist)
{
    device_->relay_listed();
    if (devlist.isEmpty()) {
        QMessageBox::information(this, tr("Устройства не найдены"),
                                 tr("В данный момент к серверу не подключено ни одно устройство"));
        emit Stop_device_connection();
        return;
    }
    QStringList display;
    for (const TDeviceToConfigInfo &d : qAsConst(devlist))
        display << device_identifier(d) + QStringLiteral(": ") + device_description(d);
    select_device_dialog dialog(display);
    if (dialog.exec() != QDialog::Accepted) {
        emit Stop_device_connection();
        return;
    }
    const QString title = dialog.selected_device;
    const int index = display.indexOf(title);
    if (index < 0) {
        emit Stop_device_connection();
        return;
    }
    TDeviceToConnect dev;
    dev.device = devlist.at(index);
    dev.via_relay = 1;
    device_->choose_relay_device(dev.device, title);
    emit Start_device_connection(dev);
}

void MainWindow::if_State_updated()
{
    // The pages widen their own columns as values grow (never shrinking them,
    // so the buttons beside them stay still).
    QTreeView *views[] = {ui->StateSysView, ui->StateNavView, ui->StateIOView, ui->StateNetView};
    for (QTreeView *v : views)
        v->dataChanged(QModelIndex(), QModelIndex(), QVector<int>());
    emit state_upd(QModelIndex(), QModelIndex(), QVector<int>());
}

void MainWindow::if_Settings_updated()
{
    // A download brings the device's settings; learning brings keys and sensors
    // found, which only need showing.
    if (device_->operation() == usb_handler::OP_SETTINGS_DOWNLOAD) {
        settings_.set_source(tracker_source());
        settings_arrived();
        set_title();
    } else
        emit update_set_views();
}

// Routine polling texts never replace the result of what the user asked for.
void MainWindow::if_status_bar_message(QString text, int kind)
{
    if (kind == usb_handler::STATUS_ROUTINE) {
        // A transfer's steps are said wherever it was started.
        if (transferring())
            status_->show_activity(text);
        else
            status_->show_polling_text(text);
        return;
    }
    show_result(text, kind == usb_handler::STATUS_CLOSING);
}

// A result stays until the next one, in the language of the moment.
void MainWindow::show_result(const QString &text, bool ends_connection)
{
    last_result = text;
    result_ends_connection_ = ends_connection;
    status_->show_result(text);
}

QString MainWindow::pin_device_name() const
{
    return device_->link().title.isEmpty() ? QStringLiteral("USB") : device_->link().title;
}

void MainWindow::if_pin_request()
{
    // The first request follows the default PIN, which the user never typed:
    // no error to show yet.
    const QString name = pin_device_name();
    QString label;
    if (device_->pin_tried()) {
        label = tr("Неверный пин-код для устройства «%1». Введите пин-код ещё раз:").arg(name);
    } else {
        label = tr("Устройство «%1» запрашивает пин-код:").arg(name);
        status_->show_prompt([this] { return tr("Введите пин-код устройства"); });
    }
    // Cancelled: the status says again what it said before.
    PinDialog dialog(label, this);
    const bool entered = dialog.exec() == QDialog::Accepted;
    status_->end_prompt();
    if (!entered)
        return;
    const QString pin = dialog.textValue();
    if (pin.size() != 4)
        return;
    device_->pin_entered();
    emit device_pin(pin);
    emit Start_device_connection(device_->reconnect_target());
}

void MainWindow::if_bar_percentage(int percent)
{
    progress_bar->setValue(percent);
}

void MainWindow::if_log_data(QByteArray data)
{
    // Pieces arrive from the end of the log towards its start.
    QTextCursor cursor(ui->LOGOutput->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(decode_cp1251(data));
    ui->LOGOutput->moveCursor(QTextCursor::End);
}

void MainWindow::on_UpdateFirmware_clicked()
{
    if (!device_->online()) {
        QMessageBox::warning(this, tr("Загрузка невозможна"), tr("Для загрузки ПО необходимо подключить устройство"));
        return;
    }
    const DeviceSession::Ticket connection = device_->ticket();
    const QString file = QFileDialog::getOpenFileName(this, tr("Выберите файл прошивки"), QDir::currentPath(),
                                                      tr("Файлы прошивок Pexo (*.pbf)"));
    if (file.isEmpty() || !device_->still(connection) || transferring())
        return;
    const QFileInfo info(file);
    const QString question =
        tr("Передать прошивку «%1» (%2 байт) в устройство %3?\nНа время обновления связь с устройством прервётся.")
            .arg(info.fileName(), QLocale().toString(info.size()), device_name());
    if (QMessageBox::question(this, tr("Обновление прошивки"), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No)
            != QMessageBox::Yes
        || !device_->still(connection) || transferring())
        return;
    firmware_file = file;
    begin_transfer(usb_handler::OP_FIRMWARE, QT_TR_NOOP("Передача прошивки"));
    emit Start_firmware_update(firmware_file);
}

void MainWindow::on_ConnectToDevice_clicked()
{
    if (!device_->online()) {
        // Settings prepared without a device give way to the device's own.
        if (offline_type_ != 0 && !ask_to_keep_changes())
            return;
        device_->forget_pin();
        connect_window_->show();
        return;
    }
    if (!ask_to_keep_changes() || !device_->online())
        return;
    emit Stop_device_connection();
    engine_->irq = true;
}

void MainWindow::add_temp_sensor()
{
    if (!device_->online()) {
        critical(tr("Добавление невозможно"), tr("Для добавления датчиков необходимо подключить устройство"));
        return;
    }
    const DeviceSession::Ticket connection = device_->ticket();
    emit start_add_dallas_temp();
    QMessageBox::information(this, tr("Режим добавления датчиков"),
                             tr("Включен режим добавления. Подключите новые датчики к устройству, затем нажмите ок. "
                                "Датчики будут добавлены автоматически."));
    // A device that went meanwhile left the mode with its connection.
    if (!device_->still(connection))
        return;
    emit stop_add_dallas_temp();
    emit update_set_views();
}

void MainWindow::add_key()
{
    if (!device_->online()) {
        critical(tr("Добавление невозможно"), tr("Для добавления ключей необходимо подключить устройство"));
        return;
    }
    const DeviceSession::Ticket connection = device_->ticket();
    emit start_add_dallas_keys();
    QMessageBox::information(this, tr("Режим добавления ключей"),
                             tr("Включен режим добавления. Подключите новые ключи к устройству по одному, затем нажмите "
                                "ок. Ключи будут добавлены автоматически."));
    if (!device_->still(connection))
        return;
    emit stop_add_dallas_keys();
    emit update_set_views();
}

void MainWindow::on_UploadSettings_clicked()
{
    // The image is empty until settings are read or loaded: the device access
    // PIN is then all zero.
    if (data_.holds_empty_settings()) {
        critical(tr("Ошибка"), tr("Попытка передачи пустых настроек"));
        return;
    }
    if (transferring())
        return;
    // Settings go to the tracker they are meant for, or the user says so. With
    // the IMEI not read yet, they are asked about once the upload has read it.
    const UploadFit fit = upload_fit(settings_.document().source(), device_->identity().imei, data_.device_type());
    upload_target_confirmed_ = false;
    if (fit != UploadFit::AskLater) {
        if (!confirm_upload_target() || transferring())
            return;
        upload_target_confirmed_ = true;
    }
    start_guarded_upload();
}

void MainWindow::on_DownloadSettings_clicked()
{
    // What is read replaces what the pages show.
    if (transferring() || !ask_to_keep_changes() || !device_->online() || transferring())
        return;
    begin_transfer(usb_handler::OP_SETTINGS_DOWNLOAD, QT_TR_NOOP("Загрузка настроек"));
    emit download_settings();
    engine_->irq = true;
}

void MainWindow::on_GetLOG_clicked()
{
    if (!device_->online() || transferring())
        return;
    // The view holds one tracker's log.
    if (log_imei_ != device_->identity().imei || log_imei_.isEmpty())
        ui->LOGOutput->clear();
    log_imei_ = device_->identity().imei;
    log_ticket_ = device_->ticket();
    begin_transfer(usb_handler::OP_LOG, QT_TR_NOOP("Загрузка LOG-файла"));
    emit download_log();
}

void MainWindow::on_SaveLOG_clicked()
{
    // Named after the tracker the log came from, whoever is connected now.
    const QString name = ask_save_name(tr("Файлы LOG (*.log)"), QStringLiteral("log"),
                                       log_ticket_ == device_->ticket() && log_imei_.isEmpty() ? nullptr : &log_imei_);
    if (name.isEmpty())
        return;
    // The whole view's text in UTF-8, replacing the old file only once written.
    QString error;
    if (write_whole_file(name, ui->LOGOutput->toPlainText().toUtf8(), &error)) {
        show_status([this, name] { return tr("Журнал сохранён в файл %1").arg(QDir::toNativeSeparators(name)); });
        return;
    }
    qDebug() << "Error file writing" << error;
    critical(tr("Ошибка"), tr("Не удается открыть файл, возможно он открыт в другом приложении"));
}

QString MainWindow::ask_save_name(const QString &filter, const QString &suffix, const QString *whose)
{
    // Offered: the tracker's IMEI (its type without a device) and today's date.
    // The IMEI comes from the tracker, so only digits make it into the name.
    QByteArray imei = data_.param_value(kImeiParam).left(16);
    imei = imei.left(imei.indexOf('\0') < 0 ? imei.size() : imei.indexOf('\0'));
    bool online = device_->online();
    if (whose) {
        imei = whose->toLatin1();
        online = true;
    }
    const bool digits = online && !imei.isEmpty() && std::all_of(imei.cbegin(), imei.cend(), [](char c) {
        return c >= '0' && c <= '9';
    });
    const QString who = digits              ? QString::fromLatin1(imei)
                        : offline_type_ != 0 ? QStringLiteral("pexo-type%1").arg(offline_type_)
                                             : QStringLiteral("pexo");
    const QString offered = QDir::current().filePath(
        who + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('.') + suffix);
    QFileDialog dialog(this, tr("Укажите место сохранения"), offered, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(offered);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    QString name = dialog.selectedFiles().value(0);
    // A name typed without the extension still finds its file again.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

void MainWindow::on_SettingsToFile_clicked()
{
    save_settings_as();
}

bool MainWindow::save_settings_as()
{
    // Named after the tracker the settings are meant for, when it is not the one connected.
    const QString meant = settings_.document().source().meant_for();
    const QString name = ask_save_name(tr("Файлы настроек (*.psf)"), QStringLiteral("psf"),
                                       meant.isEmpty() ? nullptr : &meant);
    if (name.isEmpty())
        return false;
    QString error;
    const SettingRecords records = image_records(data_);
    if (!save_settings_file(name, data_.build_settings_blob(), &error)) {
        qDebug() << "Error file opening" << error;
        critical(tr("Ошибка"), tr("Не удается открыть файл"));
        return false;
    }
    settings_.keep(records);
    add_recent_file(name);
    return true;
}

QString MainWindow::settings_file_fault_text(const QString &name, const TSettingsFileFit &fit) const
{
    switch (fit.fault) {
    case TSettingsFileFit::None:
        break;
    case TSettingsFileFit::TooShort:
    case TSettingsFileFit::NoHeader:
        return tr("Файл «%1» не является файлом настроек. Настройки не загружены.").arg(name);
    case TSettingsFileFit::BadSignature:
        return tr("Подпись файла «%1» не совпадает с его содержимым: файл повреждён, обрезан или подписан другим "
                  "ключом. Настройки не загружены.").arg(name);
    case TSettingsFileFit::Truncated:
        return tr("Файл «%1» обрезан: его последняя запись неполная. Настройки не загружены.").arg(name);
    case TSettingsFileFit::Missing: {
        if (fit.usable == 0)
            return tr("В файле «%1» нет ни одной настройки этого устройства. Настройки не загружены.").arg(name);
        QStringList ids;
        for (const auto &m : fit.missing.mid(0, 8))
            ids << QStringLiteral("%1/%2").arg(m.first).arg(m.second);
        if (fit.missing.size() > 8)
            ids << QStringLiteral("…");
        return tr("В файле «%1» нет %2 настроек этого устройства (ID/подномер: %3). Они сохранили прежние "
                  "значения; остальные настройки загружены из файла.")
            .arg(name).arg(fit.missing.size()).arg(ids.join(QStringLiteral(", ")));
    }
    }
    return QString();
}

void MainWindow::on_SettingsFromFile_clicked()
{
    if (!ask_to_keep_changes())
        return;
    const QString name = QFileDialog::getOpenFileName(this, tr("Выберите файл настроек"), QString(),
                                                      tr("Файлы настроек (*.psf)"));
    if (!name.isEmpty())
        open_settings_file(name);
}

bool MainWindow::open_settings_file(const QString &path)
{
    firmware_file = path;
    if (!device_->online())
        return open_offline_settings_file(path);
    QByteArray blob;
    QString error;
    if (read_settings_file(path, &blob, &error) == SettingsFileRead::CannotOpen) {
        qDebug() << "Error file opening" << error;
        critical(tr("Ошибка"), tr("Не удается открыть файл"));
        return false;
    }
    // A damaged or foreign file is not laid over the device's settings; one of
    // another type gives what fits and says what it lacked.
    const TSettingsFileFit fit = check_settings_file(blob, data_);
    const QString name = QFileInfo(path).fileName();
    if (!fit.ok() && (fit.fault != TSettingsFileFit::Missing || fit.usable == 0)) {
        qDebug().noquote() << "Settings file refused:" << fit.reason();
        critical(tr("Ошибка"), settings_file_fault_text(name, fit));
        return false;
    }
    // A file written for a type that lacks records this tracker uses would
    // leave them as the previous settings had them: refused.
    TSettingsSource source;
    source.kind = TSettingsSource::File;
    source.path = path;
    source.when = QDateTime::currentDateTimeUtc();
    source.device_type = data_.device_type();
    quint8 written_for = 0;
    for (const TTypeFit &f : matching_device_types(blob.mid(kSettingsHeaderSize))) {
        if (f.missing != 0)
            continue;
        if (f.code == data_.device_type()) {
            written_for = f.code;
            break;
        }
        if (written_for == 0)
            written_for = f.code;
    }
    if (written_for != 0)
        source.device_type = written_for;
    if (upload_fit(source, QString(), data_.device_type()) == UploadFit::Refused) {
        qDebug() << "Settings file of type" << written_for << "refused for type" << data_.device_type();
        critical(tr("Ошибка"), SettingsProvenance::file_type_refusal(path, written_for, data_.device_type()));
        return false;
    }
    const TApplyReport report = data_.apply_setting_records(blob.mid(kSettingsHeaderSize));
    for (const QString &line : qAsConst(report.log))
        qDebug().noquote() << line.trimmed();
    settings_.set_source(source);
    settings_arrived();
    set_title();
    if (fit.fault == TSettingsFileFit::Missing)
        QMessageBox::warning(this, tr("Настройки загружены не полностью"), settings_file_fault_text(name, fit));
    settings_file_opened(path);
    return true;
}
