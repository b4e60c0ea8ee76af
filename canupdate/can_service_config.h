// Where the CAN-LOG update service is and the fixed values its requests carry.
#pragma once

#include <QByteArray>
#include <QString>

struct Can_service_config {
    QByteArray host_name;        // sent in the Host line
    QString address;             // connected to
    quint16 port = 80;
    QByteArray cookie_mailplan;  // "R" and ten digits
    QByteArray cookie_phpsessid; // 26 lower-case letters and digits

    // The values the program was built with.
    static Can_service_config defaults();
};
