/*
 * Moves settings blobs between files and the device image, and judges whether a blob is complete.
 * Loading goes through read_settings_file(), which enforces the size cap, then
 * read_settings_records(), which applies what the image accepts without looking at the signature.
 * Checking is a separate path that changes no settings: check_settings_blob() tests the blob by
 * itself, and check_settings_file() adds the comparison with the device type.
 */
#include "settings_file.h"

#include "model_log.h"
#include "settings_blob.h"
#include "settings_signature.h"
#include "whole_file.h"

#include <QBuffer>
#include <QFile>

bool write_settings_blob(QIODevice &device, const QByteArray &blob)
{
    // A failed write returns -1, which differs from any blob size and so also gives false.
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
        // A refused record is counted and logged but does not stop the run; records applied before
        // it stay applied.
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

TSettingsFileFit check_settings_blob(const QByteArray &blob)
{
    TSettingsFileFit fit;
    // The first fault found wins. Size comes first, as the later tests look at fixed positions in
    // the header; the magic and the eight zero bytes come before the signature, so a foreign file
    // is reported as having no header rather than a bad signature. The signature covers all that
    // follows the tag, header included.
    if (blob.size() < kSettingsHeaderSize)
        fit.fault = TSettingsFileFit::TooShort;
    else if (blob.mid(kSettingsTagSize, 8) != QByteArray(kSettingsMagic, 8) || blob.mid(16, 8) != QByteArray(8, '\0'))
        fit.fault = TSettingsFileFit::NoHeader;
    else if (settings_signature(blob.mid(kSettingsTagSize)) != blob.left(kSettingsTagSize))
        fit.fault = TSettingsFileFit::BadSignature;
    if (!fit.ok())
        return fit;
    bool truncated = false;
    // The callback does nothing: the walk is made only to learn whether the last record is whole.
    for_each_setting_record(blob.mid(kSettingsHeaderSize), &truncated, [](quint16, quint16, const QByteArray &) {});
    if (truncated)
        fit.fault = TSettingsFileFit::Truncated;
    return fit;
}

TSettingsFileFit check_settings_file(const QByteArray &blob, const DeviceData &data)
{
    TSettingsFileFit fit = check_settings_blob(blob);
    if (!fit.ok())
        return fit;
    const QByteArray records = blob.mid(kSettingsHeaderSize);
    fit.missing = data.missing_setting_records(records);
    int used = 0;
    each_used_setting(data.caps(), [&](const TSettingAt &) { ++used; });
    // With 120 records used by the type and 3 of them missing, 117 are usable. This is filled in
    // even when the fault is Missing, but stays 0 for the earlier faults.
    fit.usable = used - fit.missing.size();
    if (!fit.missing.isEmpty())
        fit.fault = TSettingsFileFit::Missing;
    return fit;
}

QString TSettingsFileFit::reason() const
{
    switch (fault) {
    case None: return QString();
    case TooShort: return QStringLiteral("too short for a settings file");
    case NoHeader: return QStringLiteral("no settings file header");
    case BadSignature: return QStringLiteral("its signature does not match its content (damaged, cut, or signed "
                                             "with another key)");
    case Truncated: return QStringLiteral("its last record is cut short");
    case Missing: {
        QStringList ids;
        // At most five pairs are listed: with 7 missing, the text gives the count 7, five pairs
        // and then "...".
        for (const auto &m : missing.mid(0, 5))
            ids << QStringLiteral("%1/%2").arg(m.first).arg(m.second);
        if (missing.size() > 5)
            ids << QStringLiteral("...");
        return QStringLiteral("it lacks %1 of the device type's settings records (id/sub-id %2)")
            .arg(missing.size()).arg(ids.join(QStringLiteral(", ")));
    }
    }
    // Reached only if `fault` holds a value outside the enum.
    return QString();
}

bool save_settings_file(const QString &path, const QByteArray &blob, QString *error)
{
    if (!write_whole_file(path, [&](QIODevice &d) { return write_settings_blob(d, blob); }, error)) {
        qCDebug(lcModel) << "Error file opening";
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
    // True means that the file was read, not that its records were taken: rejected and cut records
    // show only in the report.
    const TApplyReport r = read_settings_records(buffer, data);
    if (report)
        *report = r;
    return true;
}

SettingsFileRead read_settings_file(const QString &path, QByteArray *blob, QString *error)
{
    // Cleared first, so a caller never finds old bytes in `blob` after a failure.
    blob->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return SettingsFileRead::CannotOpen;
    }
    // The size is checked on what was read too: a file may grow, or not know its size.
    QByteArray bytes = file.size() > kMaxSettingsFileBytes ? QByteArray() : file.read(kMaxSettingsFileBytes + 1);
    // The read asks for one byte beyond the cap: a source that understates its size yields 1048577
    // bytes and is refused, while a file of exactly 1048576 passes.
    if (file.size() > kMaxSettingsFileBytes || bytes.size() > kMaxSettingsFileBytes) {
        if (error)
            *error = QStringLiteral("more than %1 bytes").arg(kMaxSettingsFileBytes);
        return SettingsFileRead::TooLarge;
    }
    *blob = bytes;
    return SettingsFileRead::Ok;
}
