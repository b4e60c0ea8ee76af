#include "can_update_controller.h"

#include "can_credentials.h"
#include "can_info_text.h"
#include "can_loader.h"
#include "choose_canupd_dialog.h"
#include "device_data.h"
#include "device_session.h"
#include "login_password_dialog.h"
#include "param_dictionary.h"
#include "status_line.h"
#include "usb_handler.h"
#include "window_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QSettings>

#include <cstring>

namespace {

// The setting that holds the CAN program number (bytes 0-1) and the interval
// between CAN frames (byte 2).
constexpr quint16 kCanProgramSetting = 3370;

// The update service's results are worded in the window's context (canupdate/).
QString result_text(int result)
{
    const char *text = can_update_result_text(result);
    return text ? QCoreApplication::translate("MainWindow", text) : QString();
}

QString step_text(Can_loader_step step, quint64 bytes)
{
    switch (step) {
    case Can_loader_step::Connecting:
        return CanUpdateController::tr("Подключение к серверу CAN-LOG…");
    case Can_loader_step::LoggingIn:
        return CanUpdateController::tr("Вход в учётную запись CAN-LOG…");
    case Can_loader_step::CheckingVersions:
    case Can_loader_step::ListingFirmware:
        return CanUpdateController::tr("Поиск обновлений для CAN-процессора…");
    case Can_loader_step::DownloadingImage:
        return CanUpdateController::tr("Загрузка ПО CAN-процессора: %1 КБ").arg(bytes / 1024);
    }
    return QString();
}

// Shown while the service exchange runs; it cannot be closed before the
// exchange ends, since nothing can stop the exchange early.
class Busy_dialog : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

// What the CAN update asks and tells; each is the controller's own.
struct CanUpdateController::Host : CanUpdate::Host {
    explicit Host(CanUpdateController *owner) : c(owner) {}
    void exchange_step(Can_loader_step step, quint64 bytes) override
    {
        if (c->progress_)
            c->progress_->setLabelText(step_text(step, bytes));
    }
    bool choose_firmware(const QStringList &labels, QString *chosen) override
    {
        QApplication::restoreOverrideCursor();
        bool accepted = false;
        *chosen = QInputDialog::getItem(nullptr, CanUpdateController::tr("Выбор прошивки"),
                                        CanUpdateController::tr("Выберите прошивку:"), labels, 0, false,
                                        &accepted);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        return accepted;
    }
    void exchange_done(int result) override { c->exchange_done(result); }
    void sending() override
    {
        c->frame_.begin_transfer(usb_handler::OP_CAN_FIRMWARE, QT_TRANSLATE_NOOP("MainWindow", "Передача ПО CAN-процессора"));
    }
    void percent(int percent) override { c->frame_.set_progress(qMin(100, percent)); }
    void finished(const CanUpdate::Result &result) override { c->finished(result); }
    CanUpdateController *c;
};

CanUpdateController::CanUpdateController(DeviceSession &device, StatusLine *status, WindowFrame &frame,
                                         QObject *parent)
    : QObject(parent), device_(device), data_(device.data()), status_(status), frame_(frame),
      host_(std::make_unique<Host>(this))
{
    update_ = new CanUpdate(device_, *host_, this);
    service_ = Can_service_config::from_settings(QSettings());
    connect(&device_, &DeviceSession::disconnected, this, &CanUpdateController::forget_info);
}

CanUpdateController::~CanUpdateController()
{
    // The update hears the engine until it goes, and reaches its host till then.
    delete update_;
    update_ = nullptr;
}

void CanUpdateController::set_secret_store(std::unique_ptr<Secret_store> store)
{
    secret_store_ = std::move(store);
}

Secret_store *CanUpdateController::secret_store()
{
    if (!secret_store_)
        secret_store_ = make_system_secret_store();
    return secret_store_.get();
}

float CanUpdateController::percent() const
{
    const QByteArray value = data_.param_value(kParamCanUpdatePercent);
    float percent = 0;
    if (value.size() == int(sizeof percent))
        std::memcpy(&percent, value.constData(), sizeof percent);
    return percent;
}

void CanUpdateController::show_info()
{
    if (info_label_ && info_known_)
        info_label_->setText(can_info_text(info_, percent(), data_.can_program_state()));
}

void CanUpdateController::set_info_label(QLabel *label)
{
    info_label_ = label;
    show_info();  // a language switch keeps what the co-processor said
}

void CanUpdateController::forget_info()
{
    info_known_ = false;
    data_.set_can_program_state(TCan_program_state());
}

void CanUpdateController::take_info(const TCan_boot_inf &info)
{
    if (!data_.caps().has_can)
        return;
    info_ = info;
    info_known_ = true;
    if (info_label_)
        info_label_->clear();
    show_info();
    // A routine read: said beside the status, where it replaces no result.
    status_->show_activity(tr("Настройки загружены"));
}

// What the tracker runs is what it sent or what it accepted.
void CanUpdateController::settings_took_effect()
{
    const QByteArray bytes = data_.setting(kCanProgramSetting, 0);
    TCan_program_state state;
    if (bytes.size() >= 3) {
        state.program = quint16(quint8(bytes.at(0)) | (quint8(bytes.at(1)) << 8));
        state.frame_interval = quint8(bytes.at(2));
    }
    data_.set_can_program_state(state);
    show_info();
}

void CanUpdateController::update()
{
    if (!device_.online() || update_->busy() || device_.operation() >= 0)
        return;
    const TCan_boot_inf info = data_.can_boot_info();
    if (!info.valid) {
        // The service can do nothing with an empty record: read it again instead.
        frame_.show_result(tr("Ошибка получения информации о CAN процессоре"));
        device_.engine()->can_info_req = true;
        return;
    }

    bool choose = false;
    QString login, password;
    bool remember = false, remembered = false;
    // The questions take their time: the tracker may go meanwhile.
    const bool asked = device_.ask([&] {
        choose_canupd_dialog way(can_version_line(info), frame_.dialog_parent());
        way.exec();
        if (way.choice() == choose_canupd_dialog::Cancelled)
            return false;
        choose = way.choice() == choose_canupd_dialog::RaiseVersion;

        QSettings settings;
        Can_credentials credentials(&settings, secret_store());
        login = credentials.login();
        remembered = !login.isEmpty() && credentials.password(login, &password);
        if (remembered)
            return true;
        login_password_dialog ask(frame_.dialog_parent());
        ask.set_login_text(login);
        if (ask.exec() != QDialog::Accepted || ask.login.trimmed().isEmpty()) {
            ask.wipe();
            frame_.show_result(result_text(CAN_UPD_CANCELLED));
            return false;
        }
        login = ask.login.trimmed();
        password = ask.password;
        remember = ask.remember_password();
        ask.wipe();
        return true;
    });
    if (!asked || update_->busy()) {
        password.fill(QChar(0));
        return;
    }
    // Kept until the service has answered: a password is remembered only once
    // it has brought an image.
    login_ = login;
    password_ = password;
    remember_ = remember;
    remembered_ = remembered;
    password.fill(QChar(0));

    // The exchange blocks for seconds on a thread of its own, while a modal
    // progress dialog keeps the window painted and tells the user the step.
    Busy_dialog progress(frame_.dialog_parent());
    progress.setObjectName(QStringLiteral("can_service_progress"));
    progress.setWindowTitle(tr("Обновить ПО CAN-процессора"));
    progress.setLabelText(step_text(Can_loader_step::Connecting, 0));
    progress.setCancelButton(nullptr);
    progress.setRange(0, 0);
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QEventLoop wait;
    progress_ = &progress;
    exchange_wait_ = &wait;
    QString handed = password_;
    update_->set_service(service_);
    update_->start(info, login, handed, choose);
    if (update_->step() == CanUpdate::Step::Exchange) {
        wait.exec();
    } else {
        QApplication::restoreOverrideCursor();
        password_.fill(QChar(0));
        password_.clear();
    }
    exchange_wait_ = nullptr;
    progress_ = nullptr;
    // What followed was said as the service answered.
}

void CanUpdateController::exchange_done(int result)
{
    QApplication::restoreOverrideCursor();
    if (progress_)
        progress_->hide();
    if (exchange_wait_)
        exchange_wait_->quit();
    // A wrong password shows only as a refused image: keep a password only once
    // it has brought an image, and drop a remembered one the service refused.
    QSettings settings;
    Can_credentials credentials(&settings, secret_store());
    if (result == CAN_UPD_OK) {
        credentials.set_login(login_);
        if (remember_)
            credentials.remember_password(login_, password_);
    } else if (result == CAN_UPD_AUTH_ERROR && remembered_) {
        credentials.forget_password(login_);
    }
    password_.fill(QChar(0));
    password_.clear();
    const QString text = result_text(result);
    if (!text.isEmpty())
        frame_.show_result(text);
}

void CanUpdateController::finished(const CanUpdate::Result &r)
{
    switch (r.outcome) {
    case CanUpdate::Result::NotSent:
        // Never handed to whatever tracker is connected now.
        frame_.show_result(tr("Устройство отключено, ПО CAN-процессора не передано"));
        break;
    case CanUpdate::Result::Stalled:
        frame_.show_result(tr("Обновление ПО CAN-процессора не продвигается: проверьте устройство"));
        break;
    case CanUpdate::Result::Updated:
    case CanUpdate::Result::ServiceRefused:
    case CanUpdate::Result::SendFailed:  // said as the transfer ended
    case CanUpdate::Result::Lost:        // said as the connection ended
        break;
    }
    frame_.set_progress(0);
}
