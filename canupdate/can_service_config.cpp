/*
 * Builds the service settings in two layers: the compiled-in constants first, then the user's
 * stored values laid over them one at a time. A stored value that is missing or fails its check
 * leaves the built-in one in place.
 */
#include "can_service_config.h"

#include "pexo_config.h"

#include <QRegularExpression>
#include <QSettings>

Can_service_config Can_service_config::defaults()
{
    Can_service_config c;
    c.host_name = QByteArray(pexo_config::canlog_host);
    c.address = QString::fromLatin1(pexo_config::canlog_address);
    c.port = pexo_config::canlog_port;
    c.cookie_mailplan = QByteArray(pexo_config::canlog_cookie_mailplan);
    c.cookie_phpsessid = QByteArray(pexo_config::canlog_cookie_phpsessid);
    return c;
}

Can_service_config Can_service_config::from_settings(const QSettings &settings)
{
    Can_service_config c = defaults();
    // The host name goes into the request text: nothing but a host name passes.
    static const QRegularExpression host_name(QStringLiteral("^[A-Za-z0-9.:_-]+$"));
    const QString address = settings.value(QStringLiteral("canlog/address")).toString();
    if (host_name.match(address).hasMatch())
        c.address = address;
    const QString host = settings.value(QStringLiteral("canlog/host")).toString();
    if (host_name.match(host).hasMatch())
        c.host_name = host.toLatin1();
    bool ok = false;
    const uint port = settings.value(QStringLiteral("canlog/port")).toUInt(&ok);
    // A missing or non-numeric entry clears ok. The range is checked before narrowing to 16 bits,
    // which would turn 65616 into port 80.
    if (ok && port > 0 && port <= 65535)
        c.port = quint16(port);
    return c;
}
