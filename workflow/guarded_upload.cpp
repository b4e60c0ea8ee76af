/*
 * Runs a settings upload as a chain of steps, where step_ names the transfer being waited for and
 * the end of that operation moves the chain on. The chain goes from the IMEI, when it is not yet
 * usable, through the backup and the sending to the read-back. A run closes through finish(),
 * which reports a result, or abandon(), which reports nothing. Host calls may end or restart a
 * run, so the code after such a question compares run_ or step_ before going on.
 */
#include "guarded_upload.h"

#include "device_data.h"
#include "device_session.h"
#include "settings_backup.h"
#include "settings_session.h"
#include "usb_handler.h"

namespace {
constexpr quint16 kImeiParam = 5;
} // namespace

GuardedUpload::GuardedUpload(DeviceSession &device, SettingsSession &session, Host &host)
    : device_(device), engine_(device.engine()), session_(session), host_(host)
{
    // The claim is made while operation_ended is still being delivered, so slots connected later
    // find it set.
    QObject::connect(&device_, &DeviceSession::operation_ended, &context_, [this](int operation, int result) {
        if (on_operation_done(operation, result))
            device_.claim_operation_end();
    });
    QObject::connect(engine_, &usb_handler::settings_copy, &context_,
                     [this](const QByteArray &records) { on_settings_copy(records); });
}

QString GuardedUpload::imei() const
{
    return backup_imei(session_.data().param_value(kImeiParam));
}

void GuardedUpload::start(const Options &options)
{
    if (running())
        return;
    options_ = options;
    ++run_;
    session_.begin_upload();
    // Even without a backup the known copy goes to the session, because send() may compare the
    // image with it.
    if (!options_.backup) {
        // What it holds, when just read, tells whether anything need go.
        if (!options_.known_copy.isEmpty())
            session_.set_device_copy(options_.known_copy);
        send();
        return;
    }
    if (usable_backup_imei(imei())) {
        step_ = Step::Backup;
        if (options_.known_copy.isEmpty())
            host_.step_begun(step_);
        read_backup();
        return;
    }
    // The IMEI names the backup's folder. A read at connecting may have been
    // cut short by a page switch; a cut left over from before must not stop this one.
    identity_tries_ = 0;
    step_ = Step::Identity;
    host_.step_begun(step_);
    read_identity();
}

void GuardedUpload::read_identity()
{
    engine_->reset_irq();
    engine_->on_get_imei_command();
}

void GuardedUpload::read_backup()
{
    step_ = Step::Backup;
    if (!options_.known_copy.isEmpty()) {
        session_.set_device_copy(options_.known_copy);
        // A known copy takes the same path as one just read, so the run can reach send() inside
        // start(), with no engine operation in between.
        keep_backup(usb_handler::RESULT_DONE);
        return;
    }
    engine_->on_read_settings_copy();
    if (options_.interrupt_polling)
        engine_->irq = true;
}

void GuardedUpload::send()
{
    step_ = Step::Upload;
    // This comes before the comparison and the owner's question, so it also runs when the outcome
    // is Held or NotSent. The transfer itself begins with on_upload_settings().
    session_.send_image();
    // With neither a backup step nor a known copy, this run has read nothing to compare the image
    // with, so it is sent regardless.
    if (options_.skip_when_held && (options_.backup || !options_.known_copy.isEmpty())
        && session_.upload_differences(options_.english).isEmpty()) {
        Result r;
        r.outcome = Outcome::Held;
        finish(r);
        return;
    }
    // The step alone would not show a restart, as a new run may stand at Upload too. If run 4 is
    // abandoned (5) and another started (6) during the question, the number tells them apart.
    const quint64 run = run_;
    const bool go = host_.may_send();
    if (run != run_)
        return;
    if (!go) {
        Result r;
        r.outcome = Outcome::NotSent;
        finish(r);
        return;
    }
    host_.step_begun(step_);
    engine_->on_upload_settings();
    if (options_.interrupt_polling)
        engine_->irq = true;
}

void GuardedUpload::read_back()
{
    step_ = Step::ReadBack;
    // The backup's copy is dropped so that it cannot pass for what the device holds after the
    // upload; on_settings_copy() stores the new one.
    session_.forget_device_copy();
    host_.step_begun(step_);
    engine_->on_read_settings_copy();
}

void GuardedUpload::on_settings_copy(const QByteArray &records)
{
    // Copies that arrive during other steps, or with no run under way, are not taken from here.
    if (step_ == Step::Backup || step_ == Step::ReadBack)
        session_.set_device_copy(records);
}

void GuardedUpload::abandon()
{
    // Idle makes later engine reports fall through, and the new run number stops a host call still
    // open from resuming this run.
    step_ = Step::Idle;
    ++run_;
}

void GuardedUpload::keep_backup(int result)
{
    // The reason starts as NotRead and stays so when the read itself failed; a failed save
    // replaces it below.
    BackupFailure why;
    why.result = result;
    if (result == usb_handler::RESULT_DONE) {
        const TSettingsBackup b = save_settings_backup(imei(), session_.device_copy());
        if (b.error == BackupError::None) {
            session_.set_backup(b.path);
            host_.backup_saved(b.path);
            send();
            return;
        }
        why.reason = b.error == BackupError::BadImei    ? BackupFailure::UnusableImei
                     : b.error == BackupError::NoFolder ? BackupFailure::NoFolder
                                                        : BackupFailure::NotWritten;
        why.path = b.path;
        why.detail = b.detail;
    }
    no_backup(why);
}

void GuardedUpload::no_backup(const BackupFailure &why)
{
    const quint64 run = run_;
    // Leaving Identity here also means that another identity read ending during the question is
    // not counted as a further try.
    step_ = Step::Backup;  // while asked
    const bool go_on = host_.send_without_backup(why);
    // The device may have gone, or another run begun, while the owner was asked.
    if (run != run_ || step_ != Step::Backup)
        return;
    if (go_on) {
        send();
        return;
    }
    Result r;
    r.outcome = Outcome::NotSent;
    r.backup_failure = why;
    finish(r);
}

void GuardedUpload::finish(Result result)
{
    // Idle is set before the owner is told, so that finished() may start the next run.
    step_ = Step::Idle;
    result.backup = session_.backup();
    result.adjusted = session_.sent_adjusted();
    host_.finished(result);
}

bool GuardedUpload::on_operation_done(int operation, int result)
{
    Result failed;
    failed.outcome = Outcome::Failed;
    failed.operation = operation;
    failed.result = result;
    switch (step_) {
    case Step::Idle:
        return false;
    case Step::Identity: {
        if (operation != usb_handler::OP_IDENTITY)
            return false;
        const bool usable = usable_backup_imei(imei());
        // With identity_tries at 3, the first two cancelled reads are repeated and the third goes
        // on to no_backup(). A usable IMEI is accepted however the read ended.
        if (!usable && result == usb_handler::RESULT_CANCELLED && ++identity_tries_ < options_.identity_tries) {
            read_identity();
            return true;
        }
        if (usable) {
            read_backup();
            return true;
        }
        // Checked before the read, so that an unusable IMEI costs no transfer.
        BackupFailure why;
        why.reason = result == usb_handler::RESULT_DONE || result == usb_handler::RESULT_FAILED
                         ? BackupFailure::UnusableImei
                         : BackupFailure::NoIdentity;
        why.result = result;
        no_backup(why);
        return true;
    }
    case Step::Backup: {
        if (operation != usb_handler::OP_SETTINGS_READ_COPY)
            return false;
        // Cancelling the backup read ends the run without a question; other failures go through
        // keep_backup() to the owner's choice.
        if (result == usb_handler::RESULT_CANCELLED) {
            finish(failed);
            return true;
        }
        keep_backup(result);
        return true;
    }
    case Step::Upload:
        if (operation != usb_handler::OP_SETTINGS_UPLOAD)
            return false;
        if (result != usb_handler::RESULT_DONE) {
            finish(failed);
            return true;
        }
        {
            // The owner may abandon the run in sent(), and then no read-back may start. The
            // operation was still a step of the upload, hence true.
            const quint64 run = run_;
            host_.sent();
            if (run != run_)
                return true;
        }
        if (!options_.verify) {
            Result r;
            r.outcome = Outcome::Sent;
            finish(r);
            return true;
        }
        read_back();
        return true;
    case Step::ReadBack: {
        if (operation != usb_handler::OP_SETTINGS_READ_COPY)
            return false;
        Result r;
        r.operation = operation;
        r.result = result;
        // The image has already gone by now, so a read-back that ends badly gets an outcome of its
        // own instead of Failed.
        if (result == usb_handler::RESULT_CANCELLED) {
            r.outcome = Outcome::VerifyCancelled;
        } else if (result != usb_handler::RESULT_DONE) {
            r.outcome = Outcome::VerifyFailed;
        } else {
            // Relies on the records having arrived before the operation's end, since read_back()
            // dropped the earlier copy.
            r.differences = session_.upload_differences(options_.english);
            r.outcome = r.differences.isEmpty() ? Outcome::Verified : Outcome::Differs;
        }
        finish(r);
        return true;
    }
    }
    return false;
}
