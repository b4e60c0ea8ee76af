/*
 * Signs a run of setting records, writes it as a new file in a folder named by the device's IMEI,
 * and reads the file back before reporting success. The overload without a base supplies the
 * user's data folder, the one with a base checks the IMEI and builds the folder path, and
 * save_settings_backup_in does the writing. The error in the result stays None only when the bytes
 * read back equal the signed bytes.
 */
#include "settings_backup.h"

#include "settings_blob.h"
#include "settings_file.h"
#include "whole_file.h"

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
    // Checked ahead of the base folder, so a bad IMEI gives BadImei even when the base is empty
    // too.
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
    // Two backups within a second keep both, from this run or another: each
    // name is taken only when free, and nothing else is ever replaced or removed.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray blob = sign_settings_records(records);
    // The first name tried is the bare stamp, then stamp-2, stamp-3 and so on, so a third backup
    // within one second ends in -3.psf. After -999 the loop gives up with WriteFailed.
    for (int n = 1; n < 1000; ++n) {
        b.path = QDir(folder).filePath(n == 1 ? stamp + QStringLiteral(".psf")
                                              : QStringLiteral("%1-%2.psf").arg(stamp).arg(n));
        bool taken = false;
        b.detail.clear();
        if (write_new_file(b.path, blob, &b.detail, &taken)) {
            QFile back(b.path);
            if (back.open(QIODevice::ReadOnly) && back.readAll() == blob)
                return b;
            // Ours, and not what was meant: nothing that looks like a backup stays.
            b.detail = back.error() != QFileDevice::NoError ? back.errorString() : QString();
            // Closed before the removal, because Windows does not delete a file that is still
            // open.
            back.close();
            QFile::remove(b.path);
            b.error = BackupError::WriteFailed;
            return b;
        }
        // Only a taken name leads to another try; any other failure ends the search at once.
        if (!taken) {
            b.error = BackupError::WriteFailed;
            return b;
        }
    }
    b.error = BackupError::WriteFailed;
    b.detail = QStringLiteral("no free name in %1").arg(folder);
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
