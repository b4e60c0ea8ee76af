// Settings by name over a settings file's records, for "psf get/set/export/
// import" and "device get/set": assignments checked against the device type
// before anything is written, and the settings as text (JSON or name = value
// lines) that reads back to the same bytes.
#pragma once

#include "setting_values.h"

#include <QJsonObject>
#include <QPair>
#include <QStringList>

using SettingAssignments = QList<QPair<QString, QString>>;

// "NAME=VALUE" (the value may hold '='); false with *error when there is no name.
bool parse_assignment(const QString &arg, QPair<QString, QString> *assignment, QString *error);

// Every assignment into `records`, in order; false with one line per refusal
// in *errors, and `records` unchanged, when any is refused.
bool apply_assignments(SettingRecords &records, int device_type, const SettingAssignments &assignments,
                       QStringList *errors);

// One setting's value: its text as the page shows it, the same as a JSON value
// of the field's type, and whether that text gives back the bytes held (else
// `raw` holds them in hex).
struct TSettingValue {
    QString text;
    QJsonValue json;
    bool exact = true;
    QString raw;
};
TSettingValue setting_value(const TNamedSetting &s, const TDeviceCaps &caps, const QByteArray &record);
// The value of one named setting; false with *error for an unknown name or one
// the records lack.
bool named_value(const SettingRecords &records, int device_type, const QString &name, TSettingValue *value,
                 QString *error);
// Into an output's "settings" object, and its bytes into "raw" when its text
// does not give them back.
void insert_setting(QJsonObject *settings, QJsonObject *raw, const QString &name, const TSettingValue &value);

// The whole settings as text.
QString settings_as_ini(const SettingRecords &records, const TDeviceCaps &caps, int device_type);
QJsonObject settings_as_json(const SettingRecords &records, const TDeviceCaps &caps, int device_type);
// A JSON value of the setting `name` back to its text.
QString json_setting_text(const QString &name, const QJsonValue &value);
// Reads either form, in UTF-8 (after a byte-order mark or not), lines ending
// in LF or CRLF; *device_type is 0 when the text names none. False with
// *error for bytes that are no text (a NUL, binary data), a JSON object that
// names a key twice, or a text that names no setting.
bool parse_settings_text(const QByteArray &text, SettingAssignments *assignments, int *device_type, QString *error);

// A run of records with those in `changed` replaced, in their order.
QByteArray replace_records(const QByteArray &records, const SettingRecords &changed);
// The records of an image of a device type with every record zero ("psf new").
QByteArray empty_records(int device_type);
// The device type's capabilities.
TDeviceCaps caps_of(int device_type);
