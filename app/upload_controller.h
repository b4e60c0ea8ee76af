// The settings upload as the window offers it: settings go to the tracker
// they came from, or the user says so naming both; the guarded upload's steps
// name the progress bar, a missing backup is a question, and a read-back that
// differs is shown beside what the device holds, with the choice to send
// again or restore the backup. It also keeps where the pages' settings came
// from as trackers come and go.
#pragma once

#include "device_session.h"
#include "guarded_upload.h"
#include "settings_document.h"

#include <QObject>
#include <QString>

#include <memory>

class SettingsSession;
class WindowFrame;

class UploadController : public QObject, private GuardedUpload::Host
{
    Q_OBJECT

public:
    // Made after the device session and before its owner hears of operations
    // (the upload claims its steps first).
    UploadController(DeviceSession &device, SettingsSession &settings, WindowFrame &frame,
                     QObject *parent = nullptr);
    ~UploadController() override;

    // "Сохранить": the image to the connected tracker, guarded.
    void upload();
    GuardedUpload::Step step() const { return upload_->step(); }
    // The device went: nothing more is done or said of the upload.
    void abandon() { upload_->abandon(); }
    // What a loss during the upload did to the device's settings; empty when none ran.
    QString loss_text() const;

    // The settings shown were read from the connected tracker now.
    void read_from_tracker();

signals:
    // The device holds the settings sent.
    void settings_sent();

private:
    TSettingsSource tracker_source();
    // The settings may go to the connected tracker: theirs, or the user said
    // so, naming both; false (and said) when nothing is to go.
    bool confirm_target();
    // The connected tracker's IMEI is read: a source read before it named it
    // gets its IMEI; the status says whose values the pages show.
    void tracker_identified();

    void step_begun(GuardedUpload::Step step) override;
    bool may_send() override;
    bool send_without_backup(const GuardedUpload::BackupFailure &why) override;
    void sent() override;
    void finished(const GuardedUpload::Result &result) override;
    // What the user chose after an upload the device holds otherwise.
    enum class Retry { None, SendAgain, RestoreBackup };
    Retry show_differences(const QList<TSettingDifference> &diffs);
    // The backup of the last upload into the image, for sending it back; false (and said) when it cannot be read.
    bool load_backup();
    bool transferring() const { return device_.operation() >= 0; }

    DeviceSession &device_;
    SettingsSession &settings_;
    WindowFrame &frame_;
    std::unique_ptr<GuardedUpload> upload_;
    DeviceSession::Ticket source_ticket_ = 0;  // the connection a source without IMEI was read on
    bool target_confirmed_ = false;            // asked before the upload began
};
