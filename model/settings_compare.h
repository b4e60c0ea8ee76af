// Field-by-field comparison of two runs of setting records: what an upload sent
// against what the device holds afterwards, or any two settings images.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class DeviceData;
struct TRecordField;

struct TSettingDifference {
    quint16 id = 0;
    quint16 sub = 0;
    QString field;  // the layout's field name; "bytes" without a layout, "record" or "size" for whole records
    QString sent;   // decoded values, one line each; secrets are never shown
    QString read;
    // Where the difference lies in the record, to find the widget that shows it.
    int offset = 0;
    int width = 0;
    const TRecordField *layout_field = nullptr;  // null for "bytes", "record" and "size"
    bool operator==(const TSettingDifference &o) const
    {
        return id == o.id && sub == o.sub && field == o.field && sent == o.sent && read == o.read;
    }
};

// Every difference between the records of `sent` and those of `read` (both
// records only: no tag, no header), in the order of `sent`. Records only in
// `read` are not differences: a device may hold more than an upload carries.
// A record sent more than once counts with its last copy, as the device keeps it.
QList<TSettingDifference> compare_setting_records(const QByteArray &sent, const QByteArray &read,
                                                  bool english = true);
// The differences within one record, in field order; none when the two are equal.
QList<TSettingDifference> compare_setting_record(quint16 id, quint16 sub, const QByteArray &sent,
                                                 const QByteArray &read, bool english = true);
// A secret field: its values are never shown, only that they differ.
bool is_secret_field(const TRecordField &field);
// The same for two images, each with its own device type's records.
QList<TSettingDifference> compare_settings_images(const DeviceData &sent, const DeviceData &read,
                                                  bool english = true);

// "3101 0 every_s: sent 60, read 61"
QString format_setting_difference(const TSettingDifference &d);
