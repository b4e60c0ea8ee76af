// "settings.cfg": the relay server address and port kept between runs, as a
// Qt 5.7 data stream (address text, then the port as 16 bits).
#pragma once

#include <QByteArray>
#include <QString>

struct TServerConfig {
    QString address;
    quint16 port = 0;
};

// The bytes of the file. A short or empty input gives empty / 0 values, as a
// data stream read past its end does; anything after the two fields is ignored.
QByteArray encode_server_config(const TServerConfig &config);
TServerConfig decode_server_config(const QByteArray &bytes);

// The file, relative to the working directory. Reading creates it empty when
// missing; writing replaces it only once the new content is completely written.
TServerConfig read_server_config_file(const QString &path);
bool write_server_config_file(const QString &path, const TServerConfig &config);
