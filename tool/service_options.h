// The --service ADDRESS:PORT and --host NAME options of the commands that reach
// the CAN-LOG update service.
#pragma once

#include <QString>

// "192.0.2.1:80", "name:8080", "[::1]:80"; false for anything else.
bool parse_service_address(const QString &text, QString *address, quint16 *port);
// A name that may go into the Host line as it is.
bool is_host_name(const QString &text);
