// The settings upload, guarded: the device's settings are read aside (or taken
// as this connection has just read them) and kept as a backup first, the image
// is sent, and the device's settings are read back to show that it holds what
// was sent. The image is left alone throughout.
//
// The steps follow the engine's reports as the device session hears them (a
// step cut short by the device's loss ends with its operation, Failed); what
// to do when there is no backup, and what the user sees of each step, the
// owner decides through its Host.
#pragma once

#include "settings_compare.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class DeviceSession;
class SettingsSession;
class usb_handler;

class GuardedUpload
{
public:
    enum class Step { Idle, Identity, Backup, Upload, ReadBack };

    // Why there is no backup.
    struct BackupFailure {
        enum Reason {
            NoIdentity,    // the IMEI could not be read (`result` says how the read ended)
            UnusableImei,  // it did not arrive, or cannot name a folder
            NotRead,       // the device's settings could not be read (`result`)
            NoFolder,      // `path` cannot be created
            NotWritten,    // `path` cannot be written, or did not read back as written (`detail`)
        };
        Reason reason = NotRead;
        int result = 0;
        QString path;
        QString detail;
    };

    enum class Outcome {
        Verified,         // read back: the device holds what was sent
        Sent,             // sent, not read back (not asked to)
        Differs,          // read back: the device holds some fields otherwise
        VerifyCancelled,  // sent; the read-back was cancelled
        VerifyFailed,     // sent; the read-back failed
        NotSent,          // no backup, and the owner chose not to send without one; or may_send() said no
        Held,             // skip_when_held: the device's backup copy holds what was to be sent; nothing went
        Failed,           // a step ended otherwise (`operation`, `result`): cancelled, refused, lost
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        int operation = -1;
        int result = 0;
        QList<TSettingDifference> differences;  // Differs: field by field
        QString backup;                         // the backup's path; empty without one
        int adjusted = 0;                       // values sent that arrival had adjusted
        BackupFailure backup_failure;           // NotSent: why
    };

    class Host
    {
    public:
        virtual ~Host() = default;
        // A step's transfer begins (Identity only when the IMEI must be read
        // first, Backup only when a copy is read for it).
        virtual void step_begun(Step step) { Q_UNUSED(step); }
        virtual void backup_saved(const QString &path) { Q_UNUSED(path); }
        // No backup: true to send anyway. The device may go while this is asked;
        // then nothing follows the answer.
        virtual bool send_without_backup(const BackupFailure &why) = 0;
        // The image is about to go; false leaves it unsent (NotSent, no backup
        // failure), said by the owner.
        virtual bool may_send() { return true; }
        // The device has taken the image (the read-back may follow).
        virtual void sent() {}
        virtual void finished(const Result &result) = 0;
    };

    struct Options {
        bool backup = true;
        bool verify = true;
        // Cut the state polling short, so that each transfer starts at once (the window).
        bool interrupt_polling = false;
        bool english = false;  // the differences' texts
        int identity_tries = 3;
        // Nothing is sent when the backup shows that the device holds it already.
        bool skip_when_held = false;
        // The device's settings records as this connection read them moments
        // ago, nothing sent to it since (the tool's download before its
        // changes by name): the backup is made of them, with no read of its
        // own and no Backup step begun. Empty: a copy is read (an image may be
        // older than what the device holds now).
        QByteArray known_copy;
    };

    // Made after the device session, before its owner connects to it: an
    // operation that is a step of the upload is claimed before the owner hears it.
    GuardedUpload(DeviceSession &device, SettingsSession &session, Host &host);

    // Starts with the image as it stands; nothing when one is under way.
    void start(const Options &options);
    bool running() const { return step_ != Step::Idle; }
    Step step() const { return step_; }
    // The owner gave up (a window whose device went tells the loss itself):
    // nothing more is done or reported.
    void abandon();

private:
    // An operation ended; true when it was a step of the upload.
    bool on_operation_done(int operation, int result);
    void on_settings_copy(const QByteArray &records);

    void read_identity();
    void read_backup();
    // The copy read for the backup has ended with `result` (RESULT_DONE: it is
    // the session's device copy): kept as the backup, then sent.
    void keep_backup(int result);
    void send();
    void read_back();
    // No backup: the owner chooses.
    void no_backup(const GuardedUpload::BackupFailure &why);
    void finish(Result result);
    QString imei() const;

    DeviceSession &device_;
    usb_handler *engine_;
    SettingsSession &session_;
    Host &host_;
    QObject context_;  // where the engine's reports reach the upload
    Options options_;
    Step step_ = Step::Idle;
    int identity_tries_ = 0;
    quint64 run_ = 0;  // counts starts and abandons, so that an answer never reaches a later run
};
