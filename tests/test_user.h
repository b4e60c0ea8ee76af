// The user's stored choices (the window's remembered size, language, files and
// connection, the relay address, the update service login) in a folder of the
// test's own, so that no test reads or writes the developer's and each starts
// clean. A second window after the same call finds what the first left.
#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

inline void use_user_folder(const QString &path)
{
    QDir().mkpath(path);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
#ifdef Q_OS_WIN
    // Windows keeps the choices in the registry, which no path moves: a file
    // in the folder instead. settings.cfg is under %LOCALAPPDATA%, which no
    // variable moves: Qt's folder for tests there, emptied (under wine each
    // suite's prefix is its own as well).
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Pexo"))
        .removeRecursively();
#endif
}
