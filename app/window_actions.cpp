// The main window's actions: engine reports turned into window changes, and
// button clicks turned into requests to the engine.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "status_line.h"

#include "can_credentials.h"
#include "can_update_controller.h"
#include "connection_window.h"
#include "file_folders.h"
#include "label_controller.h"
#include "offline_controller.h"
#include "pexo_config.h"
#include "pin_dialog.h"
#include "select_device_dialog.h"
#include "settings_provenance.h"
#include "text_codec.h"
#include "upload_controller.h"
#include "upload_refusal.h"
#include "usb_handler.h"
#include "whole_file.h"
#include "work_care.h"

#include <QCloseEvent>
#include <QDate>
#include <QDebug>
#include <QDir>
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

// Modal: it returns when the box is closed, and other events are served meanwhile. State that
// those events rely on has to be settled before the call.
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
    // The answer is for the device it was asked about.
    return device_->online() && device_->ask([&] {
        return QMessageBox::question(this, tr("Подтверждение"), question.arg(device_name()),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    });
}

void MainWindow::set_device_widgets_enabled()
{
    // While a transfer runs the engine serves nothing else: nothing is offered.
    const bool ready = device_->online() && !transferring();
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property(kNeedsDeviceProperty).toBool())
            w->setEnabled(ready);
    ui->GetLOG->setEnabled(ready);
    if (offline_)
        offline_->update_offer();
    for (QWidget *w : {static_cast<QWidget *>(ui->DownloadSettings), static_cast<QWidget *>(ui->UploadSettings),
                       static_cast<QWidget *>(ui->UpdateFirmware), static_cast<QWidget *>(ui->SettingsFromFile)})
        w->setEnabled(!transferring());
    if (work_)
        work_->offer_files(!transferring());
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
            text += QStringLiteral("\n") + in_words(UploadRefusal::file_refused(device_->refusal(operation)));
        critical(tr("Ошибка"), text);
    }
    device_->forget_refusal();
}

QString MainWindow::in_words(const Message &message) const
{
    return language == 1 ? message.source_text() : message.text(&tool_texts_);
}

void MainWindow::if_Device_connected()
{
    ui->DownloadSettings->show();
    ui->UploadSettings->show();
    ui->UpdateFirmware->show();
    ui->ConnectToDevice->setText(tr("Отключиться"));
    offline_->end();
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
    const QString upload = upload_->loss_text();
    if (!upload.isEmpty())
        return lost + QStringLiteral("\n") + upload;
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
    // Empty indexes name no single cell, so each view redraws all it shows. The signal below does
    // the same for the other state views.
    for (QTreeView *v : views)
        v->dataChanged(QModelIndex(), QModelIndex(), QVector<int>());
    emit state_upd(QModelIndex(), QModelIndex(), QVector<int>());
}

void MainWindow::if_Settings_updated()
{
    // A download brings the device's settings; learning brings keys and sensors
    // found, which only need showing.
    if (device_->operation() == usb_handler::OP_SETTINGS_DOWNLOAD) {
        upload_->read_from_tracker();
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
    // Each piece goes in front of those before it: pieces arriving as C, B, A read ABC. They can
    // be decoded one at a time because CP1251 has one byte per character, so no character is split
    // between two pieces.
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(decode_cp1251(data));
    // Keeps the end of the log in view although the text grew at the top.
    ui->LOGOutput->moveCursor(QTextCursor::End);
}

void MainWindow::on_UpdateFirmware_clicked()
{
    if (!device_->online()) {
        QMessageBox::warning(this, tr("Загрузка невозможна"), tr("Для загрузки ПО необходимо подключить устройство"));
        return;
    }
    QString file;
    if (!device_->ask([&] {
            file = FileFolders::open_file(this, FileKind::Firmware, tr("Выберите файл прошивки"),
                                          tr("Файлы прошивок Pexo (*.pbf)"));
            return !file.isEmpty();
        })
        || transferring())
        return;
    const QFileInfo info(file);
    const QString question = tr(request_info(ERequest::Firmware).question)
                                 .arg(info.fileName(), QLocale().toString(info.size()), device_name());
    if (!device_->ask([&] {
            return QMessageBox::question(this, tr("Обновление прошивки"), question,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   == QMessageBox::Yes;
        })
        || transferring())
        return;
    firmware_file = file;
    begin_transfer(usb_handler::OP_FIRMWARE, QT_TR_NOOP("Передача прошивки"));
    emit Start_firmware_update(firmware_file);
}

void MainWindow::on_ConnectToDevice_clicked()
{
    if (!device_->online()) {
        // Settings prepared without a device give way to the device's own.
        if (offline_->type() != 0 && !work_->ask_to_keep_changes())
            return;
        device_->forget_pin();
        connect_window_->show();
        return;
    }
    if (!work_->ask_to_keep_changes() || !device_->online())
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
    emit start_add_dallas_temp();
    // A device that went meanwhile left the mode with its connection.
    if (!device_->ask([this] {
            QMessageBox::information(this, tr("Режим добавления датчиков"),
                                     tr("Включен режим добавления. Подключите новые датчики к устройству, затем "
                                        "нажмите ок. Датчики будут добавлены автоматически."));
            return true;
        }))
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
    emit start_add_dallas_keys();
    if (!device_->ask([this] {
            QMessageBox::information(this, tr("Режим добавления ключей"),
                                     tr("Включен режим добавления. Подключите новые ключи к устройству по одному, "
                                        "затем нажмите ок. Ключи будут добавлены автоматически."));
            return true;
        }))
        return;
    emit stop_add_dallas_keys();
    emit update_set_views();
}

void MainWindow::on_UploadSettings_clicked()
{
    upload_->upload();
}

void MainWindow::on_DownloadSettings_clicked()
{
    // What is read replaces what the pages show.
    if (transferring() || !work_->ask_to_keep_changes() || !device_->online() || transferring())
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
    const QString name = ask_save_name(FileKind::Log, tr("Файлы LOG (*.log)"), QStringLiteral("log"),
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

QString MainWindow::ask_save_name(FileKind kind, const QString &filter, const QString &suffix, const QString *whose)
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
                        : offline_->type() != 0 ? QStringLiteral("pexo-type%1").arg(offline_->type())
                                             : QStringLiteral("pexo");
    const QString offered =
        who + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('.') + suffix;
    return FileFolders::save_file(this, kind, tr("Укажите место сохранения"), filter, offered, suffix);
}

void MainWindow::on_SettingsToFile_clicked()
{
    work_->save_as();
}

void MainWindow::on_SettingsFromFile_clicked()
{
    work_->open_from_dialog();
}

// ---- The features' own slots, as the form and the tests name them ----

void MainWindow::on_PrinterSettingsBtn_clicked()
{
    labels_->choose_printer();
}

void MainWindow::on_LabelButton_clicked()
{
    labels_->print_label();
}

TLabelPrinterSettings &MainWindow::label_printer_settings()
{
    return labels_->printer_settings();
}

void MainWindow::update_can_fw()
{
    can_->update();
}

void MainWindow::if_can_info(TCan_boot_inf bootinf)
{
    can_->take_info(bootinf);
}

void MainWindow::set_can_service(const Can_service_config &config)
{
    can_->set_service(config);
}

void MainWindow::set_secret_store(std::unique_ptr<Secret_store> store)
{
    can_->set_secret_store(std::move(store));
}

quint8 MainWindow::offline_device_type() const
{
    return offline_->type();
}

QStringList MainWindow::recent_files() const
{
    return work_->recent_files();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!work_->may_close()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::show_about()
{
    QMessageBox::about(this, tr("О программе"),
                       tr("Конфигуратор трекеров Pexo, версия %1\nQt %2\n\nНастройки, состояние, прошивка и журнал "
                          "трекеров Pexo по USB и через сервер-ретранслятор.")
                           .arg(QLatin1String(kVersion), QLatin1String(qVersion())));
}

void MainWindow::handle_operation_done(int operation, int result)
{
    // A step of the guarded upload is its own.
    if (device_->operation_end_claimed())
        return;
    transfer_done(operation, result);
    if (result == usb_handler::RESULT_DONE && operation == usb_handler::OP_SETTINGS_DOWNLOAD)
        can_->settings_took_effect();
}

void MainWindow::log_tracker_identified()
{
    // The log view holds the log of this connection, whose IMEI is known now,
    // or of another tracker (or one never named): not this one's.
    const QString imei = device_->identity().imei;
    if (log_ticket_ == device_->ticket() && log_imei_.isEmpty()) {
        log_imei_ = imei;
    } else if (log_imei_ != imei) {
        ui->LOGOutput->clear();
        log_imei_.clear();
        log_ticket_ = 0;
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        help_menu_->setTitle(tr("Справка"));
        about_action_->setText(tr("О программе"));
    }
    QMainWindow::changeEvent(event);
}
