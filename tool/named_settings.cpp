/*
 * Converts settings records to named text values and back. On the way out, setting_value renders a
 * field as text and JSON and adds its bytes in hex when the text would not give them back;
 * settings_as_ini and settings_as_json write the results. On the way in, parse_settings_text
 * accepts either form and yields name and value pairs, which apply_assignments resolves and writes
 * into a copy of the records, kept when nothing was refused. replace_records then puts changed
 * records back into a run of records. The functions share no state: refusals travel through the
 * error pointers.
 */
#include "named_settings.h"

#include "device_data.h"
#include "field_text.h"
#include "messages.h"
#include "settings_blob.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <cmath>
#include <tuple>

namespace {

// The keys that an object of `json` (well-formed) names more than once, which
// a JSON object would keep only the last of.
QStringList keys_named_twice(const QByteArray &json)
{
    QStringList twice;
    // One set per open object, so the same key in a nested or neighbouring object is no repeat.
    // Arrays get no set, which is why in_object is a separate stack.
    QVector<QSet<QString>> objects;  // the keys of each open object
    QVector<bool> in_object;         // of each open container: an object or an array
    // True just after '{', or after ',' inside an object: the next string is then a key. Strings
    // met at other times are values and are skipped.
    bool expect_key = false;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            int end = i + 1;
            // A backslash takes the character after it along, so an escaped quote does not end the
            // string.
            while (end < json.size() && json.at(end) != '"')
                end += json.at(end) == '\\' ? 2 : 1;
            if (expect_key) {
                // Escapes decoded as JSON decodes them: "a" and "\u0061" are one key.
                const QJsonArray key = QJsonDocument::fromJson("[" + json.mid(i, end - i + 1) + "]").array();
                const QString name = key.at(0).toString();
                if (objects.last().contains(name) && !twice.contains(name))
                    twice << name;
                objects.last().insert(name);
                expect_key = false;
            }
            // Continues after the closing quote, so braces, brackets and commas inside a string
            // are not taken for structure.
            i = end;
        } else if (c == '{') {
            in_object << true;
            objects << QSet<QString>();
            expect_key = true;
        } else if (c == '[') {
            in_object << false;
            expect_key = false;
        } else if (c == '}' || c == ']') {
            // takeLast() pops the container whichever kind it was; the key set goes with it if
            // that was an object, which keeps the two stacks in step.
            if (!in_object.isEmpty() && in_object.takeLast())
                objects.removeLast();
            expect_key = false;
        } else if (c == ',') {
            expect_key = !in_object.isEmpty() && in_object.last();
        }
    }
    return twice;
}

// What makes bytes no settings text, or empty when they are text.
QString not_text(const QByteArray &text)
{
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        return PexoTool::tr("a NUL byte at offset %1: it is no settings text").arg(nul);
    // Decoding puts U+FFFD in place of malformed bytes, so encoding the result again no longer
    // gives the same bytes.
    if (QString::fromUtf8(text).toUtf8() != text)
        return PexoTool::tr("it is not UTF-8 text");
    for (int i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const uchar c = uchar(text.at(i));
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return PexoTool::tr("binary data (byte 0x%1 at offset %2): it is no settings text")
                .arg(c, 2, 16, QLatin1Char('0'))
                .arg(i);
    }
    return QString();
}

// The bytes beside a value stand for it while the value is still what they
// show; a value edited since says what is meant.
bool raw_still_meant(const QString &name, const QJsonValue &value, const QString &hex)
{
    const TRecordLayout *record = nullptr;
    const TRecordField *field = nullptr;
    quint16 id = 0, sub = 0;
    // With an unknown name the value goes on as ordinary text, and the name is refused when the
    // assignments are applied.
    if (!find_setting_name(name, &record, &field, &id, &sub))
        return false;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // fromHex() skips characters that are not hex digits, so the bytes are turned back and
    // compared: "1 2" decodes to the byte 12, which differs from what was written.
    if (bytes.size() != field->width || QString::fromLatin1(bytes.toHex()) != hex.toLower())
        return true;  // refused as bytes, with what the field takes
    // The bytes are laid into an otherwise zero record, so that field_json renders them just as
    // the export did. If that equals the JSON value beside them, nobody has edited it and the
    // exact bytes are used.
    QByteArray r(record->size, '\0');
    r.replace(field->offset, field->width, bytes);
    const QJsonValue shown = field_json(*field, r);
    // A whole number read from JSON is kept apart from a fraction of the same value.
    return shown.isDouble() && value.isDouble() ? shown.toDouble() == value.toDouble() : shown == value;
}

} // namespace

bool parse_assignment(const QString &arg, QPair<QString, QString> *assignment, QString *error)
{
    // Splits at the first '=': "a=b=c" gives the name "a" and the value "b=c". Position 0 means an
    // empty name and -1 no '=' at all; both are refused. An empty value passes.
    const int eq = arg.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        *error = PexoTool::tr("'%1' is no NAME=VALUE").arg(arg);
        return false;
    }
    *assignment = qMakePair(arg.left(eq), arg.mid(eq + 1));
    return true;
}

bool apply_assignments(SettingRecords &records, int device_type, const SettingAssignments &assignments,
                       QStringList *errors)
{
    QVector<QPair<TNamedSetting, QString>> values;
    // The key is the field itself and not its spelling, so two different names that resolve to one
    // field collide here. The same field under another sub is a separate setting.
    QMap<std::tuple<quint16, quint16, const TRecordField *>, QString> named;  // which name set each field
    for (const auto &a : assignments) {
        TNamedSetting s;
        QString error;
        if (!find_named_setting(records, a.first, &s, &error, device_type)) {
            *errors << error;
            continue;
        }
        // Which of two values was meant is not ours to guess.
        const auto field = std::make_tuple(s.id, s.sub, s.field);
        if (named.contains(field)) {
            *errors << (named.value(field) == a.first
                            ? PexoTool::tr("'%1' is given twice").arg(a.first)
                            : PexoTool::tr("'%1' and '%2' name one setting").arg(named.value(field), a.first));
            continue;
        }
        named.insert(field, a.first);
        values << qMakePair(s, a.second);
    }
    // Every refusal said at once, the values' with the names'.
    SettingRecords changed = records;
    // The call stands first so that values are checked even when a name was already refused. The
    // second test then catches those name refusals, which also means that *errors has to be empty
    // on entry.
    if (!set_setting_values(changed, caps_of(device_type), values, errors) || !errors->isEmpty())
        return false;
    // Reached when nothing was refused, so the caller's records change completely or not at all.
    records = changed;
    return true;
}

TSettingValue setting_value(const TNamedSetting &s, const TDeviceCaps &caps, const QByteArray &record)
{
    TSettingValue v;
    v.text = field_text(*s.field, record);
    v.json = field_json(*s.field, record);
    v.exact = setting_value_exact(s, caps, record);
    // For a two-byte field holding 01 and ff, raw becomes "01ff"; for an exact value it stays
    // empty.
    if (!v.exact)
        v.raw = QString::fromLatin1(record.mid(s.field->offset, s.field->width).toHex());
    return v;
}

bool named_value(const SettingRecords &records, int device_type, const QString &name, TSettingValue *value,
                 QString *error)
{
    TNamedSetting s;
    if (!find_named_setting(records, name, &s, error, device_type))
        return false;
    *value = setting_value(s, caps_of(device_type), records.value({s.id, s.sub}));
    return true;
}

void insert_setting(QJsonObject *settings, QJsonObject *raw, const QString &name, const TSettingValue &value)
{
    settings->insert(name, value.json);
    if (!value.exact)
        raw->insert(name, value.raw);
}

QString settings_as_ini(const SettingRecords &records, const TDeviceCaps &caps, int device_type)
{
    // The type line lets parse_settings_text return the device type along with the values; the
    // line starting with ';' is skipped there.
    QString out = QStringLiteral("; Pexo tracker settings by name ('pexo-tool schema' describes each)\n"
                                 "type = %1\n").arg(device_type);
    for (const TNamedSetting &s : named_settings(records)) {
        const QByteArray &record = records.value({s.id, s.sub});
        const TSettingValue v = setting_value(s, caps, record);
        if (!v.exact) {
            // The bytes go as they are; the page would show them so.
            out += QStringLiteral("; %1 shows %2\n").arg(s.name, quoted_field_text(*s.field, record));
            out += s.name + QStringLiteral(" = hex:") + v.raw + QLatin1Char('\n');
            continue;
        }
        // Texts quoted, so that their spaces at either end stay.
        const bool quoted = s.field->kind == FieldKind::Text;
        // The reader strips one outer pair of quotes, so a text that has quotes of its own
        // survives: "a" is written as ""a"" and read back as "a", quotes included.
        out += s.name + QStringLiteral(" = ") + (quoted ? QLatin1Char('"') + v.text + QLatin1Char('"') : v.text)
               + QLatin1Char('\n');
    }
    return out;
}

QJsonObject settings_as_json(const SettingRecords &records, const TDeviceCaps &caps, int device_type)
{
    // raw is written even when it stays empty; it has entries just for the settings whose text is
    // not exact.
    QJsonObject settings, raw;
    for (const TNamedSetting &s : named_settings(records))
        insert_setting(&settings, &raw, s.name, setting_value(s, caps, records.value({s.id, s.sub})));
    QJsonObject o;
    o.insert(QStringLiteral("type"), device_type);
    o.insert(QStringLiteral("settings"), settings);
    o.insert(QStringLiteral("raw"), raw);
    return o;
}

QString json_setting_text(const QString &name, const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    if (value.isDouble()) {
        const double d = value.toDouble();
        const TRecordLayout *record = nullptr;
        const TRecordField *field = nullptr;
        quint16 id = 0, sub = 0;
        // A decimal fraction as its page's line takes it: no exponent.
        if (find_setting_name(name, &record, &field, &id, &sub) && field->kind == FieldKind::Float
            && field->decimals >= 0 && std::isfinite(d)) {
            // Rounds to the field's number of decimals and then drops the padding. With three
            // decimals, 1.5 becomes "1.500" and then "1.5", while 2 becomes "2.000", then "2." and
            // then "2".
            QString text = QString::number(d, 'f', field->decimals);
            // Without a point the zeros belong to the number: with no decimals, "100" must not
            // shrink to "1".
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
            // A small negative number can round to nothing: -0.0001 with three decimals gives
            // "-0.000", which is trimmed to "-0".
            return text == QLatin1String("-0") ? QStringLiteral("0") : text;
        }
        if (d == double(qint64(d)) && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        // The shortest digits that read back as the same double, so 0.1 stays "0.1".
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    // Null, arrays and objects end here as an empty text; read_settings_text refuses them before
    // it calls this function.
    return QString();
}

static bool read_settings_text(const QByteArray &text, SettingAssignments *assignments, int *device_type,
                               QString *error);

bool parse_settings_text(const QByteArray &bytes, SettingAssignments *assignments, int *device_type, QString *error)
{
    *device_type = 0;
    // What editors on Windows put before UTF-8 text.
    const QByteArray text = bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes;
    *error = not_text(text);
    if (!error->isEmpty())
        return false;
    // The caller's list may already hold assignments, so what counts is whether this text added to
    // it, not whether the list is empty.
    const int before = assignments->size();
    if (!read_settings_text(text, assignments, device_type, error))
        return false;
    if (assignments->size() == before) {
        *error = PexoTool::tr("it names no setting");
        return false;
    }
    return true;
}

static bool read_settings_text(const QByteArray &text, SettingAssignments *assignments, int *device_type,
                               QString *error)
{
    // The first character that is not blank decides the form: '{' means JSON, and anything else is
    // read as NAME = VALUE lines.
    if (text.trimmed().startsWith('{')) {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
        if (!doc.isObject()) {
            *error = PexoTool::tr("not JSON: %1 at offset %2").arg(pe.errorString()).arg(pe.offset);
            return false;
        }
        // Works on the text because the parsed document has already merged repeated keys, and runs
        // after parsing because the scan relies on well-formed JSON.
        const QStringList twice = keys_named_twice(text);
        if (!twice.isEmpty()) {
            *error = PexoTool::tr("the JSON names %1 more than once").arg(twice.join(QStringLiteral(", ")));
            return false;
        }
        const QJsonObject o = doc.object();
        *device_type = o.value(QStringLiteral("type")).toInt();
        const QJsonValue settings = o.value(QStringLiteral("settings"));
        if (!settings.isObject()) {
            *error = PexoTool::tr("the JSON has no \"settings\" object");
            return false;
        }
        const QJsonObject s = settings.toObject();
        // The bytes of the values their text does not give back.
        const QJsonObject raw = o.value(QStringLiteral("raw")).toObject();
        // Goes by the names in "settings", so a "raw" entry without a partner there is ignored.
        // When a later value is refused, the pairs added before it remain in *assignments, so a
        // caller should not use the list after false.
        for (auto it = s.begin(); it != s.end(); ++it) {
            const QJsonValue bytes = raw.value(it.key());
            if (bytes.isString() && raw_still_meant(it.key(), it.value(), bytes.toString())) {
                *assignments << qMakePair(it.key(), QStringLiteral("hex:") + bytes.toString());
                continue;
            }
            if (!it.value().isString() && !it.value().isDouble() && !it.value().isBool()) {
                *error = PexoTool::tr("%1: a value is a string, a number or true/false").arg(it.key());
                return false;
            }
            *assignments << qMakePair(it.key(), json_setting_text(it.key(), it.value()));
        }
        return true;
    }
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = PexoTool::tr("line %1: no NAME = VALUE").arg(i + 1);
            return false;
        }
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Blanks were trimmed outside the quotes, so those inside them stay. The length test keeps
        // a lone quote character, which both starts and ends the value, from being treated as a
        // pair.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // "type" is reserved for the device type and does not become an assignment; if it occurs
        // twice, the later line counts.
        if (name == QLatin1String("type")) {
            bool ok = false;
            *device_type = value.toInt(&ok);
            if (!ok) {
                *error = PexoTool::tr("line %1: type takes a device type code").arg(i + 1);
                return false;
            }
            continue;
        }
        *assignments << qMakePair(name, value);
    }
    return true;
}

QByteArray replace_records(const QByteArray &records, const SettingRecords &changed)
{
    QByteArray out;
    bool truncated = false;
    for_each_setting_record(records, &truncated, [&](quint16 id, quint16 sub, const QByteArray &data) {
        // A record missing from `changed` falls back to its own data. The walk follows the old
        // run, so an entry in `changed` that the run lacks is not added.
        const QByteArray now = changed.value({id, sub}, data);
        append_setting_record(out, id, sub, now.constData(), now.size());
    });
    return out;
}

QByteArray empty_records(int device_type)
{
    DeviceData data;
    data.apply_device_type(device_type);
    data.set_device_type(quint8(device_type));
    // The blob starts with a header of kSettingsHeaderSize bytes; cutting it off leaves the run of
    // records.
    return data.build_settings_blob().mid(kSettingsHeaderSize);
}

TDeviceCaps caps_of(int device_type)
{
    // apply_assignments and named_value both get their capabilities here, so setting and reading a
    // value judge a device type alike. The two export functions take theirs from the caller, who
    // should pass those of the same device_type.
    TDeviceCaps caps;
    apply_device_type(caps, device_type);
    return caps;
}
