// Where the CAN-LOG update service is and the fixed values its requests carry.
#pragma once

#include <QByteArray>
#include <QString>

class QSettings;

struct Can_service_config {
    QByteArray host_name;        // sent in the Host line
    QString address;             // connected to
    quint16 port = 80;
    QByteArray cookie_mailplan;  // "R" and ten digits
    QByteArray cookie_phpsessid; // 26 lower-case letters and digits

    // The values the program was built with.
    static Can_service_config defaults();
    // The defaults with the user's own service address, port and host name
    // ("canlog/address", "canlog/port", "canlog/host") where set and sound.
    static Can_service_config from_settings(const QSettings &settings);
};
