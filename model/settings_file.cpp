#include "settings_file.h"

#include "model_log.h"
#include "settings_blob.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

bool write_settings_blob(QIODevice &device, const QByteArray &blob)
{
    return device.write(blob) == blob.size();
}

TApplyReport read_settings_records(QIODevice &device, DeviceData &data)
{
    TApplyReport report;
    const QByteArray all = device.readAll();
    if (all.size() <= kSettingsHeaderSize)
        return report;
    for_each_setting_record(all.mid(kSettingsHeaderSize), &report.truncated,
                            [&](quint16 id, quint16 sub, const QByteArray &bytes) {
        if (data.set_setting(id, sub, bytes)) {
            ++report.applied;
            return;
        }
        ++report.rejected;
        report.log << QStringLiteral("Error setting size, ID = %1 SIZE = %2").arg(id).arg(bytes.size());
        qCDebug(lcModel).noquote() << report.log.constLast();
    });
    return report;
}

bool save_settings_file(const QString &path, const QByteArray &blob, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCDebug(lcModel) << "Error file opening";
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!write_settings_blob(file, blob) || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool load_settings_file(const QString &path, DeviceData &data, TApplyReport *report, QString *error)
{
    // Read with the same cap as every other reader of settings files.
    QByteArray blob;
    if (read_settings_file(path, &blob, error) != SettingsFileRead::Ok) {
        qCDebug(lcModel) << "Error file opening";
        return false;
    }
    QBuffer buffer(&blob);
    buffer.open(QIODevice::ReadOnly);
    const TApplyReport r = read_settings_records(buffer, data);
    if (report)
        *report = r;
    return true;
}

SettingsFileRead read_settings_file(const QString &path, QByteArray *blob, QString *error)
{
    blob->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return SettingsFileRead::CannotOpen;
    }
    // The size is checked on what was read too: a file may grow, or not know its size.
    QByteArray bytes = file.size() > kMaxSettingsFileBytes ? QByteArray() : file.read(kMaxSettingsFileBytes + 1);
    if (file.size() > kMaxSettingsFileBytes || bytes.size() > kMaxSettingsFileBytes) {
        if (error)
            *error = QStringLiteral("more than %1 bytes").arg(kMaxSettingsFileBytes);
        return SettingsFileRead::TooLarge;
    }
    *blob = bytes;
    return SettingsFileRead::Ok;
}
