// The guarded upload as the window shows it: each step names the progress
// bar, a missing backup is a question, and a read-back that differs is shown
// beside what the device holds, with the choice to send again or restore.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "guarded_upload.h"
#include "settings_provenance.h"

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

TSettingsSource MainWindow::tracker_source()
{
    TSettingsSource s;
    s.kind = TSettingsSource::Tracker;
    s.imei = device_->identity().imei;
    s.device_type = data_.device_type();
    s.when = QDateTime::currentDateTimeUtc();
    // Read before the IMEI: it is filled in when this connection reads it.
    source_ticket_ = device_->ticket();
    return s;
}

bool MainWindow::confirm_upload_target()
{
    const TSettingsSource &source = settings_.document().source();
    const QString imei = device_->identity().imei;
    const quint8 type = data_.device_type();
    const QString target = imei.isEmpty() ? device_name() : imei;
    switch (upload_fit(source, imei, type)) {
    case UploadFit::Fits:
        return true;
    case UploadFit::Refused:
        critical(tr("Ошибка"), SettingsProvenance::type_refusal(source, target, type));
        show_result(tr("Настройки не переданы"));
        return false;
    case UploadFit::Ask:
    case UploadFit::AskLater:
        break;
    }
    const DeviceSession::Ticket asked = device_->ticket();
    QMessageBox box(QMessageBox::Question, tr("Подтверждение"),
                    SettingsProvenance::upload_question(source, target, type), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setObjectName(QStringLiteral("upload_target_question"));
    box.setDefaultButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    if (!yes)
        show_result(tr("Настройки не переданы"));
    // Only to the tracker the question named.
    return yes && device_->still(asked);
}

bool MainWindow::may_send()
{
    // The IMEI was not known when the upload began: asked now that it is read.
    if (upload_target_confirmed_)
        return true;
    return confirm_upload_target();
}

void MainWindow::tracker_identified()
{
    const QString imei = device_->identity().imei;
    TSettingsSource source = settings_.document().source();
    if (source.kind == TSettingsSource::Tracker && source.imei.isEmpty() && source_ticket_ == device_->ticket()) {
        source.imei = imei;
        settings_.set_source(source);
    }
    // The log view holds the log of this connection, whose IMEI is known now,
    // or of another tracker (or one never named): not this one's.
    if (log_ticket_ == device_->ticket() && log_imei_.isEmpty()) {
        log_imei_ = imei;
    } else if (log_imei_ != imei) {
        ui->LOGOutput->clear();
        log_imei_.clear();
        log_ticket_ = 0;
    }
    set_title();
    if (!SettingsProvenance::pages_show(source, imei).isEmpty())
        show_status([this] {
            return SettingsProvenance::connected_other(settings_.document().source(), device_->identity().imei,
                                                       device_->identity().device_type);
        });
}

void MainWindow::start_guarded_upload()
{
    GuardedUpload::Options options;
    options.interrupt_polling = true;
    options.english = language == 1;
    upload_->start(options);
}

void MainWindow::step_begun(GuardedUpload::Step step)
{
    switch (step) {
    case GuardedUpload::Step::Identity:
    case GuardedUpload::Step::Backup:
        begin_transfer(usb_handler::OP_SETTINGS_READ_COPY, QT_TR_NOOP("Резервная копия настроек"));
        show_result(tr("Сохранение резервной копии настроек устройства"));
        break;
    case GuardedUpload::Step::Upload:
        begin_transfer(usb_handler::OP_SETTINGS_UPLOAD, QT_TR_NOOP("Передача настроек"));
        break;
    case GuardedUpload::Step::ReadBack:
        begin_transfer(usb_handler::OP_SETTINGS_READ_COPY, QT_TR_NOOP("Проверка настроек"));
        break;
    case GuardedUpload::Step::Idle:
        break;
    }
}

bool MainWindow::send_without_backup(const GuardedUpload::BackupFailure &why)
{
    qDebug() << "Settings backup failed" << int(why.reason) << why.result << why.path << why.detail;
    end_transfer();
    const DeviceSession::Ticket connection = device_->ticket();
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Подтверждение"),
        tr("Не удалось сохранить резервную копию настроек устройства. Передать настройки без резервной копии?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Only to the device the question was about, never to one connected since.
    return answer == QMessageBox::Yes && device_->still(connection) && !transferring();
}

void MainWindow::sent()
{
    // What the tracker holds now, whatever it was before.
    settings_.set_source(tracker_source());
    set_title();
    // What was written is what the device now holds: changes count from it.
    set_baseline_as_is();
    settings_took_effect();
}

void MainWindow::finished(const GuardedUpload::Result &r)
{
    using Outcome = GuardedUpload::Outcome;
    if (r.outcome == Outcome::Failed) {
        // Ended as any transfer ends, with its error said.
        transfer_done(r.operation, r.result);
        return;
    }
    if (transferring())
        end_transfer();
    switch (r.outcome) {
    case Outcome::NotSent:
    case Outcome::Held:  // the window never asks to skip a tracker that holds them
        show_result(tr("Настройки не переданы"));
        return;
    case Outcome::VerifyCancelled:
        show_result(tr("Настройки переданы, проверка отменена"));
        return;
    case Outcome::VerifyFailed:
        show_result(tr("Настройки переданы, но не проверены"));
        critical(tr("Ошибка"), tr("Настройки переданы, но прочитать их обратно не удалось: устройство не ответило"));
        return;
    case Outcome::Sent:
    case Outcome::Verified: {
        // The count before the backup's path, which may run past the window's edge.
        QString done = r.outcome == Outcome::Verified ? tr("Настройки переданы и проверены") : tr("Настройки переданы");
        if (r.adjusted > 0)
            done += QStringLiteral("; ") + tr("исправленных при загрузке значений: %1").arg(r.adjusted);
        if (!r.backup.isEmpty())
            done += QStringLiteral("; ") + tr("прежние настройки устройства в резервной копии %1")
                                               .arg(QDir::toNativeSeparators(r.backup));
        show_result(done);
        return;
    }
    case Outcome::Differs:
        break;
    case Outcome::Failed:
        return;
    }
    show_result(tr("Настройки переданы, но устройство хранит их иначе"));
    // The pages show what the device holds, never what was sent as if it held
    // it; the fields it holds otherwise are marked as changes from what was sent.
    const DeviceSession::Ticket connection = device_->ticket();
    show_arrival(settings_.take_device_copy());
    const UploadRetry retry = show_upload_differences(r.differences);
    // Only to the device the differences were about, and not over another transfer.
    if (retry == UploadRetry::None || !device_->still(connection) || transferring())
        return;
    if (retry == UploadRetry::SendAgain)
        settings_.restore_sent();
    else if (!load_upload_backup())
        return;
    settings_arrived();
    on_UploadSettings_clicked();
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
    TSettingsSource source;
    source.kind = TSettingsSource::Backup;
    source.imei = device_->identity().imei;
    source.device_type = data_.device_type();
    source.when = QDateTime::currentDateTimeUtc();
    source.path = settings_.backup();
    settings_.set_source(source);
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
