// The device's settings kept as a settings file before an upload replaces
// them: backups/<IMEI>/<yyyyMMdd-HHmmss>.psf under the user's data directory.
#pragma once

#include <QByteArray>
#include <QString>

enum class BackupError {
    None,
    BadImei,      // no IMEI, or one unusable as a folder name
    NoFolder,     // the folder cannot be created
    WriteFailed,  // the file cannot be written, or does not read back as written
};

struct TSettingsBackup {
    BackupError error = BackupError::None;
    QString path;    // the file written, or the folder or file that failed
    QString detail;  // the file system's reason, when it gave one
};

// The device's IMEI from its raw parameter value (up to the first NUL).
QString backup_imei(const QByteArray &raw);

// An IMEI fit to name the backup folder: letters and digits only.
bool usable_backup_imei(const QString &imei);

// Saves `records` (setting records only, as read from the device) signed as a
// settings file in `base`/backups/`imei`/, never replacing an earlier backup.
TSettingsBackup save_settings_backup(const QString &base, const QString &imei, const QByteArray &records);

// The same in `folder` itself (created when missing): <yyyyMMdd-HHmmss>.psf.
TSettingsBackup save_settings_backup_in(const QString &folder, const QByteArray &records);

// The data folder the window and pexo-tool keep their backups under, one for
// both: "pexo-tool" in the user's data directory (~/.local/share/pexo-tool).
QString settings_backup_base();

// The same under settings_backup_base().
TSettingsBackup save_settings_backup(const QString &imei, const QByteArray &records);
