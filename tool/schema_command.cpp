// pexo-tool schema: every setting by name, as the settings pages show it, for
// scripts (JSON) and for people (the settings reference, in Markdown).
#include "commands.h"

#include "cli.h"
#include "device_data.h"
#include "field_text.h"
#include "json_output.h"
#include "named_settings.h"
#include "param_dictionary.h"
#include "scenario_condition.h"
#include "settings_blob.h"
#include "whole_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTextStream>
#include <QTranslator>

#include <algorithm>

namespace {

const char *page_name(SettingsPage page)
{
    switch (page) {
    case SettingsPage::Connection: return "Connection";
    case SettingsPage::Transmission: return "Transmission";
    case SettingsPage::Track: return "Track";
    case SettingsPage::Power: return "Power";
    case SettingsPage::Security: return "Security";
    case SettingsPage::Geozones: return "Geozones";
    case SettingsPage::Sensors: return "Sensors";
    case SettingsPage::Scenarios: return "Scenarios";
    case SettingsPage::Can: return "CAN";
    case SettingsPage::RadioTags: return "Radio tags";
    case SettingsPage::None: break;
    }
    return "Not on a page";
}

// One field of one record layout over the instances a device type has.
struct Row {
    const TRecordLayout *record = nullptr;
    const TRecordField *field = nullptr;
    QString name;          // server[N].address
    QList<int> types;      // the types that have it
    QMap<QString, QList<int>> allowed;  // what it takes, and for which types
    QList<int> instances;  // of the first type
    QMap<int, QList<int>> instances_of;  // by type
    // By type, the instances that share a rule, and the rule as JSON.
    QMap<int, QVector<QPair<QJsonObject, QList<int>>>> rules;
};

const char *editor_name(FieldEditor editor)
{
    switch (editor) {
    case FieldEditor::CheckSpin: return "box and number";
    case FieldEditor::CheckOnly: return "box";
    case FieldEditor::SpinOnly: return "number";
    case FieldEditor::Choice: return "choice";
    case FieldEditor::Line: return "line";
    case FieldEditor::UsePin: return "box";
    case FieldEditor::Scenario: return "scenario condition";
    case FieldEditor::None: break;
    }
    return "none";
}

QJsonObject rule_json(const TNamedSetting &s, const TDeviceCaps &caps)
{
    const TSettingRule rule = setting_rule(s, caps);
    QJsonObject o;
    o.insert(QStringLiteral("shown"), rule.editor != FieldEditor::None);
    o.insert(QStringLiteral("editor"), QLatin1String(editor_name(rule.editor)));
    if (rule.ranged) {
        o.insert(QStringLiteral("minimum"), double(rule.minimum));
        o.insert(QStringLiteral("maximum"), double(rule.maximum));
        o.insert(QStringLiteral("zero_is_off"), rule.zero_off);
    }
    o.insert(QStringLiteral("allowed"), setting_allowed(s, caps));
    return o;
}

QString generic_name(const TRecordLayout &r, const TRecordField &f)
{
    return QString::fromLatin1(r.name) + (r.index == RecordIndex::None ? QString() : QStringLiteral("[N]"))
           + QLatin1Char('.') + QString::fromLatin1(f.name);
}

QString ranges(QList<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    QStringList parts;
    for (int i = 0; i < numbers.size();) {
        int j = i;
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        parts << (j == i ? QString::number(numbers.at(i))
                         : QStringLiteral("%1..%2").arg(numbers.at(i)).arg(numbers.at(j)));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QVector<Row> rows_for(const QList<int> &types)
{
    QVector<Row> rows;
    QMap<QPair<const TRecordLayout *, const TRecordField *>, int> at;
    int count = 0;
    const TRecordLayout *layouts = record_layouts(&count);
    // In the schema's order: pages as they show their settings.
    for (int l = 0; l < count; ++l)
        for (int i = 0; i < layouts[l].field_count; ++i) {
            at.insert({&layouts[l], &layouts[l].fields[i]}, rows.size());
            Row row;
            row.record = &layouts[l];
            row.field = &layouts[l].fields[i];
            row.name = generic_name(layouts[l], layouts[l].fields[i]);
            rows << row;
        }
    for (int type : types) {
        const SettingRecords records = setting_records(empty_records(type));
        const TDeviceCaps caps = caps_of(type);
        QMap<int, bool> seen_row;
        for (const TNamedSetting &s : named_settings(records)) {
            Row &row = rows[at.value({s.record, s.field})];
            if (!seen_row.contains(at.value({s.record, s.field}))) {
                seen_row.insert(at.value({s.record, s.field}), true);
                row.types << type;
            }
            QList<int> &with = row.allowed[setting_allowed(s, caps)];
            if (!with.contains(type))
                with << type;
            const int instance = s.record->index == RecordIndex::Id ? s.instance
                                 : s.record->index == RecordIndex::None ? 0 : s.sub;
            if (row.types.first() == type)
                row.instances << instance;
            row.instances_of[type] << instance;
            const QJsonObject rule = rule_json(s, caps);
            auto &rules = row.rules[type];
            auto same = std::find_if(rules.begin(), rules.end(), [&](const QPair<QJsonObject, QList<int>> &r) {
                return r.first == rule;
            });
            if (same == rules.end())
                rules.append({rule, {instance}});
            else
                same->second << instance;
        }
    }
    QVector<Row> used;
    for (const Row &r : rows)
        if (!r.types.isEmpty())
            used << r;
    return used;
}

QString label_text(const char *source, const QTranslator *english)
{
    if (!source)
        return QString();
    QString t = english ? english->translate(kSchemaContext, source) : QString();
    if (t.isEmpty())  // the same in both languages ("APN:")
        t = QString::fromUtf8(source);
    return t.replace(QLatin1String("%1"), QLatin1String("N")).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

QString allowed_text(const Row &r, bool all_types)
{
    if (r.allowed.size() == 1)
        return r.allowed.firstKey();
    // By type where the types differ; by instance (a transmitted parameter, a
    // server beyond the type's count) otherwise.
    QStringList parts;
    for (auto it = r.allowed.cbegin(); it != r.allowed.cend(); ++it)
        parts << (all_types && it.value() != r.types ? QStringLiteral("types %1: %2").arg(ranges(it.value()), it.key())
                                                      : it.key());
    return QStringLiteral("depending on N: ") + parts.join(QStringLiteral("; "));
}

// The instances a row has, by type where the types differ ("0..1 (types 38,
// 39); 0 (types 36, 37)").
QString instances_text(const Row &r)
{
    QMap<QString, QList<int>> types_of;
    for (auto it = r.instances_of.cbegin(); it != r.instances_of.cend(); ++it)
        types_of[ranges(it.value())] << it.key();
    if (types_of.size() <= 1)
        return ranges(r.instances);
    QStringList parts;
    for (auto it = types_of.cbegin(); it != types_of.cend(); ++it)
        parts << QStringLiteral("%1 (types %2)").arg(it.key(), ranges(it.value()));
    return parts.join(QStringLiteral("; "));
}

QString cell(QString text)
{
    return text.replace(QLatin1Char('|'), QLatin1String("\\|"));
}

// To standard output, or whole to -o's file.
int write_out(const QCommandLineParser &p, const QString &text)
{
    if (!p.isSet(QStringLiteral("output"))) {
        QTextStream(stdout) << text;
        return 0;
    }
    QString error;
    if (!write_whole_file(p.value(QStringLiteral("output")), text.toUtf8(), &error)) {
        QTextStream(stderr) << "pexo-tool schema: cannot write " << p.value(QStringLiteral("output")) << ": " << error
                            << '\n';
        return 1;
    }
    return 0;
}

// The parameters by id, with the types whose transmission rows (transmit[ID])
// and scenario sensors (scenario[N].sensor1, sensor2) take each.
QJsonArray parameters_json(const QList<int> &types)
{
    QMap<int, QSet<quint16>> sensors;
    for (int type : types)
        sensors.insert(type, scenario_sensor_ids(caps_of(type)));
    QJsonArray all;
    for (int i = 0; i < kParamCount; ++i) {
        const TParamInfo &p = param_table()[i];
        QJsonArray transmitted, sensor;
        for (int type : types) {
            if (setting_place("transmit", "with_track_point", p.id).shown(caps_of(type)))
                transmitted.append(type);
            if (sensors.value(type).contains(quint16(p.id)))
                sensor.append(type);
        }
        QJsonObject o;
        o.insert(QStringLiteral("id"), int(p.id));
        o.insert(QStringLiteral("name_en"), QString::fromUtf8(p.name_en));
        o.insert(QStringLiteral("name_ru"), QString::fromUtf8(p.name_ru));
        o.insert(QStringLiteral("transmitted"), transmitted);
        o.insert(QStringLiteral("scenario_sensor"), sensor);
        all.append(o);
    }
    return all;
}

} // namespace

int run_schema_command(const QStringList &args)
{
    QCommandLineParser p;
    p.addOption(cli::type_option());
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("md (the default) or json."),
                                    QStringLiteral("md|json"), QStringLiteral("md"));
    p.addOption(format);
    p.addOption(cli::output_option());
    int status = 0;
    if (!cli::parse(p, QStringLiteral("schema"), QString(),
                    QStringLiteral("Every setting by name: its record, what it takes, its unit and its texts in both "
                                   "languages; for one device type, or for all with the types that have each.\n"
                                   "exit status: 0 done, 1 the output cannot be written, 2 usage"),
                    args, &status))
        return status;
    if (!p.positionalArguments().isEmpty())
        return cli::usage_error(QStringLiteral("schema"), QStringLiteral("schema takes no argument"));
    int type = 0;
    QString error;
    if (!cli::device_type(p, 0, &type, &error))
        return cli::usage_error(QStringLiteral("schema"), error);
    const QString f = p.value(format);
    if (f != QLatin1String("md") && f != QLatin1String("json"))
        return cli::usage_error(QStringLiteral("schema"), QStringLiteral("--format takes md or json"));
    QTranslator english;
    const bool have_english = english.load(QStringLiteral(":/QtLanguage_en.qm"));
    const QTranslator *en = have_english ? &english : nullptr;
    QList<int> types;
    if (type)
        types << type;
    else
        for (quint8 t : kDeviceTypes)
            types << t;
    const QVector<Row> rows = rows_for(types);
    QString text;
    QTextStream out(&text);
    if (f == QLatin1String("json")) {
        QJsonArray settings;
        for (const Row &r : rows) {
            QJsonObject o;
            o.insert(QStringLiteral("name"), r.name);
            o.insert(QStringLiteral("record"), r.record->first_id);
            if (r.record->last_id != r.record->first_id)
                o.insert(QStringLiteral("last_record"), r.record->last_id);
            o.insert(QStringLiteral("instances"), ranges(r.instances));
            o.insert(QStringLiteral("kind"), field_kind_name(r.field->kind));
            o.insert(QStringLiteral("allowed"), allowed_text(r, !type));
            o.insert(QStringLiteral("unit"), field_unit(*r.field));
            o.insert(QStringLiteral("page"), QLatin1String(page_name(r.record->page)));
            o.insert(QStringLiteral("label_ru"), label_text(r.field->label, nullptr));
            o.insert(QStringLiteral("label_en"), label_text(r.field->label, en));
            o.insert(QStringLiteral("tooltip_ru"), label_text(r.field->tooltip, nullptr));
            o.insert(QStringLiteral("tooltip_en"), label_text(r.field->tooltip, en));
            QJsonArray t;
            for (int code : r.types)
                t.append(code);
            o.insert(QStringLiteral("types"), t);
            o.insert(QStringLiteral("width"), r.field->width);
            if (r.field->text_count) {
                QJsonArray choices;
                for (int i = 0; i < r.field->text_count; ++i) {
                    QJsonObject c;
                    c.insert(QStringLiteral("value"), i);
                    c.insert(QStringLiteral("name"), QString::fromUtf8(r.field->texts[i].en));
                    c.insert(QStringLiteral("text_ru"), QString::fromUtf8(r.field->texts[i].ru));
                    c.insert(QStringLiteral("text_en"), label_text(r.field->texts[i].ru, en));
                    choices.append(c);
                }
                o.insert(QStringLiteral("choices"), choices);
            }
            if (r.field->kind == FieldKind::Text) {
                o.insert(QStringLiteral("max_length"), r.field->width - 1);
                o.insert(QStringLiteral("min_length"), r.field->min_length);
            }
            if (r.field->input_mask)
                o.insert(QStringLiteral("input_mask"), QString::fromLatin1(r.field->input_mask));
            if (r.field->pattern)
                o.insert(QStringLiteral("pattern"), QString::fromLatin1(r.field->pattern));
            if (r.field->decimals >= 0)
                o.insert(QStringLiteral("decimals"), r.field->decimals);
            // Per device type: its instances, and the page's rule for each.
            QJsonObject by_type;
            for (auto it = r.rules.cbegin(); it != r.rules.cend(); ++it) {
                QJsonObject one;
                QJsonArray all;
                for (int i : r.instances_of.value(it.key()))
                    all.append(i);
                one.insert(QStringLiteral("instances"), all);
                QJsonArray rules;
                for (const auto &rule : it.value()) {
                    QJsonObject with = rule.first;
                    QJsonArray instances;
                    for (int i : rule.second)
                        instances.append(i);
                    with.insert(QStringLiteral("instances"), instances);
                    rules.append(with);
                }
                one.insert(QStringLiteral("rules"), rules);
                by_type.insert(QString::number(it.key()), one);
            }
            o.insert(QStringLiteral("by_type"), by_type);
            settings.append(o);
        }
        QJsonObject top;
        if (type)
            top.insert(QStringLiteral("type"), type);
        top.insert(QStringLiteral("settings"), settings);
        top.insert(QStringLiteral("parameters"), parameters_json(types));
        write_json(out, QJsonDocument(top), QJsonDocument::Indented);
        return write_out(p, text);
    }
    out << "# Pexo tracker settings" << (type ? QStringLiteral(" of device type %1").arg(type) : QString()) << "\n\n"
        << "Every setting by the name `pexo-tool psf get|set|export|import` and `pexo-tool device ... get|set` "
           "take. `[N]` is the record's sub-id, or for runs of records the place in the run, counted from 0 "
           "(the pages count from 1). A value is written as the page shows it; `hex:` followed by the field's "
           "bytes gives them as stored. A setting the device type's pages do not show takes any value of its "
           "width.\n";
    SettingsPage page = SettingsPage(255);
    for (const Row &r : rows) {
        if (r.record->page != page) {
            page = r.record->page;
            out << "\n## " << page_name(page) << "\n\n"
                << QStringLiteral("| Name | Record | N | Takes | Unit | Label | Подпись |") << (type ? "" : " Types |") << '\n'
                << "|---|---|---|---|---|---|---|" << (type ? "" : "---|") << '\n';
        }
        const QString record = r.record->last_id != r.record->first_id
                                   ? QStringLiteral("%1..%2").arg(r.record->first_id).arg(r.record->last_id)
                                   : QString::number(r.record->first_id);
        const QString instances = r.record->index == RecordIndex::Parameter ? QStringLiteral("a parameter's id")
                                                                             : instances_text(r);
        out << "| `" << r.name << "` | " << record << " | " << instances << " | "
            << cell(allowed_text(r, !type)) << " | " << field_unit(*r.field) << " | "
            << cell(label_text(r.field->label, en)) << " | " << cell(label_text(r.field->label, nullptr)) << " |";
        if (!type)
            out << ' ' << ranges(r.types) << " |";
        out << '\n';
    }
    return write_out(p, text);
}
