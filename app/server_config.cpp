#include "server_config.h"

#include "whole_file.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// More than any address and port take; anything after the two fields is
// ignored anyway, so a huge file is not read whole.
constexpr qint64 kMaxFileBytes = 64 * 1024;

bool make_folder_of(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

} // namespace

QByteArray encode_server_config(const TServerConfig &config)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_7);
    out << config.address << config.port;
    return bytes;
}

bool decode_server_config(const QByteArray &bytes, TServerConfig *config)
{
    *config = TServerConfig();
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_7);
    in >> config->address;
    if (in.status() != QDataStream::Ok) {
        config->address.clear();
        return false;
    }
    in >> config->port;
    if (in.status() != QDataStream::Ok) {
        config->port = 0;
        return false;
    }
    return true;
}

TServerConfig decode_server_config(const QByteArray &bytes)
{
    TServerConfig config;
    decode_server_config(bytes, &config);
    return config;
}

TServerConfig read_server_config_file(const QString &path)
{
    make_folder_of(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return TServerConfig();
    return decode_server_config(file.read(kMaxFileBytes));
}

bool write_server_config_file(const QString &path, const TServerConfig &config)
{
    if (!make_folder_of(path))
        return false;
    return write_whole_file(path, encode_server_config(config));
}

QString server_config_path()
{
    // Not AppConfigLocation: that follows the application's name, which only
    // main() sets; nor ConfigLocation, which on Windows does too (the folder
    // would be named twice there). The generic folder is ~/.config here and
    // %LOCALAPPDATA% on Windows.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Pexo/pexo-configurator/settings.cfg");
}

TServerConfig load_server_config(const QString &path, const QString &legacy_path)
{
    if (!QFileInfo::exists(path) && QFileInfo(legacy_path).isFile()) {
        QFile old(legacy_path);
        QByteArray bytes;
        TServerConfig config;
        if (old.open(QIODevice::ReadOnly))
            bytes = old.read(kMaxFileBytes);
        // Only a file that holds both fields is worth carrying over; the new
        // file appears whole or not at all, and never over one made meanwhile.
        if (decode_server_config(bytes, &config) && make_folder_of(path)) {
            QTemporaryFile copy(path + QStringLiteral(".XXXXXX"));
            if (copy.open() && copy.write(bytes) == bytes.size() && copy.flush()) {
                copy.setAutoRemove(false);
                if (!copy.rename(path))
                    copy.remove();
            }
        }
    }
    return read_server_config_file(path);
}
