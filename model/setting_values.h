// Settings by name, as scripts read and write them: a field's value as text in
// the units and words its page shows, and back, refused with what is allowed
// when a page could not show the value given.
#pragma once

#include "settings_document.h"
#include "settings_schema.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class DeviceData;

// One field of one record of an image, found by its name.
struct TNamedSetting {
    const TRecordLayout *record = nullptr;
    const TRecordField *field = nullptr;
    quint16 id = 0;
    quint16 sub = 0;
    int instance = 0;
    QString name;
};

// The field `name` stands for in an image of `records`; false with *error when
// no setting has that name or the image (its device type) has no such record.
// `device_type` names the type in the message.
bool find_named_setting(const SettingRecords &records, const QString &name, TNamedSetting *found, QString *error,
                        int device_type = 0);
// Every field of every record the image holds that the schema describes, by
// record and field.
QVector<TNamedSetting> named_settings(const SettingRecords &records);

// The field's value as text: one line, exact (setting it again gives the same
// bytes). Numbers in decimal, boxes "on"/"off", choices by their English name,
// texts with \\, \n, \r, \t and \xHH escaped, identifiers in hex most
// significant first; a value the field's page could not show as it is comes as
// its bytes, "hex:0a00".
QString setting_value_text(const TNamedSetting &s, const TDeviceCaps &caps, const QByteArray &record);

// Whether the field's text as its page shows it (field_text) sets these very
// bytes again: false for a value beyond the page's range, or bytes the page
// would change once shown.
bool setting_value_exact(const TNamedSetting &s, const TDeviceCaps &caps, const QByteArray &record);

// Writes `text` into the field of `record`; false with *error, saying what is
// allowed, when it is not a value the field's page could show. "hex:..." gives
// the field's bytes as they are stored, for any field.
bool set_setting_value(const TNamedSetting &s, const TDeviceCaps &caps, const QString &text, QByteArray *record,
                       QString *error);

// Several values at once, into their records; checked once all are written
// (a scenario's condition follows its sensor, whatever the order). False with
// one line per refusal, and `records` unchanged, when any is refused.
bool set_setting_values(SettingRecords &records, const TDeviceCaps &caps,
                        const QVector<QPair<TNamedSetting, QString>> &values, QStringList *errors);

// What the field's page takes, as data: the editor the device type shows this
// instance with (None: on no page, any value of its width goes), and for a
// number its range, 0 also meaning off for a box with a number.
struct TSettingRule {
    FieldEditor editor = FieldEditor::None;
    bool ranged = false;
    qint64 minimum = 0;
    qint64 maximum = 0;
    bool zero_off = false;
};
TSettingRule setting_rule(const TNamedSetting &s, const TDeviceCaps &caps);

// What the field takes, in words: "0 (off) or 1..65535", "off, EGTS, ...".
QString setting_allowed(const TNamedSetting &s, const TDeviceCaps &caps);
