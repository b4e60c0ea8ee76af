// The CAN co-processor update as the window offers it: the way to update, the
// CAN-LOG service's login (the password kept in the system keychain once it
// has brought an image), the progress while the service is asked, and the
// co-processor's information on the "CAN" settings page. The update itself is
// the one CanUpdate, which hears the device through its session.
#pragma once

#include "can_boot_info.h"
#include "can_service_config.h"
#include "can_update.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class DeviceData;
class DeviceSession;
class QEventLoop;
class QLabel;
class QProgressDialog;
class Secret_store;
class StatusLine;
class WindowFrame;

class CanUpdateController : public QObject
{
    Q_OBJECT

public:
    CanUpdateController(DeviceSession &device, StatusLine *status, WindowFrame &frame, QObject *parent = nullptr);
    ~CanUpdateController() override;

    // Where the CAN-LOG update service is, and where the service password is
    // kept (by default the build's service and the system keychain).
    void set_service(const Can_service_config &config) { service_ = config; }
    void set_secret_store(std::unique_ptr<Secret_store> store);

    // "Обновить ПО CAN-процессора": the questions, then the update.
    void update();
    // The co-processor's information as the tracker sent it.
    void take_info(const TCan_boot_inf &info);
    // Nothing known of a co-processor (another device, none).
    void forget_info();
    // The label the pages show the information in, while it exists.
    void set_info_label(QLabel *label);
    // Settings the device holds now (read or sent): the CAN program they name.
    void settings_took_effect();

private:
    struct Host;
    void exchange_done(int result);
    void finished(const CanUpdate::Result &result);
    Secret_store *secret_store();
    float percent() const;
    void show_info();

    DeviceSession &device_;
    DeviceData &data_;
    StatusLine *status_;
    WindowFrame &frame_;
    std::unique_ptr<Host> host_;
    CanUpdate *update_ = nullptr;
    QPointer<QProgressDialog> progress_;  // while the service is asked
    QEventLoop *exchange_wait_ = nullptr;
    QString login_, password_;            // until the service answers
    bool remember_ = false, remembered_ = false;
    TCan_boot_inf info_{};
    bool info_known_ = false;
    QPointer<QLabel> info_label_;
    Can_service_config service_ = Can_service_config::defaults();
    std::unique_ptr<Secret_store> secret_store_;
};
