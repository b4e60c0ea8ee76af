/*
 * Turns the bytes of a settings file into records, and the records into dump lines or JSON.
 * parse_psf comes first: it fills a TPsfFile, whose whole blob is kept for the signature check and
 * whose records hold undecoded data. psf_dump_text then takes each record through psf_record_name,
 * psf_misfit and psf_fields, while psf_record_json handles one record on its own. Fields are
 * decoded when record_layout knows the id and the data has exactly the layout's size; otherwise
 * the data comes out whole as hex.
 */
#include "psf_decode.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "field_text.h"
#include "setting_values.h"
#include "settings_blob.h"

bool parse_psf(const QByteArray &bytes, TPsfFile *file)
{
    *file = TPsfFile();
    // The magic is compared at bytes 8 to 15. *file has been reset by now, so a refusal leaves no
    // records from an earlier parse.
    if (bytes.size() < kSettingsHeaderSize || bytes.mid(8, 8) != QByteArray(kSettingsMagic, 8))
        return false;
    file->blob = bytes;
    for_each_setting_record(bytes.mid(kSettingsHeaderSize), &file->truncated,
                            [file](quint16 id, quint16 sub, const QByteArray &data) {
        file->records.append(TPsfRecord{id, sub, data});
    });
    // A truncated file still counts as parsed: callers must look at file->truncated, not just at
    // the result.
    return true;
}

QString psf_record_name(const TPsfRecord &r)
{
    QString name = QStringLiteral("%1/%2").arg(r.id).arg(r.sub);
    if (r.id == 3004)
        if (const TParamInfo *p = find_param(r.sub))
            name += QStringLiteral(" (%1)").arg(QString::fromUtf8(p->name_en));
    return name;
}

QString psf_misfit(const DeviceData &data, const TPsfRecord &r)
{
    // The order matters: the size test needs a layout, and the first reason found is the one
    // reported.
    const TRecordLayout *layout = record_layout(r.id);
    if (!layout)
        return QStringLiteral("unknown record");
    if (r.data.size() != layout->size)
        return QStringLiteral("size %1, the record has %2").arg(r.data.size()).arg(layout->size);
    if (!data.find_setting(r.id, r.sub).found())
        return QStringLiteral("not used by device type %1").arg(data.device_type());
    return QString();
}

QVector<QPair<QString, QString>> psf_fields(const TPsfRecord &r)
{
    QVector<QPair<QString, QString>> fields;
    const TRecordLayout *layout = record_layout(r.id);
    if (!layout || r.data.size() != layout->size) {
        fields.append({QStringLiteral("bytes"), QString::fromLatin1(r.data.toHex(' '))});
        return fields;
    }
    for (int i = 0; i < layout->field_count; ++i)
        fields.append({setting_name(*layout, layout->fields[i], r.id, r.sub), quoted_field_text(layout->fields[i], r.data)});
    return fields;
}

QString psf_dump_text(const TPsfFile &file, int device_type)
{
    DeviceData data;
    data.apply_device_type(device_type);
    data.set_device_type(quint8(device_type));
    QString text;
    QString reason;
    // A failed check on a truncated file is not printed here, because the line at the end of the
    // dump already gives the cause.
    if (!verify_settings_blob(file.blob, &reason) && !file.truncated)
        text += QStringLiteral("!! ") + reason + QLatin1Char('\n');
    for (const TPsfRecord &r : file.records) {
        const QString name = psf_record_name(r);
        const QString why = psf_misfit(data, r);
        if (!why.isEmpty())
            text += name + QStringLiteral(" !! ") + why + QLatin1Char('\n');
        for (const auto &field : psf_fields(r))
            text += name + QLatin1Char(' ') + field.first + QStringLiteral(" = ") + field.second + QLatin1Char('\n');
    }
    if (file.truncated)
        text += QStringLiteral("!! the last record is truncated\n");
    return text;
}

QJsonObject psf_record_json(const TPsfRecord &r, int device_type)
{
    QJsonObject fields, raw;
    const TRecordLayout *layout = record_layout(r.id);
    if (!layout || r.data.size() != layout->size) {
        fields.insert(QStringLiteral("bytes"), QString::fromLatin1(r.data.toHex()));
    } else {
        TDeviceCaps caps;
        apply_device_type(caps, device_type);
        for (int i = 0; i < layout->field_count; ++i) {
            TNamedSetting s;
            s.record = layout;
            s.field = &layout->fields[i];
            s.id = r.id;
            s.sub = r.sub;
            s.instance = record_instance(*layout, r.id, r.sub);
            s.name = setting_name(*layout, *s.field, r.id, r.sub);
            fields.insert(s.name, field_json(*s.field, r.data));
            // The raw bytes are a slice of the record, so a field of width 2 at offset 6 gives
            // bytes 6 and 7 as four hex digits.
            if (!setting_value_exact(s, caps, r.data))
                raw.insert(s.name, QString::fromLatin1(r.data.mid(s.field->offset, s.field->width).toHex()));
        }
    }
    QJsonObject o;
    o.insert(QStringLiteral("fields"), fields);
    o.insert(QStringLiteral("raw"), raw);
    return o;
}
