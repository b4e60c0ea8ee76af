// The fields of every setting record, described once as data so that tools and
// pages name and decode fields instead of repeating offsets.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

enum class FieldKind : quint8 {
    UInt,      // unsigned little-endian integer of the field's width
    Float,     // IEEE-754 single, little-endian
    Flag,      // 0 off, anything else on
    Text,      // Windows-1251, NUL-padded
    Enum,      // unsigned byte with named values
    PinUse,    // 1 no, above 1 yes
    Identifier,// bytes stored least significant first, shown as hex most significant first
    Raw,       // carried as received
};

struct TEnumText {
    const char *ru;
    const char *en;
};

struct TRecordField {
    quint16 offset;
    quint8 width;
    FieldKind kind;
    const char *name;
    const TEnumText *texts = nullptr;
    quint8 text_count = 0;
};

struct TRecordLayout {
    quint16 first_id;
    quint16 last_id;  // a run of ids sharing one layout (5001..5015, ...)
    quint16 size;
    const char *title;
    const TRecordField *fields;
    quint8 field_count;
};

// The layout of a setting record id, or nullptr for ids that are no setting record.
const TRecordLayout *record_layout(quint16 id);
const TRecordLayout *record_layouts(int *count);

// A field's value as one line of text: numbers in decimal, flags "on"/"off", texts
// quoted with line breaks shown as \n and \r, enumerations with their name,
// identifiers in hex. record must hold the field.
QString decode_field(const TRecordField &field, const QByteArray &record, bool english = true);
