/*
 * Picks the bytes of one field out of a record and words them by the field's kind as a single
 * line. The record is only read and nothing is kept between calls. A value with no entry in its
 * table still gives a line, marked as unknown, instead of an error.
 */
#include "record_layouts.h"

#include "field_bytes.h"
#include "param_dictionary.h"
#include "text_codec.h"

#include <cstring>


QString decode_field(const TRecordField &field, const QByteArray &record, bool english)
{
    // Tested before the pointer is formed, so a field that ends past a short record is not read.
    if (field.offset + field.width > record.size())
        return QStringLiteral("(missing)");
    const char *p = record.constData() + field.offset;
    switch (field.kind) {
    case FieldKind::UInt:
        return QString::number(field_uint(record, field.offset, field.width));
    case FieldKind::Float: {
        const quint32 bits = quint32(field_uint(record, field.offset, 4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Nine significant digits are enough to tell any two floats apart.
        return QString::number(double(f), 'g', 9);
    }
    case FieldKind::Flag:
        return *p ? QStringLiteral("on") : QStringLiteral("off");
    case FieldKind::PinUse:
        // 0 and 1 both read as no; yes starts at 2.
        return quint8(*p) > 1 ? QStringLiteral("yes") : QStringLiteral("no");
    case FieldKind::Text: {
        const QByteArray raw(p, field.width);
        const int nul = raw.indexOf('\0');
        // Line breaks are shown escaped: a value is one line, whatever the record holds.
        QString text = decode_cp1251(nul < 0 ? raw : raw.left(nul));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    case FieldKind::Enum: {
        const quint8 v = quint8(*p);
        const QString name = v < field.text_count
            ? QString::fromUtf8(english ? field.texts[v].en : field.texts[v].ru)
            : QStringLiteral("unknown");
        return QStringLiteral("%1 (%2)").arg(v).arg(name);
    }
    case FieldKind::Identifier: {
        QString hex;
        // From the last byte to the first: 34 12 as stored shows as 1234.
        for (int i = field.width - 1; i >= 0; --i)
            hex += QStringLiteral("%1").arg(quint8(p[i]), 2, 16, QLatin1Char('0')).toUpper();
        return hex;
    }
    case FieldKind::Parameter: {
        const quint64 id = field_uint(record, field.offset, field.width);
        // The limit comes before the cast: 65537 would wrap to 1 and be given that parameter's
        // name.
        const TParamInfo *param = id && id <= 0xFFFF ? find_param(quint16(id)) : nullptr;
        if (!id)
            return QStringLiteral("0");
        if (!param)
            return QStringLiteral("%1 (unknown)").arg(id);
        return QStringLiteral("%1 (%2)").arg(id).arg(QString::fromUtf8(english ? param->name_en : param->name_ru));
    }
    case FieldKind::Raw:
        return QString::fromLatin1(QByteArray(p, field.width).toHex(' '));
    }
    return QString();
}
