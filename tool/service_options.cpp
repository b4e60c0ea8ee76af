/*
 * Splits service addresses into host and port and checks host names by their characters alone,
 * without any lookup.
 */
#include "service_options.h"

#include <QRegularExpression>

bool parse_service_address(const QString &text, QString *address, quint16 *port)
{
    // The last colon, because an IPv6 host has its own: "[::1]:80" gives "[::1]" and "80".
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    // "[]:80" becomes empty only after the brackets go. Failure leaves both outputs untouched.
    if (!ok || p == 0 || p > 65535 || host.isEmpty())
        return false;
    *address = host;
    *port = quint16(p);
    return true;
}

bool is_host_name(const QString &text)
{
    // It goes into the request text: no room for anything but a name.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9.:_\\[\\]-]+$"));
    return name.match(text).hasMatch();
}
