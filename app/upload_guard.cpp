// The settings upload, guarded: the device's settings are read aside and kept
// as a backup first, and read back after the upload to show that the device
// holds what was sent. The image the pages show is left alone throughout.
#include "mainwindow.h"

#include "settings_backup.h"
#include "settings_changes.h"
#include "settings_search.h"
#include "settings_blob.h"
#include "settings_compare.h"
#include "settings_file.h"
#include "usb_handler.h"

#include <QDialog>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr quint16 kImeiParam = 5;
} // namespace

void MainWindow::if_settings_copy(QByteArray records)
{
    settings_.set_device_copy(records);
}

void MainWindow::start_guarded_upload()
{
    settings_.begin_upload();
    begin_transfer(usb_handler::OP_SETTINGS_READ_COPY, QT_TR_NOOP("Резервная копия настроек"));
    show_result(tr("Сохранение резервной копии настроек устройства"));
    if (usable_backup_imei(backup_imei(data_.param_value(kImeiParam)))) {
        read_backup_copy();
        return;
    }
    // The IMEI names the backup's folder. The read at connecting may have been
    // cut short by a page switch; a cut left over from before must not stop this one.
    upload_step = UploadStep::Identity;
    identity_tries = 0;
    engine_->reset_irq();
    engine_->on_get_imei_command();
}

void MainWindow::read_backup_copy()
{
    upload_step = UploadStep::Backup;
    engine_->on_read_settings_copy();
    engine_->irq = true;
}

void MainWindow::start_checked_upload()
{
    upload_step = UploadStep::Upload;
    settings_.send_image();
    begin_transfer(usb_handler::OP_SETTINGS_UPLOAD, QT_TR_NOOP("Передача настроек"));
    emit upload_settings();
    engine_->irq = true;
}

bool MainWindow::upload_guard_step(int operation, int result)
{
    switch (upload_step) {
    case UploadStep::Idle:
        return false;
    case UploadStep::Identity:
        if (operation != usb_handler::OP_IDENTITY)
            return false;
        if (!device_online || transfer_operation != usb_handler::OP_SETTINGS_READ_COPY) {
            upload_step = UploadStep::Idle;
            return true;
        }
        if (result == usb_handler::RESULT_CANCELLED && !usable_backup_imei(backup_imei(data_.param_value(kImeiParam)))
            && ++identity_tries < 3) {
            engine_->reset_irq();
            engine_->on_get_imei_command();
            return true;
        }
        read_backup_copy();
        return true;
    case UploadStep::Backup: {
        if (operation != usb_handler::OP_SETTINGS_READ_COPY)
            return false;
        // A cancelled read or a lost device ends it all as any transfer ends.
        if (result == usb_handler::RESULT_CANCELLED || !device_online || operation != transfer_operation) {
            upload_step = UploadStep::Idle;
            return false;
        }
        if (result == usb_handler::RESULT_DONE) {
            const TSettingsBackup b = save_settings_backup(backup_imei(data_.param_value(kImeiParam)), settings_.device_copy());
            if (b.error == BackupError::None) {
                settings_.set_backup(b.path);
                start_checked_upload();
                return true;
            }
            qDebug() << "Settings backup failed" << int(b.error) << b.path << b.detail;
        }
        end_transfer();
        const quint64 connection = connection_serial;
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, tr("Подтверждение"),
            tr("Не удалось сохранить резервную копию настроек устройства. Передать настройки без резервной копии?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Only to the device the question was about, never to one connected since.
        if (answer == QMessageBox::Yes && still_connected(connection) && transfer_operation < 0) {
            start_checked_upload();
        } else {
            upload_step = UploadStep::Idle;
            show_result(tr("Настройки не переданы"));
        }
        return true;
    }
    case UploadStep::Upload:
        if (operation != usb_handler::OP_SETTINGS_UPLOAD)
            return false;
        if (result != usb_handler::RESULT_DONE || !device_online) {
            upload_step = UploadStep::Idle;
            return false;
        }
        // The rest of the window learns of the upload as ever; the read-back follows.
        upload_step = UploadStep::ReadBack;
        settings_.forget_device_copy();
        begin_transfer(usb_handler::OP_SETTINGS_READ_COPY, QT_TR_NOOP("Проверка настроек"));
        engine_->on_read_settings_copy();
        return false;
    case UploadStep::ReadBack:
        if (operation != usb_handler::OP_SETTINGS_READ_COPY)
            return false;
        upload_step = UploadStep::Idle;
        if (transfer_operation == operation)
            end_transfer();
        if (result == usb_handler::RESULT_CANCELLED) {
            show_result(tr("Настройки переданы, проверка отменена"));
            return true;
        }
        if (result != usb_handler::RESULT_DONE) {
            show_result(tr("Настройки переданы, но не проверены"));
            critical(tr("Ошибка"), tr("Настройки переданы, но прочитать их обратно не удалось: устройство не ответило"));
            return true;
        }
        const QList<TSettingDifference> diffs = settings_.upload_differences(language == 1);
        if (diffs.isEmpty()) {
            // The count before the backup's path, which may run past the window's edge.
            QString done = tr("Настройки переданы и проверены");
            if (settings_.sent_adjusted() > 0)
                done += QStringLiteral("; ") + tr("исправленных при загрузке значений: %1").arg(settings_.sent_adjusted());
            if (!settings_.backup().isEmpty())
                done += QStringLiteral("; ") + tr("прежние настройки устройства в резервной копии %1")
                                                   .arg(QDir::toNativeSeparators(settings_.backup()));
            show_result(done);
            return true;
        }
        show_result(tr("Настройки переданы, но устройство хранит их иначе"));
        // The pages show what the device holds, never what was sent as if it held
        // it; the fields it holds otherwise are marked as changes from what was sent.
        const quint64 connection = connection_serial;
        show_arrival(settings_.take_device_copy());
        const UploadRetry retry = show_upload_differences(diffs);
        // Only to the device the differences were about, and not over another transfer.
        if (retry == UploadRetry::None || !still_connected(connection) || transfer_operation >= 0)
            return true;
        if (retry == UploadRetry::SendAgain)
            settings_.restore_sent();
        else if (!load_upload_backup())
            return true;
        settings_arrived();
        on_UploadSettings_clicked();
        return true;
    }
    return false;
}

bool MainWindow::load_upload_backup()
{
    QByteArray blob;
    QString error;
    const QString name = QFileInfo(settings_.backup()).fileName();
    if (read_settings_file(settings_.backup(), &blob, &error) != SettingsFileRead::Ok) {
        qDebug() << "Backup not readable" << settings_.backup() << error;
        critical(tr("Ошибка"), tr("Не удается открыть файл"));
        return false;
    }
    const TSettingsFileFit fit = check_settings_file(blob, data_);
    if (!fit.ok()) {
        qDebug().noquote() << "Backup refused:" << fit.reason();
        critical(tr("Ошибка"), settings_file_fault_text(name, fit));
        return false;
    }
    data_.apply_setting_records(blob.mid(kSettingsHeaderSize));
    return true;
}

MainWindow::UploadRetry MainWindow::show_upload_differences(const QList<TSettingDifference> &diffs)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("upload_differences"));
    dialog.setWindowTitle(tr("Настройки отличаются"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *intro = new QLabel(tr("Настройки, прочитанные из устройства после передачи, отличаются от переданных:"),
                             &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Named as the pages name them, and by record, sub-id and field as the device knows them.
    const QVector<SettingChange> places = place_differences(diffs, search_box_->index());
    auto *table = new QTableWidget(places.size(), 6, &dialog);
    table->setObjectName(QStringLiteral("differences"));
    table->setHorizontalHeaderLabels(
        {tr("Настройка"), tr("Запись"), tr("Подзапись"), tr("Поле"), tr("Передано"), tr("Прочитано")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    for (int row = 0; row < places.size(); ++row) {
        const SettingChange &c = places.at(row);
        const QString setting = c.entry < 0 ? tr("Поле, которого нет на страницах") : c.label;
        const QString cells[] = {setting, QString::number(c.id), QString::number(c.sub), c.field, c.before, c.after};
        for (int column = 0; column < 6; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setToolTip(column == 0 && !c.page.isEmpty() ? c.page + QStringLiteral(": ") + c.label
                                                              : cells[column]);
            table->setItem(row, column, item);
        }
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    // The setting's name takes what is left; the values keep their width.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(table);

    auto *backup = new QLabel(&dialog);
    backup->setObjectName(QStringLiteral("backup"));
    backup->setWordWrap(true);
    backup->setTextInteractionFlags(Qt::TextSelectableByMouse);
    backup->setText(settings_.backup().isEmpty()
                        ? tr("Резервная копия настроек устройства перед передачей не сохранена.")
                        : tr("Настройки устройства перед передачей сохранены в резервной копии:\n%1\n"
                             "Её можно открыть как любой файл настроек.")
                              .arg(QDir::toNativeSeparators(settings_.backup())));
    layout->addWidget(backup);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton *again = buttons->addButton(tr("Передать снова"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("send_again"));
    again->setToolTip(tr("Передать устройству переданные настройки ещё раз"));
    connect(again, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(int(UploadRetry::SendAgain)); });
    QPushButton *restore = buttons->addButton(tr("Восстановить из резервной копии"), QDialogButtonBox::ActionRole);
    restore->setObjectName(QStringLiteral("restore_backup"));
    restore->setToolTip(tr("Передать устройству настройки, которые оно хранило до передачи"));
    restore->setEnabled(!settings_.backup().isEmpty());
    connect(restore, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(int(UploadRetry::RestoreBackup)); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Enter closes: sending anything again is a choice made with the mouse or Tab.
    for (QPushButton *b : {again, restore})
        b->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    layout->addWidget(buttons);
    dialog.resize(900, 380);
    const int chosen = dialog.exec();
    if (chosen == int(UploadRetry::SendAgain) || chosen == int(UploadRetry::RestoreBackup))
        return UploadRetry(chosen);
    return UploadRetry::None;
}
