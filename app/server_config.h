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

// The same, telling whether both fields were there whole.
bool decode_server_config(const QByteArray &bytes, TServerConfig *config);

// The file at `path`. Reading creates it empty when missing (with its folder);
// writing replaces it only once the new content is completely written.
TServerConfig read_server_config_file(const QString &path);
bool write_server_config_file(const QString &path, const TServerConfig &config);

// Where the file is kept for this user: our folder in the user's configuration
// directory, beside the window's other user settings.
QString server_config_path();

// Reads the file at `path`. When there is none yet, a whole file at
// `legacy_path` (where earlier versions kept it: the working directory) is
// copied there first; the old file is left as it is, and an existing file at
// `path` is never replaced.
TServerConfig load_server_config(const QString &path, const QString &legacy_path);
