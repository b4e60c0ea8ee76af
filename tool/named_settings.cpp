#include "named_settings.h"

#include "device_data.h"
#include "messages.h"
#include "settings_blob.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace {

// Numbers go to JSON as numbers, everything else as the text the tools show.
bool numeric_kind(FieldKind kind)
{
    return kind == FieldKind::UInt || kind == FieldKind::Parameter || kind == FieldKind::Float;
}

bool plain_number(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok && !text.isEmpty() && (text.at(0).isDigit() || text.at(0) == QLatin1Char('-'));
}

} // namespace

bool parse_assignment(const QString &arg, QPair<QString, QString> *assignment, QString *error)
{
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
    for (const auto &a : assignments) {
        TNamedSetting s;
        QString error;
        if (find_named_setting(records, a.first, &s, &error, device_type))
            values << qMakePair(s, a.second);
        else
            *errors << error;
    }
    // Every refusal said at once, the values' with the names'.
    SettingRecords changed = records;
    if (!set_setting_values(changed, caps_of(device_type), values, errors) || !errors->isEmpty())
        return false;
    records = changed;
    return true;
}

bool named_value(const SettingRecords &records, int device_type, const QString &name, QString *value,
                 QString *error, QJsonValue *json)
{
    TNamedSetting s;
    if (!find_named_setting(records, name, &s, error, device_type))
        return false;
    *value = setting_value_text(s, caps_of(device_type), records.value({s.id, s.sub}));
    if (json)
        *json = setting_json_value(s, *value);
    return true;
}

QJsonValue setting_json_value(const TNamedSetting &s, const QString &text)
{
    if (numeric_kind(s.field->kind) && plain_number(text))
        return text.toDouble();
    return text;
}

QString settings_as_ini(const SettingRecords &records, const TDeviceCaps &caps, int device_type)
{
    QString out = QStringLiteral("; Pexo tracker settings by name ('pexo-tool schema' describes each)\n"
                                 "type = %1\n").arg(device_type);
    for (const TNamedSetting &s : named_settings(records)) {
        const QString v = setting_value_text(s, caps, records.value({s.id, s.sub}));
        // Texts quoted, so that their spaces at either end stay.
        const bool quoted = s.field->kind == FieldKind::Text && !v.startsWith(QLatin1String("hex:"));
        out += s.name + QStringLiteral(" = ") + (quoted ? QLatin1Char('"') + v + QLatin1Char('"') : v)
               + QLatin1Char('\n');
    }
    return out;
}

QJsonObject settings_as_json(const SettingRecords &records, const TDeviceCaps &caps, int device_type)
{
    QJsonObject settings;
    for (const TNamedSetting &s : named_settings(records)) {
        settings.insert(s.name, setting_json_value(s, setting_value_text(s, caps, records.value({s.id, s.sub}))));
    }
    QJsonObject o;
    o.insert(QStringLiteral("type"), device_type);
    o.insert(QStringLiteral("settings"), settings);
    return o;
}

QString json_setting_text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == double(qint64(d)) && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return QString();
}

bool parse_settings_text(const QByteArray &text, SettingAssignments *assignments, int *device_type, QString *error)
{
    *device_type = 0;
    if (text.trimmed().startsWith('{')) {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
        if (!doc.isObject()) {
            *error = PexoTool::tr("not JSON: %1 at offset %2").arg(pe.errorString()).arg(pe.offset);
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
        for (auto it = s.begin(); it != s.end(); ++it) {
            if (!it.value().isString() && !it.value().isDouble() && !it.value().isBool()) {
                *error = PexoTool::tr("%1: a value is a string, a number or true/false").arg(it.key());
                return false;
            }
            *assignments << qMakePair(it.key(), json_setting_text(it.value()));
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
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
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
    return data.build_settings_blob().mid(kSettingsHeaderSize);
}

TDeviceCaps caps_of(int device_type)
{
    TDeviceCaps caps;
    apply_device_type(caps, device_type);
    return caps;
}
