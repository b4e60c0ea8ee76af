// The CAN co-processor update: the firmware comes from the CAN-LOG update
// service, goes to the tracker as "CANPRO", and the window follows the
// co-processor's update percentage until it reaches 100.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "status_line.h"

#include "can_credentials.h"
#include "can_info_text.h"
#include "can_loader.h"
#include "choose_canupd_dialog.h"
#include "login_password_dialog.h"
#include "param_dictionary.h"
#include "usb_handler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSettings>
#include <QTimer>

#include <cstring>

namespace {

// The setting that holds the CAN program number (bytes 0-1) and the interval
// between CAN frames (byte 2).
constexpr quint16 kCanProgramSetting = 3370;

QString step_text(Can_loader_step step, quint64 bytes)
{
    switch (step) {
    case Can_loader_step::Connecting:
        return MainWindow::tr("Подключение к серверу CAN-LOG…");
    case Can_loader_step::LoggingIn:
        return MainWindow::tr("Вход в учётную запись CAN-LOG…");
    case Can_loader_step::CheckingVersions:
    case Can_loader_step::ListingFirmware:
        return MainWindow::tr("Поиск обновлений для CAN-процессора…");
    case Can_loader_step::DownloadingImage:
        return MainWindow::tr("Загрузка ПО CAN-процессора: %1 КБ").arg(bytes / 1024);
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

void MainWindow::set_can_service(const Can_service_config &config)
{
    can_service_ = config;
}

void MainWindow::set_secret_store(std::unique_ptr<Secret_store> store)
{
    secret_store_ = std::move(store);
}

Secret_store *MainWindow::secret_store()
{
    if (!secret_store_)
        secret_store_ = make_system_secret_store();
    return secret_store_.get();
}

float MainWindow::can_percent() const
{
    const QByteArray value = data_.param_value(kParamCanUpdatePercent);
    float percent = 0;
    if (value.size() == int(sizeof percent))
        std::memcpy(&percent, value.constData(), sizeof percent);
    return percent;
}

void MainWindow::show_can_info()
{
    if (can_info_label && can_info_known)
        can_info_label->setText(can_info_text(last_can_info, can_percent(), data_.can_program_state()));
}

// What the CAN update asks and tells the window; each is the window's own.
struct MainWindow::CanHost : CanUpdate::Host {
    explicit CanHost(MainWindow *window) : w(window) {}
    void exchange_step(Can_loader_step step, quint64 bytes) override
    {
        if (w->can_progress_)
            w->can_progress_->setLabelText(step_text(step, bytes));
    }
    bool choose_firmware(const QStringList &labels, QString *chosen) override
    {
        QApplication::restoreOverrideCursor();
        bool accepted = false;
        *chosen = QInputDialog::getItem(nullptr, QObject::tr("Выбор прошивки"), QObject::tr("Выберите прошивку:"),
                                        labels, 0, false, &accepted);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        return accepted;
    }
    void exchange_done(int result) override { w->can_exchange_done(result); }
    void sending() override { w->can_sending(); }
    void percent(int percent) override { w->progress_bar->setValue(qMin(100, percent)); }
    void finished(const CanUpdate::Result &result) override { w->can_update_finished(result); }
    MainWindow *w;
};

void MainWindow::setup_can_update()
{
    can_host_ = std::make_unique<CanHost>(this);
    can_update_ = new CanUpdate(*device_, *can_host_, this);
}

void MainWindow::update_can_fw()
{
    if (!device_->online() || can_update_->busy() || transferring())
        return;
    const DeviceSession::Ticket connection = device_->ticket();
    const TCan_boot_inf info = data_.can_boot_info();
    if (!info.valid) {
        // The service can do nothing with an empty record: read it again instead.
        show_result(tr("Ошибка получения информации о CAN процессоре"));
        engine_->can_info_req = true;
        return;
    }

    choose_canupd_dialog way(can_version_line(info), this);
    way.exec();
    if (way.choice() == choose_canupd_dialog::Cancelled)
        return;
    const bool choose = way.choice() == choose_canupd_dialog::RaiseVersion;

    QSettings settings;
    Can_credentials credentials(&settings, secret_store());
    QString login = credentials.login();
    QString password;
    bool remember = false;
    const bool remembered = !login.isEmpty() && credentials.password(login, &password);
    if (!remembered) {
        login_password_dialog ask(this);
        ask.set_login_text(login);
        if (ask.exec() != QDialog::Accepted || ask.login.trimmed().isEmpty()) {
            ask.wipe();
            show_result(tr(can_update_result_text(CAN_UPD_CANCELLED)));
            return;
        }
        login = ask.login.trimmed();
        password = ask.password;
        remember = ask.remember_password();
        ask.wipe();
    }

    // The questions took their time: the tracker may have gone meanwhile.
    if (!device_->still(connection) || can_update_->busy()) {
        password.fill(QChar(0));
        return;
    }
    // Kept until the service has answered: a password is remembered only once
    // it has brought an image.
    can_login_ = login;
    can_password_ = password;
    can_remember_ = remember;
    can_remembered_ = remembered;
    password.fill(QChar(0));

    // The exchange blocks for seconds on a thread of its own, while a modal
    // progress dialog keeps the window painted and tells the user the step.
    Busy_dialog progress(this);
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
    can_progress_ = &progress;
    can_exchange_wait_ = &wait;
    QString handed = can_password_;
    can_update_->set_service(can_service_);
    can_update_->start(info, login, handed, choose);
    if (can_update_->step() == CanUpdate::Step::Exchange) {
        wait.exec();
    } else {
        QApplication::restoreOverrideCursor();
        can_password_.fill(QChar(0));
        can_password_.clear();
    }
    can_exchange_wait_ = nullptr;
    can_progress_ = nullptr;
    // What followed was said as the service answered.
}

void MainWindow::can_exchange_done(int result)
{
    QApplication::restoreOverrideCursor();
    if (can_progress_)
        can_progress_->hide();
    if (can_exchange_wait_)
        can_exchange_wait_->quit();
    // A wrong password shows only as a refused image: keep a password only once
    // it has brought an image, and drop a remembered one the service refused.
    QSettings settings;
    Can_credentials credentials(&settings, secret_store());
    if (result == CAN_UPD_OK) {
        credentials.set_login(can_login_);
        if (can_remember_)
            credentials.remember_password(can_login_, can_password_);
    } else if (result == CAN_UPD_AUTH_ERROR && can_remembered_) {
        credentials.forget_password(can_login_);
    }
    can_password_.fill(QChar(0));
    can_password_.clear();
    if (const char *text = can_update_result_text(result))
        show_result(tr(text));
}

void MainWindow::can_sending()
{
    begin_transfer(usb_handler::OP_CAN_FIRMWARE, QT_TR_NOOP("Передача ПО CAN-процессора"));
}

void MainWindow::can_update_finished(const CanUpdate::Result &r)
{
    switch (r.outcome) {
    case CanUpdate::Result::NotSent:
        // Never handed to whatever tracker is connected now.
        show_result(tr("Устройство отключено, ПО CAN-процессора не передано"));
        break;
    case CanUpdate::Result::Stalled:
        show_result(tr("Обновление ПО CAN-процессора не продвигается: проверьте устройство"));
        break;
    case CanUpdate::Result::Updated:
    case CanUpdate::Result::ServiceRefused:
    case CanUpdate::Result::SendFailed:  // said as the transfer ended
    case CanUpdate::Result::Lost:        // said as the connection ended
        break;
    }
    progress_bar->setValue(0);
}

void MainWindow::if_can_info(TCan_boot_inf bootinf)
{
    if (!data_.caps().has_can)
        return;
    last_can_info = bootinf;
    can_info_known = true;
    if (can_info_label)
        can_info_label->clear();
    show_can_info();
    // A routine read: said beside the status, where it replaces no result.
    status_->show_activity(tr("Настройки загружены"));
}

void MainWindow::handle_operation_done(int operation, int result)
{
    // A step of the guarded upload is its own.
    if (device_->operation_end_claimed())
        return;
    transfer_done(operation, result);
    if (result == usb_handler::RESULT_DONE && operation == usb_handler::OP_SETTINGS_DOWNLOAD)
        settings_took_effect();
}

// What the tracker runs is what it sent or what it accepted.
void MainWindow::settings_took_effect()
{
    const QByteArray bytes = data_.setting(kCanProgramSetting, 0);
    TCan_program_state state;
    if (bytes.size() >= 3) {
        state.program = quint16(quint8(bytes.at(0)) | (quint8(bytes.at(1)) << 8));
        state.frame_interval = quint8(bytes.at(2));
    }
    data_.set_can_program_state(state);
    show_can_info();
}
