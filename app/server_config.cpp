#include "server_config.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

QByteArray encode_server_config(const TServerConfig &config)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_7);
    out << config.address << config.port;
    return bytes;
}

TServerConfig decode_server_config(const QByteArray &bytes)
{
    TServerConfig config;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_7);
    in >> config.address;
    if (in.status() != QDataStream::Ok) {
        config.address.clear();
        return config;
    }
    in >> config.port;
    if (in.status() != QDataStream::Ok)
        config.port = 0;
    return config;
}

TServerConfig read_server_config_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return TServerConfig();
    return decode_server_config(file.readAll());
}

bool write_server_config_file(const QString &path, const TServerConfig &config)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(encode_server_config(config));
    return file.commit();
}
