// "pexo-tool psf dump" on any file: the records are found, named and decoded
// field by field, and the dump accounts for each of them. The device type the
// dump checks against comes from the first byte (a real file's signature).
#include "fuzz_check.h"

#include "device_caps.h"
#include "psf_decode.h"
#include "field_text.h"
#include "settings_blob.h"

#include <QJsonObject>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Input input(data, size);
    const QByteArray bytes = input.bytes();

    TPsfFile file;
    const bool parsed = parse_psf(bytes, &file);
    FUZZ_CHECK(parsed == (bytes.size() >= kSettingsHeaderSize && bytes.mid(8, 8) == "SETTINGS"));
    if (!parsed) {
        FUZZ_CHECK(file.records.isEmpty());
        return 0;
    }

    // The records, written out again, are the file less a cut last record.
    QByteArray again;
    for (const TPsfRecord &r : file.records)
        append_setting_record(again, r.id, r.sub, r.data.constData(), r.data.size());
    const QByteArray body = bytes.mid(kSettingsHeaderSize);
    FUZZ_CHECK(body.startsWith(again));
    FUZZ_CHECK(file.truncated == (again.size() != body.size()));
    FUZZ_CHECK(body.size() - again.size() < kSettingRecordHeaderSize + 65536);

    const int type = kDeviceTypes[quint8(bytes.at(0)) % (sizeof kDeviceTypes / sizeof kDeviceTypes[0])];
    const QString text = psf_dump_text(file, type);
    FUZZ_CHECK(text.isEmpty() || text.endsWith(QLatin1Char('\n')));
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast();

    // Each line is the verdict, a record's misfit or one of its fields, in order.
    int at = 0;
    QString reason;
    if (!verify_settings_blob(bytes, &reason) && !file.truncated) {
        FUZZ_CHECK(at < lines.size() && lines.at(at) == QStringLiteral("!! ") + reason);
        ++at;
    }
    for (const TPsfRecord &r : file.records) {
        const QString name = psf_record_name(r);
        FUZZ_CHECK(at < lines.size() && lines.at(at).startsWith(name + QLatin1Char(' ')));
        if (lines.at(at).startsWith(name + QStringLiteral(" !! ")))
            ++at;
        const auto fields = psf_fields(r);
        const TRecordLayout *layout = record_layout(r.id);
        if (layout && r.data.size() == layout->size) {
            FUZZ_CHECK(fields.size() == layout->field_count);
            for (const auto &f : fields)
                FUZZ_CHECK(f.second != QStringLiteral("(missing)"));
        } else {
            FUZZ_CHECK(fields.size() == 1 && fields.at(0).second.size() == qMax<qsizetype>(0, 3 * r.data.size() - 1));
        }
        // As JSON: every field, each of its field's type whatever the bytes, and
        // bytes beside only what the text does not give back.
        const QJsonObject json = psf_record_json(r, type);
        const QJsonObject values = json.value(QStringLiteral("fields")).toObject();
        const QJsonObject raw = json.value(QStringLiteral("raw")).toObject();
        FUZZ_CHECK(values.size() == fields.size());
        if (layout && r.data.size() == layout->size) {
            for (int i = 0; i < layout->field_count; ++i) {
                const TRecordField &f = layout->fields[i];
                const QJsonValue v = values.value(fields.at(i).first);
                const QByteArray zero(layout->size, '\0');
                FUZZ_CHECK(v.type() == field_json(f, zero).type() || (f.kind == FieldKind::Float && v.isNull()));
                const QJsonValue bytes = raw.value(fields.at(i).first);
                FUZZ_CHECK(bytes.isUndefined()
                           || bytes.toString() == QString::fromLatin1(r.data.mid(f.offset, f.width).toHex()));
            }
        }
        for (const auto &f : fields) {
            FUZZ_CHECK(at < lines.size() && lines.at(at) == name + QLatin1Char(' ') + f.first + QStringLiteral(" = ") + f.second);
            ++at;
        }
    }
    if (file.truncated) {
        FUZZ_CHECK(at < lines.size() && lines.at(at) == QStringLiteral("!! the last record is truncated"));
        ++at;
    }
    FUZZ_CHECK(at == lines.size());
    return 0;
}
