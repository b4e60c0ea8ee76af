/*
 * Sends the settings image to the connected tracker through a GuardedUpload and turns its progress
 * into window text and questions. upload() vets the image and the target, then starts the guard,
 * which calls back here: step_begun() labels the progress, may_send() and send_without_backup()
 * decide whether to go on, sent() records the new source and baseline, and finished() reports the
 * outcome. When the device holds something else, finished() offers a retry that refills the image
 * and enters upload() again. Questions run modal event loops, so the device's operation is checked
 * again after them. The connection ticket stored with a source lets the IMEI be filled in later.
 */
#include "upload_controller.h"

#include "device_data.h"
#include "settings_blob.h"
#include "settings_changes.h"
#include "settings_file.h"
#include "settings_file_texts.h"
#include "settings_provenance.h"
#include "settings_session.h"
#include "usb_handler.h"
#include "window_frame.h"

#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// GuardedUpload::Host is a private base, so the conversion to it has to be written here, inside
// the class; std::make_unique could not do it implicitly. The guard receives the host while this
// object is still under construction, so no callback may come before the constructor ends.
UploadController::UploadController(DeviceSession &device, SettingsSession &settings, WindowFrame &frame,
                                   QObject *parent)
    : QObject(parent), device_(device), settings_(settings), frame_(frame),
      upload_(std::make_unique<GuardedUpload>(device, settings, static_cast<GuardedUpload::Host &>(*this)))
{
    connect(&device_, &DeviceSession::identified, this, &UploadController::tracker_identified);
}

UploadController::~UploadController() = default;

// Not a plain getter: besides building the source, it stores the current ticket in source_ticket_.
// The IMEI may still be empty at this point, and that ticket is what later lets
// tracker_identified() tell whether the source belongs to the connection whose IMEI has arrived.
TSettingsSource UploadController::tracker_source()
{
    TSettingsSource s;
    s.kind = TSettingsSource::Tracker;
    s.imei = device_.identity().imei;
    s.device_type = device_.data().device_type();
    s.when = QDateTime::currentDateTimeUtc();
    // Read before the IMEI: it is filled in when this connection reads it.
    source_ticket_ = device_.ticket();
    return s;
}

void UploadController::read_from_tracker()
{
    settings_.set_source(tracker_source());
}

// Works on a copy of the source, so that the filled-in IMEI is also what pages_show() compares
// below.
void UploadController::tracker_identified()
{
    const QString imei = device_.identity().imei;
    TSettingsSource source = settings_.document().source();
    // All three conditions are needed. A source that came from a file or already has an IMEI is
    // left alone, and so is one read on an earlier connection: if it was read under ticket 3 and
    // the IMEI arrives under ticket 4, it stays unnamed instead of getting another tracker's IMEI.
    if (source.kind == TSettingsSource::Tracker && source.imei.isEmpty() && source_ticket_ == device_.ticket()) {
        source.imei = imei;
        settings_.set_source(source);
    }
    frame_.refresh_title();
    // The status is handed over as a function that looks up the source and identity when it is
    // called, so its text follows later changes to either of them.
    if (!SettingsProvenance::pages_show(source, imei).isEmpty())
        frame_.show_status([this] {
            return SettingsProvenance::connected_other(settings_.document().source(), device_.identity().imei,
                                                       device_.identity().device_type);
        });
}

void UploadController::upload()
{
    // The image is empty until settings are read or loaded: the device access
    // PIN is then all zero.
    if (device_.data().holds_empty_settings()) {
        QMessageBox::critical(frame_.dialog_parent(), tr("Ошибка"), tr("Попытка передачи пустых настроек"));
        return;
    }
    if (transferring())
        return;
    // Settings go to the tracker they are meant for, or the user says so. With
    // the IMEI not read yet, they are asked about once the upload has read it.
    const UploadFit fit =
        upload_fit(settings_.document().source(), device_.identity().imei, device_.data().device_type());
    // The flag outlives an upload. Without this reset, a yes given for an earlier upload would let
    // may_send() pass a different tracker without a question.
    target_confirmed_ = false;
    // Every fit but AskLater is settled here: Fits passes confirm_target() without a question,
    // Refused ends there and Ask opens the box. With AskLater the flag stays false, which makes
    // may_send() call confirm_target() in the middle of the upload. The operation is tested again
    // because another transfer can start while the box is open.
    if (fit != UploadFit::AskLater) {
        if (!confirm_target() || transferring())
            return;
        target_confirmed_ = true;
    }
    GuardedUpload::Options options;
    options.interrupt_polling = true;
    options.english = frame_.english();
    upload_->start(options);
}

// Works out the fit anew on each call, since the IMEI may have become known between upload() and
// may_send(). AskLater is treated as Ask here: if the IMEI is still empty, the question names the
// device by device_name() instead. Both a refusal and a No leave their own message, so callers
// need only stop.
bool UploadController::confirm_target()
{
    const TSettingsSource &source = settings_.document().source();
    const QString imei = device_.identity().imei;
    const quint8 type = device_.data().device_type();
    const QString target = imei.isEmpty() ? frame_.device_name() : imei;
    switch (upload_fit(source, imei, type)) {
    case UploadFit::Fits:
        return true;
    case UploadFit::Refused:
        QMessageBox::critical(frame_.dialog_parent(), tr("Ошибка"),
                              SettingsProvenance::type_refusal(source, target, type));
        frame_.show_result(tr("Настройки не переданы"));
        return false;
    case UploadFit::Ask:
    case UploadFit::AskLater:
        break;
    }
    // Only to the tracker the question named.
    return device_.ask([&] {
        QMessageBox box(QMessageBox::Question, tr("Подтверждение"),
                        SettingsProvenance::upload_question(source, target, type),
                        QMessageBox::Yes | QMessageBox::No, frame_.dialog_parent());
        box.setObjectName(QStringLiteral("upload_target_question"));
        // No is the default, so pressing Enter by reflex does not send settings to another
        // tracker.
        box.setDefaultButton(QMessageBox::No);
        const bool yes = box.exec() == QMessageBox::Yes;
        if (!yes)
            frame_.show_result(tr("Настройки не переданы"));
        return yes;
    });
}

bool UploadController::may_send()
{
    // The IMEI was not known when the upload began: asked now that it is read.
    if (target_confirmed_)
        return true;
    // With the IMEI read, this can now pass silently, refuse on the type or ask, whichever the new
    // fit calls for.
    return confirm_target();
}

// The answer follows the step the guard is at when this is called, so it has to be fetched before
// that step is reset. The backup path is added just for Upload and ReadBack, where the device may
// already hold new values; at Idle the result is empty.
QString UploadController::loss_text() const
{
    // The line break is part of this string, so with no backup nothing is appended, not even an
    // empty line.
    const QString backup = settings_.backup().isEmpty()
                               ? QString()
                               : QStringLiteral("\n") + tr("Настройки устройства до передачи сохранены в резервной копии:\n%1")
                                                            .arg(QDir::toNativeSeparators(settings_.backup()));
    switch (upload_->step()) {
    case GuardedUpload::Step::Identity:
    case GuardedUpload::Step::Backup:
        return tr("Настройки не переданы: настройки устройства не изменены.");
    case GuardedUpload::Step::Upload:
        return tr("Передача настроек прервана: устройство могло принять их частично. Подключите устройство "
                  "снова и проверьте или передайте настройки ещё раз.")
               + backup;
    case GuardedUpload::Step::ReadBack:
        return tr("Настройки переданы, но не проверены") + backup;
    case GuardedUpload::Step::Idle:
        break;
    }
    return QString();
}

// Identity and Backup share one label, so the user sees them as a single backup phase.
void UploadController::step_begun(GuardedUpload::Step step)
{
    switch (step) {
    case GuardedUpload::Step::Identity:
    case GuardedUpload::Step::Backup:
        // QT_TRANSLATE_NOOP only marks the literal for translation and passes it on untranslated.
        // The lookup has to use the same "MainWindow" context, while the tr() calls in this class
        // use its own.
        frame_.begin_transfer(usb_handler::OP_SETTINGS_READ_COPY,
                              QT_TRANSLATE_NOOP("MainWindow", "Резервная копия настроек"));
        frame_.show_result(tr("Сохранение резервной копии настроек устройства"));
        break;
    case GuardedUpload::Step::Upload:
        frame_.begin_transfer(usb_handler::OP_SETTINGS_UPLOAD, QT_TRANSLATE_NOOP("MainWindow", "Передача настроек"));
        break;
    case GuardedUpload::Step::ReadBack:
        frame_.begin_transfer(usb_handler::OP_SETTINGS_READ_COPY, QT_TRANSLATE_NOOP("MainWindow", "Проверка настроек"));
        break;
    case GuardedUpload::Step::Idle:
        break;
    }
}

// A yes counts only if no other operation started while the question was open, hence the
// transferring() test after the answer. The transfer display is ended before asking; the Upload
// step begins it again if sending goes ahead.
bool UploadController::send_without_backup(const GuardedUpload::BackupFailure &why)
{
    qDebug() << "Settings backup failed" << int(why.reason) << why.result << why.path << why.detail;
    frame_.end_transfer();
    // Only to the device the question was about, never to one connected since.
    return device_.ask([&] {
        return QMessageBox::question(
                   frame_.dialog_parent(), tr("Подтверждение"),
                   tr("Не удалось сохранить резервную копию настроек устройства. Передать настройки без резервной "
                      "копии?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    }) && !transferring();
}

// The order matters to listeners: the source, title and baseline are already up to date when
// settings_sent() is emitted. Calling tracker_source() also renews the stored ticket, so a source
// still without an IMEI can be completed by tracker_identified().
void UploadController::sent()
{
    // What the tracker holds now, whatever it was before.
    settings_.set_source(tracker_source());
    frame_.refresh_title();
    // What was written is what the device now holds: changes count from it.
    frame_.take_as_is();
    emit settings_sent();
}

void UploadController::finished(const GuardedUpload::Result &r)
{
    using Outcome = GuardedUpload::Outcome;
    // Failed leaves before the common ending below, because transfer_done() does the ending for
    // it.
    if (r.outcome == Outcome::Failed) {
        // Ended as any transfer ends, with its error said.
        frame_.transfer_done(r.operation, r.result);
        return;
    }
    if (transferring())
        frame_.end_transfer();
    switch (r.outcome) {
    case Outcome::NotSent:
    case Outcome::Held:  // the window never asks to skip a tracker that holds them
        frame_.show_result(tr("Настройки не переданы"));
        return;
    case Outcome::VerifyCancelled:
        frame_.show_result(tr("Настройки переданы, проверка отменена"));
        return;
    case Outcome::VerifyFailed:
        frame_.show_result(tr("Настройки переданы, но не проверены"));
        QMessageBox::critical(frame_.dialog_parent(), tr("Ошибка"),
                              tr("Настройки переданы, но прочитать их обратно не удалось: устройство не ответило"));
        return;
    case Outcome::Sent:
    // The message grows by parts joined with "; ". Verified with 2 adjusted values and a backup
    // gives three parts; Sent with none adjusted and no backup gives just the first phrase.
    case Outcome::Verified: {
        // The count before the backup's path, which may run past the window's edge.
        QString done = r.outcome == Outcome::Verified ? tr("Настройки переданы и проверены") : tr("Настройки переданы");
        if (r.adjusted > 0)
            done += QStringLiteral("; ") + tr("исправленных при загрузке значений: %1").arg(r.adjusted);
        if (!r.backup.isEmpty())
            done += QStringLiteral("; ") + tr("прежние настройки устройства в резервной копии %1")
                                               .arg(QDir::toNativeSeparators(r.backup));
        frame_.show_result(done);
        return;
    }
    case Outcome::Differs:
        break;
    case Outcome::Failed:
        return;
    }
    frame_.show_result(tr("Настройки переданы, но устройство хранит их иначе"));
    // The pages show what the device holds, never what was sent as if it held
    // it; the fields it holds otherwise are marked as changes from what was sent.
    frame_.show_arrival(settings_.take_device_copy());
    // The callback given to ask() returns a bool, so the choice between the two retries comes out
    // through this captured variable.
    Retry retry = Retry::None;
    // Only to the device the differences were about, and not over another transfer.
    if (!device_.ask([&] {
            retry = show_differences(r.differences);
            return retry != Retry::None;
        })
        || transferring())
        return;
    // The device's copy has taken the place of the sent settings, so either choice must first
    // refill the image. upload() then repeats all its checks and may end in finished() again. It
    // is called from within the guard's own callback, so the guard must be ready for a new start()
    // before it reports a result.
    if (retry == Retry::SendAgain)
        settings_.restore_sent();
    else if (!load_backup())
        return;
    frame_.settings_arrived();
    upload();
}

// The image is changed only after the file has been read and has passed the check, so a failure at
// either point leaves it as it was and finished() stops without sending.
bool UploadController::load_backup()
{
    QByteArray blob;
    QString error;
    DeviceData &data = device_.data();
    const QString name = QFileInfo(settings_.backup()).fileName();
    if (read_settings_file(settings_.backup(), &blob, &error) != SettingsFileRead::Ok) {
        qDebug() << "Backup not readable" << settings_.backup() << error;
        QMessageBox::critical(frame_.dialog_parent(), tr("Ошибка"), SettingsFileTexts::cannot_open());
        return false;
    }
    const TSettingsFileFit fit = check_settings_file(blob, data);
    if (!fit.ok()) {
        qDebug().noquote() << "Backup refused:" << fit.reason();
        QMessageBox::critical(frame_.dialog_parent(), tr("Ошибка"), SettingsFileTexts::fault(name, fit));
        return false;
    }
    // The records start after the file header, which is cut off here.
    data.apply_setting_records(blob.mid(kSettingsHeaderSize));
    TSettingsSource source;
    source.kind = TSettingsSource::Backup;
    // The retry is limited to the device the differences were about, so the backup is labelled
    // with the connected tracker's IMEI. The upload() that follows then compares like with like.
    source.imei = device_.identity().imei;
    source.device_type = data.device_type();
    source.when = QDateTime::currentDateTimeUtc();
    source.path = settings_.backup();
    settings_.set_source(source);
    return true;
}

// Runs modally and returns the button pressed. The dialog lives on the stack and owns its widgets,
// so they go with it, and the lambdas may hold a reference to it because they run only during
// exec().
UploadController::Retry UploadController::show_differences(const QList<TSettingDifference> &diffs)
{
    QDialog dialog(frame_.dialog_parent());
    dialog.setObjectName(QStringLiteral("upload_differences"));
    dialog.setWindowTitle(tr("Настройки отличаются"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *intro = new QLabel(tr("Настройки, прочитанные из устройства после передачи, отличаются от переданных:"),
                             &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Named as the pages name them, and by record, sub-id and field as the device knows them.
    const QVector<SettingChange> places = place_differences(diffs, frame_.settings_index());
    auto *table = new QTableWidget(places.size(), 6, &dialog);
    table->setObjectName(QStringLiteral("differences"));
    table->setHorizontalHeaderLabels(
        {tr("Настройка"), tr("Запись"), tr("Подзапись"), tr("Поле"), tr("Передано"), tr("Прочитано")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    for (int row = 0; row < places.size(); ++row) {
        const SettingChange &c = places.at(row);
        // A negative entry means no page shows this field; its record, sub-id and field name in
        // the next columns still identify it.
        const QString setting = c.entry < 0 ? tr("Поле, которого нет на страницах") : c.label;
        const QString cells[] = {setting, QString::number(c.id), QString::number(c.sub), c.field, c.before, c.after};
        for (int column = 0; column < 6; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Word wrap is off, so a long value can be cut short in its cell; the tooltip gives it
            // in full. The first column's tooltip puts the page before the label when the page is
            // known.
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

    // Close has the reject role and ends the dialog through rejected(). Buttons with ActionRole do
    // not close it themselves, so each one calls done() with its own Retry value.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton *again = buttons->addButton(tr("Передать снова"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("send_again"));
    again->setToolTip(tr("Передать устройству переданные настройки ещё раз"));
    connect(again, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(int(Retry::SendAgain)); });
    QPushButton *restore = buttons->addButton(tr("Восстановить из резервной копии"), QDialogButtonBox::ActionRole);
    restore->setObjectName(QStringLiteral("restore_backup"));
    restore->setToolTip(tr("Передать устройству настройки, которые оно хранило до передачи"));
    // With no backup path there is nothing to load, so RestoreBackup cannot be chosen.
    restore->setEnabled(!settings_.backup().isEmpty());
    connect(restore, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(int(Retry::RestoreBackup)); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Enter closes: sending anything again is a choice made with the mouse or Tab.
    for (QPushButton *b : {again, restore})
        b->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    layout->addWidget(buttons);
    dialog.resize(900, 380);
    // Close, Esc and the window's own close button all yield 0, which becomes None. SendAgain is
    // 1, the same number as QDialog::Accepted, so anything later wired to accept() would count as
    // sending again.
    const int chosen = dialog.exec();
    if (chosen == int(Retry::SendAgain) || chosen == int(Retry::RestoreBackup))
        return Retry(chosen);
    return Retry::None;
}
