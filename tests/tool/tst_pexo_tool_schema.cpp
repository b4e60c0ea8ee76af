// What `pexo-tool schema --format json` says each setting takes is what the
// device type's page lets be entered: the same range, whether 0 is off, the
// same choices, for every instance of every type; and the parameters it lists
// for transmission rows and scenario sensors are those the pages offer.
#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "run_tool.h"
#include "scenario_condition.h"
#include "schema_widgets.h"
#include "setting_values.h"
#include "settings_blob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Builds the name under which the schema lists a setting once for all its instances. A record r
// with field f gives "r.f" when it has no index and "r[N].f" otherwise, the N being literal, so
// many settings of one device share a single schema entry.
QString generic_name(const TNamedSetting &s)
{
    return QString::fromLatin1(s.record->name) + (s.record->index == RecordIndex::None ? QString() : QStringLiteral("[N]"))
           + QLatin1Char('.') + QString::fromLatin1(s.field->name);
}

// The rule the schema gives an instance on a type, or an empty object.
QJsonObject rule_for(const QJsonObject &setting, int type, int instance)
{
    // Types are keyed by their decimal text. A missing key turns into an empty object or array at
    // each step, so an unknown type simply runs no loop turns and ends at the empty return.
    const QJsonObject of_type = setting.value(QStringLiteral("by_type")).toObject().value(QString::number(type)).toObject();
    for (const QJsonValue rule : of_type.value(QStringLiteral("rules")).toArray())
        if (rule.toObject().value(QStringLiteral("instances")).toArray().contains(instance))
            return rule.toObject();
    return QJsonObject();
}

} // namespace

// Data-driven by device type: each row asks the tool for one type's schema, builds the page editor
// for every named setting of a device of that type, and compares the two.
class TestPexoToolSchema : public QObject
{
    Q_OBJECT

private slots:
    void limits_are_the_pages_data()
    {
        QTest::addColumn<int>("type");
        // Rows are named by type number, so a failure shows which type disagrees.
        for (quint8 t : kDeviceTypes)
            QTest::newRow(qPrintable(QString::number(t))) << int(t);
    }
    void limits_are_the_pages()
    {
        QFETCH(int, type);
        const Run r = tool({"schema", "--type", QString::number(type), "--format", "json"});
        QCOMPARE(r.status, 0);
        const QJsonObject top = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(top.value(QStringLiteral("type")).toInt(), type);
        // Indexed by generic name, since the loop below looks settings up from the device's side.
        QMap<QString, QJsonObject> by_name;
        for (const QJsonValue s : top.value(QStringLiteral("settings")).toArray())
            by_name.insert(s.toObject().value(QStringLiteral("name")).toString(), s.toObject());

        DeviceData d;
        d.apply_device_type(type);
        d.set_device_type(quint8(type));
        const TDeviceCaps caps = d.caps();
        for (const TNamedSetting &s : named_settings(image_records(d))) {
            const QString name = generic_name(s);
            QVERIFY2(by_name.contains(name), qPrintable(name));
            // The number the schema's instance lists use depends on how the record is indexed: the
            // instance for records indexed by identifier, 0 for records without an index, and the
            // sub-index for the rest.
            const int instance = s.record->index == RecordIndex::Id ? s.instance
                                 : s.record->index == RecordIndex::None ? 0 : s.sub;
            const QJsonObject setting = by_name.value(name);
            // The type's own instance list is checked apart from its rules, so an instance that is
            // listed but covered by no rule fails at the next check instead.
            QVERIFY2(setting.value(QStringLiteral("by_type")).toObject().value(QString::number(type)).toObject()
                         .value(QStringLiteral("instances")).toArray().contains(instance),
                     qPrintable(s.name));
            const QJsonObject rule = rule_for(setting, type, instance);
            QVERIFY2(!rule.isEmpty(), qPrintable(s.name));
            TSettingPlace place;
            place.record = s.record;
            place.field = s.field;
            place.id = s.id;
            place.sub = s.sub;
            place.instance = s.instance;
            // Owned here, so the editor is also freed when a failed check returns early from the
            // function.
            std::unique_ptr<QWidget> w(make_setting_widget(&d, caps, place));
            const QString what = s.name + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(rule).toJson(QJsonDocument::Compact));
            // No editor means there are no limits to compare.
            if (!w)
                continue;
            QVERIFY2(rule.value(QStringLiteral("shown")).toBool(), qPrintable(what));
            if (auto *number = qobject_cast<check_edit_widget *>(w.get())) {
                // Checked first because toInt() reads a missing key as 0, which could pass for a
                // real limit.
                QVERIFY2(rule.contains(QStringLiteral("maximum")), qPrintable(what));
                if (number->spin_box()) {
                    QCOMPARE(rule.value(QStringLiteral("minimum")).toInt(), number->spin_box()->minimum());
                    QCOMPARE(rule.value(QStringLiteral("maximum")).toInt(), number->spin_box()->maximum());
                } else {
                    // A check box with no number beside it holds only 0 or 1.
                    QCOMPARE(rule.value(QStringLiteral("minimum")).toInt(), 0);
                    QCOMPARE(rule.value(QStringLiteral("maximum")).toInt(), 1);
                }
                // Zero means off only where a check box switches a number; a check box alone is a
                // plain 0 or 1, and a number alone has no off state.
                QCOMPARE(rule.value(QStringLiteral("zero_is_off")).toBool(),
                         number->check_box() != nullptr && number->spin_box() != nullptr);
            } else if (auto *choice = qobject_cast<combo_widget *>(w.get())) {
                const QComboBox *c = choice->combo_box();
                QCOMPARE(rule.value(QStringLiteral("minimum")).toInt(), 0);
                // The value is the item's index, so four items give a range of 0 to 3.
                QCOMPARE(rule.value(QStringLiteral("maximum")).toInt(), c->count() - 1);
                const QJsonArray choices = setting.value(QStringLiteral("choices")).toArray();
                // The choices belong to the setting and not to this type's rule, so the comparison
                // stops at the shorter list; the maximum above already ties the item count to the
                // rule.
                for (int i = 0; i < choices.size() && i < c->count(); ++i)
                    QCOMPARE(choices.at(i).toObject().value(QStringLiteral("text_ru")).toString(), c->itemText(i));
            } else {
                QCOMPARE(rule.value(QStringLiteral("editor")).toString(), QStringLiteral("line"));
            }
        }

        // The parameters the transmission rows and the scenario sensors take.
        const QSet<quint16> sensors = scenario_sensor_ids(caps);
        for (const QJsonValue p : top.value(QStringLiteral("parameters")).toArray()) {
            const QJsonObject o = p.toObject();
            const int id = o.value(QStringLiteral("id")).toInt();
            QVERIFY(!o.value(QStringLiteral("name_en")).toString().isEmpty());
            // Compared as booleans, so a type wrongly listed fails just as one wrongly left out
            // does.
            QCOMPARE(o.value(QStringLiteral("transmitted")).toArray().contains(type),
                     setting_place("transmit", "every_s", id).shown(caps));
            QCOMPARE(o.value(QStringLiteral("scenario_sensor")).toArray().contains(type), sensors.contains(quint16(id)));
        }
    }
};

// Creating widgets needs a QApplication, which the guiless variant of this macro would not
// provide.
QTEST_MAIN(TestPexoToolSchema)
#include "tst_pexo_tool_schema.moc"
