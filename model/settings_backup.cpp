#include "settings_backup.h"

#include "settings_blob.h"
#include "settings_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

QString backup_imei(const QByteArray &raw)
{
    const int nul = raw.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? raw : raw.left(nul));
}

bool usable_backup_imei(const QString &imei)
{
    // The IMEI names a folder: a device's bytes must not lead the path elsewhere.
    return QRegularExpression(QStringLiteral("^[0-9A-Za-z]{1,32}$")).match(imei).hasMatch();
}

TSettingsBackup save_settings_backup(const QString &base, const QString &imei, const QByteArray &records)
{
    if (!usable_backup_imei(imei)) {
        TSettingsBackup b;
        b.error = BackupError::BadImei;
        return b;
    }
    if (base.isEmpty()) {
        TSettingsBackup b;
        b.error = BackupError::NoFolder;
        b.path = QStringLiteral("backups/") + imei;
        return b;
    }
    return save_settings_backup_in(QDir(base).filePath(QStringLiteral("backups/") + imei), records);
}

TSettingsBackup save_settings_backup_in(const QString &folder, const QByteArray &records)
{
    TSettingsBackup b;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        b.error = BackupError::NoFolder;
        b.path = folder;
        return b;
    }
    // Two backups within a second keep both: the first holds the older settings.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(stamp + QStringLiteral(".psf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.psf").arg(stamp).arg(n));
    b.path = path;
    const QByteArray blob = sign_settings_records(records);
    QFile back(path);
    if (!save_settings_file(path, blob, &b.detail) || !back.open(QIODevice::ReadOnly) || back.readAll() != blob) {
        // Nothing that looks like a backup stays behind.
        back.close();
        QFile::remove(path);
        b.error = BackupError::WriteFailed;
    }
    return b;
}

QString settings_backup_base()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("pexo-tool"));
}

TSettingsBackup save_settings_backup(const QString &imei, const QByteArray &records)
{
    return save_settings_backup(settings_backup_base(), imei, records);
}
