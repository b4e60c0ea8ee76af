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

// A file of a new name: written whole beside it, then given the name only if
// no other file holds it. Never replaces a file, never removes one it did not
// write; false with the system's reason, and *taken when the name was taken.
bool write_new_file(const QString &path, const QByteArray &bytes, QString *error = nullptr, bool *taken = nullptr);
