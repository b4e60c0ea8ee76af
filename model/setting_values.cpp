/*
 * Turns a setting's name into a field of a record, and that field's value into text and back.
 * Writing has two stages: write_value checks syntax and range and puts the bytes into a copy, then
 * shown_as_written normalises the record and sees whether the field's bytes stay the same. Reading
 * relies on writing: setting_value_text gives the readable form only if setting it again
 * reproduces the record, and the stored bytes in hex otherwise. The editor a device type shows for
 * the field decides which words and ranges count, and a refusal quotes setting_allowed.
 */
#include "setting_values.h"

#include "field_bytes.h"
#include "field_text.h"
#include "settings_normalise.h"
#include "text_codec.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

quint64 width_max(int width)
{
    // Eight bytes are handled apart because shifting a 64-bit value by 64 is undefined. A width of
    // 2 gives 65535.
    return width >= 8 ? ~quint64(0) : (quint64(1) << (8 * width)) - 1;
}

bool parse_uint(const QString &text, quint64 *v)
{
    // 20 digits is the length of the largest 64-bit number, 18446744073709551615. A 20-digit text
    // above it gets this far and is refused by toULongLong through ok.
    if (text.isEmpty() || text.size() > 20)
        return false;
    // Only plain digits: toULongLong alone would also take a sign or surrounding spaces.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    *v = text.toULongLong(&ok);
    return ok;
}

bool parse_hex(const QString &text, QByteArray *bytes)
{
    if (text.size() % 2)
        return false;
    // fromHex skips characters it does not know instead of failing, so they are looked for first.
    // An empty text passes and gives no bytes; the callers compare the length with the field's
    // width.
    for (const QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    *bytes = QByteArray::fromHex(text.toLatin1());
    return true;
}

// The words a box takes.
int flag_word(const QString &text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("on") || t == QLatin1String("yes") || t == QLatin1String("true"))
        return 1;
    if (t == QLatin1String("off") || t == QLatin1String("no") || t == QLatin1String("false"))
        return 0;
    return -1;
}

// A choice by its English name or its Russian text, either case; -1 for none.
int choice_word(const TRecordField &f, const QString &text)
{
    // The index found is the value to be stored, and the first match wins.
    for (int i = 0; i < f.text_count; ++i)
        if (text.compare(QString::fromUtf8(f.texts[i].en), Qt::CaseInsensitive) == 0
            || text.compare(QString::fromUtf8(f.texts[i].ru), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString names_of(const TRecordField &f)
{
    QStringList names;
    for (int i = 0; i < f.text_count; ++i)
        names << QString::fromUtf8(f.texts[i].en);
    return names.join(QStringLiteral(", "));
}

FieldEditor editor_of(const TNamedSetting &s, const TDeviceCaps &caps)
{
    // A field the device type does not show counts as having no editor, which lifts the limits
    // that come from a page.
    return s.field->shown_for(caps, s.instance) ? s.field->editor_for(caps, s.instance) : FieldEditor::None;
}

bool full_match(const char *pattern, const QString &text)
{
    // The group keeps an alternation whole: without it, a|b would be anchored at the start only
    // for a and at the end only for b. \z also refuses a trailing line break, which $ would let
    // pass.
    const QRegularExpression re(QStringLiteral("\\A(?:%1)\\z").arg(QString::fromLatin1(pattern)));
    return re.match(text).hasMatch();
}

// The positions of a line's input mask, as QLineEdit reads it: each a class
// of character, or a literal one (class 0).
struct MaskPosition {
    char kind = 0;
    QChar literal;
};
QVector<MaskPosition> mask_positions(const char *mask)
{
    QVector<MaskPosition> all;
    // What follows the semicolon is the mask's blank character and not a position to fill.
    const QString m = QString::fromLatin1(mask).section(QLatin1Char(';'), 0, 0);
    static const QString kinds = QStringLiteral("AaNnXx90Dd#HhBb");
    for (int i = 0; i < m.size(); ++i) {
        const QChar c = m.at(i);
        if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!'))
            continue;  // case only
        MaskPosition p;
        // A backslash makes the next character literal: an escaped 9 stands for the character 9
        // and not for a digit.
        if (c == QLatin1Char('\\') && i + 1 < m.size())
            p.literal = m.at(++i);
        else if (kinds.contains(c))
            p.kind = char(c.toLatin1());
        else
            p.literal = c;
        all << p;
    }
    return all;
}

bool mask_takes(char kind, QChar c)
{
    // The required and the optional form of a class are treated alike, because a text may stop
    // before the mask's end anyway.
    switch (kind) {
    case 'A': case 'a': return c.isLetter();
    case 'N': case 'n': return c.isLetterOrNumber();
    case 'X': case 'x': return !c.isSpace();
    case '9': case '0': return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case 'D': case 'd': return c >= QLatin1Char('1') && c <= QLatin1Char('9');
    case '#': return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-');
    case 'H': case 'h': return QStringLiteral("0123456789abcdefABCDEF").contains(c);
    case 'B': case 'b': return c == QLatin1Char('0') || c == QLatin1Char('1');
    default: return false;
    }
}

// What the page's field lets be typed into its mask: the characters of each
// position in turn (the page keeps what was typed, the positions not reached
// left out).
bool mask_accepts(const char *mask, const QString &text)
{
    const QVector<MaskPosition> positions = mask_positions(mask);
    if (text.size() > positions.size())
        return false;
    // Text and positions are compared index by index, so literals have to be given too. With the
    // mask +999, +12 is accepted, 12 is refused at its first character, and +1234 is too long.
    for (int i = 0; i < text.size(); ++i) {
        const MaskPosition &p = positions.at(i);
        if (p.kind ? !mask_takes(p.kind, text.at(i)) : text.at(i) != p.literal)
            return false;
    }
    return true;
}

// A mask in words: "+ and up to 11 digits", as many as `room` characters hold.
QString mask_words(const char *mask, int room)
{
    QString literals;
    int digits = 0, others = 0;
    for (const MaskPosition &p : mask_positions(mask)) {
        // A mask longer than the field is cut off here: +99999999999 with room for 5 characters
        // becomes "+ and up to 4 digits".
        if (literals.size() + digits + others >= room)
            break;
        // Only literals ahead of the first class are quoted. A later one, such as a dash between
        // digits, counts among the others and turns the wording from digits to characters.
        if (!p.kind && digits == 0 && others == 0)
            literals += p.literal;
        else if (p.kind == '9' || p.kind == '0')
            ++digits;
        else
            ++others;
    }
    const QString count = others == 0 ? QCoreApplication::translate("SettingValues", "up to %1 digits").arg(digits)
                                      : QCoreApplication::translate("SettingValues", "up to %1 characters").arg(digits + others);
    return literals.isEmpty() ? count
                              : QCoreApplication::translate("SettingValues", "%1 and %2").arg(literals, count);
}

// The number range a shown field's page takes; false for fields without one.
bool page_range(const TNamedSetting &s, const TDeviceCaps &caps, qint64 *low, qint64 *high, bool *zero_off)
{
    const TRecordField &f = *s.field;
    *zero_off = false;
    // On false, low and high are left as the caller set them; zero_off has been cleared by then.
    // For a box with a number, 0 lies outside low..high and is reported through zero_off alone.
    switch (editor_of(s, caps)) {
    case FieldEditor::CheckSpin:
        *zero_off = true;
        *low = f.minimum;
        *high = f.top(caps);
        return true;
    case FieldEditor::SpinOnly:
        *low = f.minimum;
        *high = f.top(caps);
        return true;
    case FieldEditor::CheckOnly:
        *low = 0;
        *high = 1;
        return true;
    // Choices are stored by index, so five of them give 0..4.
    case FieldEditor::Choice:
        *low = 0;
        *high = f.choice_count(caps) - 1;
        return true;
    default:
        return false;
    }
}

} // namespace

bool find_named_setting(const SettingRecords &records, const QString &name, TNamedSetting *found, QString *error,
                        int device_type)
{
    const TRecordLayout *record = nullptr;
    const TRecordField *field = nullptr;
    quint16 id = 0, sub = 0;
    if (!find_setting_name(name, &record, &field, &id, &sub)) {
        *error = QCoreApplication::translate("SettingValues", "no setting is named '%1' ('pexo-tool schema' lists them)").arg(name);
        return false;
    }
    const auto it = records.constFind({id, sub});
    // A record whose size differs from its layout is treated as absent, since the field's offset
    // could not be relied on. found is filled only after this test, so a failure leaves it as it
    // was.
    if (it == records.cend() || it->size() != record->size) {
        *error = device_type ? QCoreApplication::translate("SettingValues", "device type %1 has no setting '%2'").arg(device_type).arg(name)
                             : QCoreApplication::translate("SettingValues", "this device type has no setting '%1'").arg(name);
        return false;
    }
    found->record = record;
    found->field = field;
    found->id = id;
    found->sub = sub;
    found->instance = record_instance(*record, id, sub);
    found->name = name;
    return true;
}

QVector<TNamedSetting> named_settings(const SettingRecords &records)
{
    QVector<TNamedSetting> all;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const TRecordLayout *record = record_layout(it.key().first);
        // The same test as in find_named_setting, so the settings listed here lie in records that
        // function would accept as well.
        if (!record || it->size() != record->size)
            continue;
        for (int i = 0; i < record->field_count; ++i) {
            TNamedSetting s;
            s.record = record;
            s.field = &record->fields[i];
            s.id = it.key().first;
            s.sub = it.key().second;
            s.instance = record_instance(*record, s.id, s.sub);
            s.name = setting_name(*record, *s.field, s.id, s.sub);
            all << s;
        }
    }
    return all;
}

QString setting_value_text(const TNamedSetting &s, const TDeviceCaps &caps, const QByteArray &record)
{
    const TRecordField &f = *s.field;
    // Prepared first as the answer for each case below that has no readable text. For a record too
    // short to hold the field, it has just the bytes that are there.
    const QString hex = QStringLiteral("hex:") + QString::fromLatin1(record.mid(f.offset, f.width).toHex());
    if (f.offset + f.width > record.size())
        return hex;
    const QString friendly = field_text(*s.field, record);
    if (friendly.startsWith(QLatin1String("hex:")))
        return friendly;
    // Only a text that gives these very bytes back.
    QByteArray again = record;
    QString error;
    // The text is set on a copy and the records are compared. If a page takes 1..10 and the field
    // holds 300, the text 300 is refused and the caller gets the bytes in hex, which
    // set_setting_value takes back without a range check.
    if (!set_setting_value(s, caps, friendly, &again, &error) || again != record)
        return hex;
    return friendly;
}

TSettingRule setting_rule(const TNamedSetting &s, const TDeviceCaps &caps)
{
    TSettingRule r;
    r.editor = editor_of(s, caps);
    // For a field without a range, minimum and maximum keep the zeros they start with, so ranged
    // has to be looked at before them.
    r.ranged = page_range(s, caps, &r.minimum, &r.maximum, &r.zero_off);
    return r;
}

bool setting_value_exact(const TNamedSetting &s, const TDeviceCaps &caps, const QByteArray &record)
{
    const TRecordField &f = *s.field;
    if (f.offset + f.width > record.size())
        return false;
    QByteArray again = record;
    QString error;
    // The round trip of setting_value_text without its fallback to hex. The error text is dropped,
    // as only the outcome counts.
    return set_setting_value(s, caps, field_text(f, record), &again, &error) && again == record;
}

QString setting_allowed(const TNamedSetting &s, const TDeviceCaps &caps)
{
    const TRecordField &f = *s.field;
    qint64 low = 0, high = 0;
    bool zero_off = false;
    // Fields with named values come first, because a choice also has a range and would otherwise
    // be described by its numbers alone.
    if (f.kind == FieldKind::Enum || (f.kind == FieldKind::UInt && editor_of(s, caps) == FieldEditor::Choice)) {
        QString names = names_of(f);
        // A page can offer more choices than have names: with 3 names and 5 choices, the list ends
        // in "or 3..4".
        if (page_range(s, caps, &low, &high, &zero_off) && high >= f.text_count)
            names += QCoreApplication::translate("SettingValues", ", or %1..%2").arg(f.text_count).arg(high);
        else if (editor_of(s, caps) == FieldEditor::None)
            names += QCoreApplication::translate("SettingValues", ", or 0..255");
        return names;
    }
    // From here a range settles the answer; the switch below is for fields whose editor has none,
    // or which are on no page.
    if (page_range(s, caps, &low, &high, &zero_off)) {
        if (editor_of(s, caps) == FieldEditor::CheckOnly)
            return QCoreApplication::translate("SettingValues", "off or on");
        const QString range = low == high ? QString::number(low) : QStringLiteral("%1..%2").arg(low).arg(high);
        return zero_off ? QCoreApplication::translate("SettingValues", "0 (off) or %1").arg(range) : range;
    }
    const FieldEditor editor = editor_of(s, caps);
    switch (f.kind) {
    case FieldKind::UInt:
    case FieldKind::Parameter:
        if (editor == FieldEditor::Scenario)
            return QCoreApplication::translate("SettingValues", "the id of a parameter the device type offers as a scenario's sensor, 0 for none");
        return QStringLiteral("0..%1").arg(width_max(f.width));
    case FieldKind::Flag: return QCoreApplication::translate("SettingValues", "off or on");
    case FieldKind::PinUse: return QCoreApplication::translate("SettingValues", "yes or no");
    case FieldKind::Float:
        if (editor == FieldEditor::Scenario)
            return QCoreApplication::translate("SettingValues", "a number the scenario's sensor admits, at most two decimals");
        return f.decimals >= 0 ? QCoreApplication::translate("SettingValues", "a number with at most %1 decimals").arg(f.decimals)
                               : QCoreApplication::translate("SettingValues", "a number");
    case FieldKind::Text: {
        QString t = QCoreApplication::translate("SettingValues", "a text of up to %1 characters of code page 1251").arg(f.width - 1);
        if (editor != FieldEditor::None && f.pattern)
            t += QCoreApplication::translate("SettingValues", " matching %1").arg(QString::fromLatin1(f.pattern));
        // The mask's words replace the sentence built so far, including any pattern, and a minimum
        // length above 1 replaces them in turn. The order of these steps therefore decides which
        // rule is told.
        if (editor == FieldEditor::Line && f.input_mask)
            t = mask_words(f.input_mask, f.width - 1);
        if (f.min_length > 1)
            t = QCoreApplication::translate("SettingValues", "exactly %1 digits").arg(f.min_length);
        else if (f.min_length == 1)
            t += QCoreApplication::translate("SettingValues", ", not empty");
        return t;
    }
    case FieldKind::Identifier:
        if (line_form(f) == LineForm::HexBytes)
            return QCoreApplication::translate("SettingValues", "up to %1 hexadecimal digits in pairs, most significant first; fewer fill from the most significant byte").arg(2 * f.width);
        return QCoreApplication::translate("SettingValues", "up to %1 hexadecimal digits, most significant first").arg(2 * f.width);
    case FieldKind::Enum:
    case FieldKind::Raw: break;
    }
    // Raw fields end up here; enumerations have already returned with their names.
    return QCoreApplication::translate("SettingValues", "hex: and %1 hexadecimal digits, the bytes as stored").arg(2 * f.width);
}

namespace {

// The value written, its syntax and range checked; what showing it does is not.
bool write_value(const TNamedSetting &s, const TDeviceCaps &caps, const QString &text, QByteArray *record,
                 QString *error)
{
    const TRecordField &f = *s.field;
    // All changes go into this copy, which is handed back only at a successful end, so a refusal
    // leaves the caller's record untouched.
    QByteArray r = *record;
    if (f.offset + f.width > r.size()) {
        *error = QCoreApplication::translate("SettingValues", "%1: the record is too short for the field").arg(s.name);
        return false;
    }
    auto refuse = [&] {
        *error = QCoreApplication::translate("SettingValues", "%1: '%2' is not allowed; allowed: %3").arg(s.name, text, setting_allowed(s, caps));
        return false;
    };
    const FieldEditor editor = editor_of(s, caps);
    // Stored bytes bypass the editor, the range and the pattern. Their number must match the width
    // exactly, since replacing a field by fewer or more bytes would shift every field behind it.
    if (text.startsWith(QLatin1String("hex:"))) {
        QByteArray bytes;
        if (!parse_hex(text.mid(4), &bytes) || bytes.size() != f.width)
            return refuse();
        r.replace(f.offset, f.width, bytes);
        *record = r;
        return true;
    }
    quint64 v = 0;
    switch (f.kind) {
    case FieldKind::UInt:
    case FieldKind::Parameter:
    case FieldKind::Flag:
    case FieldKind::PinUse:
    case FieldKind::Enum: {
        int word = -1;
        // Which words count depends on the kind and the editor. A box with a number takes just
        // "off" as a word: "on" would not say which number, so it goes on to parse_uint and is
        // refused there.
        if (f.kind == FieldKind::Enum || editor == FieldEditor::Choice)
            word = choice_word(f, text);
        else if (f.kind == FieldKind::Flag || editor == FieldEditor::CheckOnly
                 || (editor == FieldEditor::CheckSpin && text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0))
            word = flag_word(text);
        else if (f.kind == FieldKind::PinUse)
            word = flag_word(text) < 0 ? -1 : flag_word(text) + 1;  // no 1, yes 2
        QString number = text;
        if (f.kind == FieldKind::Parameter)
            number = text.section(QLatin1Char(' '), 0, 0);  // "103 (Speed)" as dump shows it
        // A recognised word goes before a number. Otherwise the digits are read, and the width is
        // checked even for a field on no page, because a larger value would not fit its bytes.
        if (word >= 0)
            v = quint64(word);
        else if (!parse_uint(number, &v) || v > width_max(f.width))
            return refuse();
        // This editor knows only no and yes, so a typed 0 is refused even though it would fit the
        // byte.
        if (f.kind == FieldKind::PinUse && editor == FieldEditor::UsePin && v != 1 && v != 2)
            return refuse();
        qint64 low = 0, high = 0;
        bool zero_off = false;
        // For a box with a number and a range of 5..60, 0 passes as off and 5 passes, while 3 is
        // refused.
        if (page_range(s, caps, &low, &high, &zero_off) && !(zero_off && v == 0)
            && (qint64(v) < low || qint64(v) > high))
            return refuse();
        put_field_uint(r, f.offset, f.width, v);
        break;
    }
    case FieldKind::Float: {
        // As the page's line reads it.
        bool whole = false;
        const QByteArray bytes = line_bytes(LineForm::Float, text, 4, &whole);
        if (!whole)
            return refuse();
        if (editor == FieldEditor::Line && f.pattern && !full_match(f.pattern, text))
            return refuse();
        r.replace(f.offset, f.width, bytes);
        break;
    }
    case FieldKind::Text: {
        QString t;
        if (!unescape_field_text(text, &t))
            return refuse();
        bool whole = false;
        // One byte of the width is kept for the terminating zero added below: a field 32 bytes
        // wide takes 31 characters.
        const QByteArray bytes = line_bytes(LineForm::Text, t, f.width - 1, &whole);
        if (!whole)
            return refuse();
        // An empty text is not held against the pattern; whether it may be empty is left to the
        // minimum length.
        if (editor == FieldEditor::Line && f.pattern && !t.isEmpty() && !full_match(f.pattern, t))
            return refuse();
        if (editor == FieldEditor::Line && f.input_mask && !mask_accepts(f.input_mask, t))
            return refuse();
        // Counted after unescaping, so \n is one character here and not two.
        if (t.size() < f.min_length)
            return refuse();
        r.replace(f.offset, f.width, bytes + QByteArray(1, '\0'));
        break;
    }
    case FieldKind::Identifier: {
        // Filled as the page's line fills it, and only with what it stores as typed.
        bool whole = false;
        const QByteArray bytes = line_bytes(line_form(f), text, f.width, &whole);
        if (!whole)
            return refuse();
        r.replace(f.offset, f.width, bytes);
        break;
    }
    case FieldKind::Raw: {
        QByteArray bytes;
        // Bare hex digits do for a raw field; the prefix handled above is optional for it.
        if (!parse_hex(text, &bytes) || bytes.size() != f.width)
            return refuse();
        r.replace(f.offset, f.width, bytes);
        break;
    }
    }
    *record = r;
    return true;
}

// What the page would change once shown is no value it can show: a sensor
// the type does not offer, a threshold beyond what the sensor admits.
bool shown_as_written(const TNamedSetting &s, const TDeviceCaps &caps, const QByteArray &record)
{
    // With no page to show the field, nothing can change the value, so it stands as written.
    if (editor_of(s, caps) == FieldEditor::None)
        return true;
    const TRecordField &f = *s.field;
    // The record is normalised on its own, and just this field's bytes are compared: a change
    // elsewhere in the record is no reason to refuse this value. If the record is missing from the
    // result, value() gives an empty array and the comparison fails.
    const TNormalised n = normalise_settings(SettingRecords{{{s.id, s.sub}, record}}, caps);
    return n.records.value({s.id, s.sub}).mid(f.offset, f.width) == record.mid(f.offset, f.width);
}

QString refusal(const TNamedSetting &s, const TDeviceCaps &caps, const QString &text)
{
    return QCoreApplication::translate("SettingValues", "%1: '%2' is not allowed; allowed: %3").arg(s.name, text, setting_allowed(s, caps));
}

} // namespace

bool set_setting_value(const TNamedSetting &s, const TDeviceCaps &caps, const QString &text, QByteArray *record,
                       QString *error)
{
    QByteArray r = *record;
    if (!write_value(s, caps, text, &r, error))
        return false;
    // The second stage sees the field along with the rest of its record. A scenario's threshold is
    // thus judged by the sensor already stored; to change both together, use set_setting_values.
    if (!text.startsWith(QLatin1String("hex:")) && !shown_as_written(s, caps, r)) {
        *error = refusal(s, caps, text);
        return false;
    }
    *record = r;
    return true;
}

bool set_setting_values(SettingRecords &records, const TDeviceCaps &caps,
                        const QVector<QPair<TNamedSetting, QString>> &values, QStringList *errors)
{
    // All values are written into a copy of the whole set, which replaces records only at the end,
    // so one refusal discards them all. errors has to be empty on entry, as a line already in it
    // would make the call fail.
    SettingRecords changed = records;
    for (const auto &v : values) {
        QString error;
        // Looking up a missing record creates an empty one in the copy, which write_value then
        // refuses as too short. The loop carries on after a refusal, so several bad values are
        // reported in one go.
        if (!write_value(v.first, caps, v.second, &changed[{v.first.id, v.first.sub}], &error))
            *errors << error;
    }
    // Checked once all are written: a scenario's condition depends on its sensor,
    // whichever was named first.
    for (const auto &v : values)
        if (errors->isEmpty() && !v.second.startsWith(QLatin1String("hex:"))
            && !shown_as_written(v.first, caps, changed.value({v.first.id, v.first.sub})))
            *errors << refusal(v.first, caps, v.second);
    // The page check above runs only if everything could be written, and it stops at its first
    // refusal. Syntax errors are therefore listed together, while a value the page would change is
    // reported singly.
    if (!errors->isEmpty())
        return false;
    records = changed;
    return true;
}
