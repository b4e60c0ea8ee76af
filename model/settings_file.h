// Settings files (*.psf): exactly the settings blob, signature included.
#pragma once

#include "device_data.h"

#include <QIODevice>
#include <QString>

// Writes the blob to an open device; false when the device took less than all of it.
bool write_settings_blob(QIODevice &device, const QByteArray &blob);
// Reads records from an open device into the image. The 24-byte tag and header
// are skipped unchecked: only records matter, and only those that exist with
// the same size for the connected device type are written.
TApplyReport read_settings_records(QIODevice &device, DeviceData &data);

// Whether a settings file can stand for all the settings of the connected
// device type: a signed blob whose records run whole to its end and hold every
// record the type uses at its size (records of other types are ignored).
struct TSettingsFileFit {
    enum Fault { None, TooShort, NoHeader, BadSignature, Truncated, Missing };
    Fault fault = None;
    QList<QPair<quint16, quint16>> missing;  // with Missing: (id, sub-id) the type needs
    int usable = 0;                          // records the type can take
    bool ok() const { return fault == None; }
    // One line in English for the tool and the debug log.
    QString reason() const;
};
// Header and signature only: what can be told without a device type.
TSettingsFileFit check_settings_blob(const QByteArray &blob);
TSettingsFileFit check_settings_file(const QByteArray &blob, const DeviceData &data);

// File-level operations. Saving replaces the old file only once the new one is
// completely written; loading opens the file for reading only.
bool save_settings_file(const QString &path, const QByteArray &blob, QString *error = nullptr);
bool load_settings_file(const QString &path, DeviceData &data, TApplyReport *report = nullptr,
                        QString *error = nullptr);

// A settings file is a few kilobytes; anything far larger is no settings file.
constexpr qint64 kMaxSettingsFileBytes = 1 << 20;
enum class SettingsFileRead { Ok, CannotOpen, TooLarge };
// The whole file, read for checking rather than applying; nothing is read from
// a file larger than kMaxSettingsFileBytes.
SettingsFileRead read_settings_file(const QString &path, QByteArray *blob, QString *error = nullptr);
