// Files written whole or not at all: a full disk or a failed write leaves the
// previous file (or none), never a cut one that passes for done.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

// `write` fills the open device and says whether it took everything; the file
// replaces the old one only once every byte has reached the disk.
bool write_whole_file(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error = nullptr);
bool write_whole_file(const QString &path, const QByteArray &bytes, QString *error = nullptr);
