/*
 * Turns the bytes of one record field into display text, a JSON value or an input line's text, and
 * typed text back into bytes. field_text picks the wording by the field's kind and hands floats,
 * texts and identifiers to line_text, so those values follow the same conversion as the input
 * lines. quoted_field_text and the float case of field_json build on field_text. line_bytes goes
 * the other way and reports whether the bytes still hold what was typed. Nothing is kept between
 * calls: each result comes from the arguments alone.
 */
#include "field_text.h"

#include "control_escape.h"
#include "field_bytes.h"
#include "param_dictionary.h"
#include "text_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Needed beside toUInt(…, 16), which also takes a "0x" prefix and leading spaces. An empty text
// passes, so callers test the length themselves where it matters.
bool all_hex(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return hex_digit(c) >= 0; });
}

// Gathers the bytes from last to first, so byte 0 ends up lowest whatever the host's byte order:
// 00 00 80 3F gives 0x3F800000, which is 1.0. Missing high bytes count as 0, and bytes after the
// fourth are ignored.
float float_of(const QByteArray &bytes)
{
    quint32 bits = 0;
    for (int i = qMin(4, int(bytes.size())) - 1; i >= 0; --i)
        bits = (bits << 8) | quint8(bytes.at(i));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

QString choice_name(const TEnumText &t, bool english)
{
    return QString::fromUtf8(english ? t.en : t.ru);
}

} // namespace

// The two hex forms differ for short input: "1F" typed as HexNumber is the value 0x1F in the
// lowest byte, while as HexBytes it fills the last, most significant byte.
LineForm line_form(const TRecordField &field)
{
    switch (field.kind) {
    case FieldKind::Float: return LineForm::Float;
    case FieldKind::Identifier: return field.width == 4 ? LineForm::HexNumber : LineForm::HexBytes;
    default: return LineForm::Text;
    }
}

// Nine significant digits are enough to tell any two floats apart, so the last line needs no
// check. A NaN equals nothing, itself included, so it fails every round and is also written there.
QString float_text(float value)
{
    // The shortest text that parses back to the same float.
    for (int digits = 1; digits < 9; ++digits) {
        const QString text = QString::number(double(value), 'g', digits);
        bool ok = false;
        if (text.toFloat(&ok) == value && ok)
            return text;
    }
    return QString::number(double(value), 'g', 9);
}

QString fixed_text(float value, int decimals)
{
    if (!std::isfinite(value))
        return QString();
    QString text = QString::number(double(value), 'f', decimals);
    // Zeros are dropped only behind a decimal point; without this test 100 with no decimals would
    // shrink to "1". With two decimals 1.50 becomes "1.5" and 2.00 becomes "2".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative value can round to zero and keep its sign: -0.001 with two decimals is
    // "-0.00", then "-0" once trimmed.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString line_text(LineForm form, const QByteArray &bytes, int decimals)
{
    switch (form) {
    case LineForm::Text: {
        QString text = decode_cp1251(bytes);
        // Removes every NUL, not just the padding at the end, so characters on both sides of one
        // inside the field are shown joined.
        text.remove(QChar(0));
        return text;
    }
    case LineForm::Float: {
        const float f = float_of(bytes);
        return decimals >= 0 ? fixed_text(f, decimals) : float_text(f);
    }
    case LineForm::HexBytes:
    case LineForm::HexNumber: {
        // Works on a copy, since the stored order is least significant byte first: 34 12 is shown
        // as "1234".
        QByteArray reversed = bytes;
        std::reverse(reversed.begin(), reversed.end());
        return QString::fromLatin1(reversed.toHex());
    }
    }
    return QString();
}

// Bytes are returned even when the text does not fit or parse; only *whole tells the caller so,
// and it may be null. Float and HexNumber give four bytes whatever `length` says.
QByteArray line_bytes(LineForm form, const QString &typed, int length, bool *whole)
{
    bool as_typed = true;
    QByteArray bytes(qMax(0, length), '\0');
    switch (form) {
    case LineForm::Text: {
        const QByteArray encoded = encode_cp1251(typed);
        // Takes out as many bytes as it puts in, so the size stays `length` and the rest stays
        // NUL.
        bytes.replace(0, qMin(int(encoded.size()), length), encoded.left(length));
        // Decoding the result again shows up characters the code page could not hold. A NUL counts
        // as a loss too, because line_text would drop it.
        as_typed = encoded.size() <= length && !encoded.contains('\0') && decode_cp1251(encoded) == typed;
        break;
    }
    case LineForm::Float: {
        bool ok = false;
        const float f = typed.toFloat(&ok);
        // Text that does not parse is stored as 0. "nan" does parse and is stored, but the finite
        // test below reports it as not whole.
        const float stored = ok ? f : 0.0f;
        quint32 bits;
        std::memcpy(&bits, &stored, sizeof bits);
        bytes = QByteArray(4, '\0');
        put_field_uint(bytes, 0, 4, bits);
        as_typed = ok && std::isfinite(f);
        break;
    }
    case LineForm::HexBytes:
        // Shown most significant byte first: the first two digits are the
        // last byte, and a text cut short fills from the top.
        for (int k = 0; k < length; ++k) {
            // Finds the digit pair for byte k. With length 4 and "12AB", byte 3 takes the pair at
            // 0 (12) and byte 2 the pair at 2 (AB); bytes 1 and 0 lie past the end and stay 0.
            const int at = 2 * (length - k) - 2;
            if (at + 1 >= typed.size())
                continue;
            const int high = hex_digit(typed.at(at)), low = hex_digit(typed.at(at + 1));
            if (high >= 0 && low >= 0)
                bytes[k] = char(high << 4 | low);
        }
        as_typed = typed.size() % 2 == 0 && typed.size() <= 2 * length && all_hex(typed);
        break;
    case LineForm::HexNumber: {
        bool ok = false;
        const uint v = typed.toUInt(&ok, 16);
        bytes = QByteArray(4, '\0');
        put_field_uint(bytes, 0, 4, ok ? v : 0u);
        // The page's mask takes hex digits only, and a cleared line is 0.
        as_typed = typed.isEmpty() || (ok && typed.size() <= 8 && all_hex(typed));
        break;
    }
    }
    if (whole)
        *whole = as_typed;
    return bytes;
}

QString field_text(const TRecordField &f, const QByteArray &record, bool english)
{
    if (f.offset + f.width > record.size())
        return QStringLiteral("(missing)");
    const QByteArray bytes = record.mid(f.offset, f.width);
    // A quint64 holds eight bytes at most. Text, identifier and raw fields are read from `bytes`
    // instead, so v may stay 0 for a wider one.
    const quint64 v = f.width <= 8 ? field_uint(record, f.offset, f.width) : 0;
    switch (f.kind) {
    case FieldKind::UInt:
        // The bound keeps the lookup inside the names; a stored value past them is shown as its
        // number.
        if (f.editor == FieldEditor::Choice && v < f.text_count)
            return choice_name(f.texts[v], english);
        return QString::number(v);
    case FieldKind::Flag:
        return v ? QStringLiteral("on") : QStringLiteral("off");
    case FieldKind::PinUse:
        // Stored 0 and 1 both read as "no"; "yes" starts at 2.
        return v > 1 ? QStringLiteral("yes") : QStringLiteral("no");
    case FieldKind::Enum:
        return v < f.text_count ? choice_name(f.texts[v], english) : QString::number(v);
    case FieldKind::Float:
        return line_text(LineForm::Float, bytes, f.decimals);
    case FieldKind::Text:
        // The page shows all but the last byte, which it keeps 0.
        return escape_field_text(line_text(LineForm::Text, bytes.left(f.width - 1)));
    case FieldKind::Identifier:
        // The page's mask shows the digits upper case.
        return line_text(line_form(f), bytes).toUpper();
    case FieldKind::Parameter: {
        if (!v)
            return QStringLiteral("0");
        // The range test must come before the cast: 65639 cut to 16 bits is 103 and would be shown
        // under that parameter's name.
        const TParamInfo *param = v <= 0xFFFF ? find_param(quint16(v)) : nullptr;
        if (!param)
            return QStringLiteral("%1 (unknown)").arg(v);
        return QStringLiteral("%1 (%2)").arg(v).arg(QString::fromUtf8(english ? param->name_en : param->name_ru));
    }
    case FieldKind::Raw:
        break;
    }
    // Raw bytes keep their stored order, unlike identifiers, which line_text reverses.
    return QStringLiteral("hex:") + QString::fromLatin1(bytes.toHex());
}

QString quoted_field_text(const TRecordField &f, const QByteArray &record, bool english)
{
    const QString text = field_text(f, record, english);
    // The "(missing)" of a record too short stays unquoted, which tells it from a stored text of
    // the same letters.
    return f.kind == FieldKind::Text && f.offset + f.width <= record.size() ? QLatin1Char('"') + text + QLatin1Char('"')
                                                                            : text;
}

QJsonValue field_json(const TRecordField &f, const QByteArray &record)
{
    if (f.offset + f.width > record.size())
        return QJsonValue(QJsonValue::Null);
    switch (f.kind) {
    case FieldKind::UInt:
    case FieldKind::Parameter:
        // JSON numbers are doubles, exact for whole numbers up to 2^53.
        return double(field_uint(record, f.offset, qMin(int(f.width), 8)));
    case FieldKind::Float: {
        // The value the page shows, not the float's every digit.
        bool ok = false;
        // Parsing the shown text gives 0.1 where widening the float itself would give
        // 0.10000000149. A value that is not finite ends as null either way: fixed_text leaves an
        // empty text that fails to parse, and float_text a "nan" or "inf" that fails the finite
        // test.
        const double d = field_text(f, record).toDouble(&ok);
        return ok && std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case FieldKind::Flag:
        return field_uint(record, f.offset, f.width) != 0;
    case FieldKind::PinUse:
        return field_uint(record, f.offset, f.width) > 1;
    default:
        return field_text(f, record);
    }
}

QString field_kind_name(FieldKind kind)
{
    switch (kind) {
    case FieldKind::UInt: return QStringLiteral("number");
    case FieldKind::Float: return QStringLiteral("decimal");
    case FieldKind::Flag: return QStringLiteral("on/off");
    case FieldKind::Text: return QStringLiteral("text");
    case FieldKind::Enum: return QStringLiteral("choice");
    case FieldKind::PinUse: return QStringLiteral("yes/no");
    case FieldKind::Identifier: return QStringLiteral("hexadecimal");
    case FieldKind::Raw: return QStringLiteral("bytes");
    case FieldKind::Parameter: return QStringLiteral("parameter id");
    }
    return QString();
}

// The suffixes include the underscore, so no name matches two of them: "_min" does not end in
// "_m".
QString field_unit(const TRecordField &field)
{
    const QString n = QString::fromLatin1(field.name);
    if (n.endsWith(QLatin1String("_s")))
        return QStringLiteral("s");
    if (n.endsWith(QLatin1String("_min")))
        return QStringLiteral("min");
    if (n.endsWith(QLatin1String("_m")))
        return QStringLiteral("m");
    if (n.endsWith(QLatin1String("_deg")))
        return QStringLiteral("\u00b0");
    return QString();
}

// The backslash is doubled so that a stored backslash followed by n stays distinct from a line
// feed. \x always has two digits, which is how unescape_field_text knows where it ends.
QString escape_field_text(const QString &t)
{
    QString out;
    for (const QChar c : t) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// `out` is cleared first, so it must not be the string passed as `t`; after a false return it
// holds the part read so far.
bool unescape_field_text(const QString &t, QString *out)
{
    out->clear();
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) != QLatin1Char('\\')) {
            *out += t.at(i);
            continue;
        }
        if (++i >= t.size())
            return false;
        switch (t.at(i).unicode()) {
        case '\\': *out += QLatin1Char('\\'); break;
        case 'n': *out += QLatin1Char('\n'); break;
        case 'r': *out += QLatin1Char('\r'); break;
        case 't': *out += QLatin1Char('\t'); break;
        case 'x': {
            const QString digits = t.mid(i + 1, 2);
            bool ok = false;
            const uint code = digits.toUInt(&ok, 16);
            // All the tests are needed: toUInt alone would accept a space before a single digit.
            // Code 0 is refused because NUL is the padding of a text field and would vanish when
            // shown.
            if (!ok || digits.size() != 2 || !all_hex(digits) || code == 0)
                return false;
            *out += QChar(code);
            // Steps onto the second digit; the loop's own increment then moves past it.
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}
