// pexo-tool device ... can-update: the CAN co-processor's firmware fetched from
// the CAN-LOG update service, handed to the tracker, and the co-processor
// followed while it reflashes, as the window's CAN update does.
#pragma once

#include "can_boot_info.h"
#include "can_service_config.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace device_tool {

class Session;

extern const char kCanUpdateUsage[];

class Can_update_action
{
public:
    Can_update_action();
    ~Can_update_action();
    Can_update_action(const Can_update_action &) = delete;
    Can_update_action &operator=(const Can_update_action &) = delete;

    // Its options, on the parser of "device".
    static void add_options(QCommandLineParser &parser);
    // Its options as given; false with *error when they are given without the
    // action (`given` false) or are not enough for it.
    bool take_options(const QCommandLineParser &parser, bool given, QString *error);
    // The password, from standard input or the keychain; false with *error when
    // there is none. Called before anything is connected.
    bool take_password(QString *error);
    // The whole update on a connected tracker; returns the exit status. Only
    // reads this object, so that the trackers of a fleet job can share it.
    int run(Session &s) const;

private:
    int read_info(Session &s, TCan_boot_inf *info) const;

    QString login_;
    QString password_;
    bool password_stdin_ = false;
    int stall_limit_s_ = 120;
    Can_service_config config_;
};

} // namespace device_tool
