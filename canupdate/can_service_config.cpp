#include "can_service_config.h"

#include "pexo_config.h"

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
