// A setting field's value as text, and typed text back to the field's bytes:
// one set of rules for the settings pages, the tools' names, dumps, the
// comparisons, the changes list and the search. The page's way holds: what
// its line shows for stored bytes, and what it stores for typed text.
#pragma once

#include "settings_schema.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// How a line on a page turns its text into bytes.
enum class LineForm : quint8 {
    Text,       // Windows-1251, NUL-padded; the last byte stays 0
    Float,      // IEEE-754 single
    HexBytes,   // pairs of hex digits from the most significant byte down
    HexNumber,  // one hexadecimal number, stored little-endian
};
LineForm line_form(const TRecordField &field);

// The decimal text of a float that reads back as exactly the same float.
QString float_text(float value);
// A float with at most `decimals` fixed decimals, trailing zeros dropped; empty
// for what is no finite number (a line's validator takes no "nan").
QString fixed_text(float value, int decimals);

// What a page's line shows for the `bytes` of its field (decimals: a float's
// fixed decimals, -1 for the shortest exact text).
QString line_text(LineForm form, const QByteArray &bytes, int decimals = -1);
// What a page's line stores for `typed`: `length` bytes (a text's field
// without its last byte, 4 for a float). *whole is false when the bytes do
// not hold the text as typed (cut, a digit dropped, not a number, a
// character the code page lacks).
QByteArray line_bytes(LineForm form, const QString &typed, int length, bool *whole = nullptr);

// The field's value as one line of text, as its page shows it: numbers in
// decimal, boxes on/off (the server's PIN box yes/no), choices by their name
// (English, or the page's Russian text), texts as shown with \\, \n, \r, \t and
// \xHH escaped, floats as the page's line shows them, identifiers in hex most
// significant first, parameters as "103 (Speed)", bytes carried as received
// as "hex:0a00". record must hold the field, else "(missing)".
QString field_text(const TRecordField &field, const QByteArray &record, bool english = true);

// The same text, a text in quotes so that its spaces at either end show, for
// values set in a line of prose (dumps, differences, the changes list).
QString quoted_field_text(const TRecordField &field, const QByteArray &record, bool english = true);

// The same value as a JSON value of a type that depends on the field only:
// numbers (counts, parameter ids, floats) as numbers, boxes as true/false,
// the rest as the text above; a float that is no finite number is null.
QJsonValue field_json(const TRecordField &field, const QByteArray &record);

// What a kind of field holds, in the reference's words: "number", "text", ...
QString field_kind_name(FieldKind kind);

// The unit of the field's number, as its name says: "s", "min", "m", "°", or
// empty.
QString field_unit(const TRecordField &field);

// Control characters and backslashes of a text escaped, and back; false for
// an escape that is none (or \x00).
QString escape_field_text(const QString &text);
bool unescape_field_text(const QString &text, QString *out);
