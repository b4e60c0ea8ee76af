#include "whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

bool write_whole_file(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error)
{
    QSaveFile file(path);
    const auto failed = [&] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // QSaveFile buffers what is written; a write the disk refuses shows only in
    // the flush, and commit() does not look at that flush's result.
    if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError)
        return failed();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool write_whole_file(const QString &path, const QByteArray &bytes, QString *error)
{
    return write_whole_file(path, [&](QIODevice &d) { return d.write(bytes) == bytes.size(); }, error);
}

bool write_new_file(const QString &path, const QByteArray &bytes, QString *error, bool *taken)
{
    if (taken)
        *taken = false;
    const QFileInfo target(path);
    QTemporaryFile file(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    const auto failed = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open())
        return failed();
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return failed();
    // Renaming never replaces an existing file; the temporary one goes with
    // `file` when the name was taken.
    if (target.exists() || !file.rename(target.absoluteFilePath())) {
        if (taken)
            *taken = QFileInfo::exists(target.absoluteFilePath());
        return failed();
    }
    file.setAutoRemove(false);
    return true;
}
