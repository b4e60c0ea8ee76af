// The settings schema against the pages that show it: every widget of every
// page of every device type edits a field the schema describes, with the
// schema's editor, range, choices and label, and every field the schema shows
// for the type has its widget; the pages never write what they show, and what
// the normalisation makes of any settings is exactly what they can show.
#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "line_edit_widget.h"
#include "nrf_beacons_settings_widget.h"
#include "settings_document.h"
#include "settings_normalise.h"
#include "settings_pages.h"
#include "settings_schema.h"
#include "translation_settings_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeView>
#include <QtTest>

#include "settings_fixtures.h"

#include <memory>
#include <set>
#include <tuple>

namespace {

// Here the window only supplies the refresh signal and something for the buttons to call. No test
// in this file counts clicks, so the slots do nothing.
class Window : public QObject
{
    Q_OBJECT
signals:
    void update_set_views();
public slots:
    void add_key() {}
    void add_temp_sensor() {}
    void update_can_fw() {}
};

// Every settings page of a device type, with every lazy row built.
struct AllPages {
    // Sets the type and fills in the context but builds no page, so a test can put settings into
    // the image first. The data belongs to the caller and has to outlive this object, because the
    // context keeps the pointer.
    AllPages(DeviceData *data, quint8 type)
    {
        data->apply_device_type(type);
        ctx.data = data;
        ctx.caps = data->caps();
        ctx.on_refresh = refresh_on(&window, &Window::update_set_views);
        ctx.add_key = [this] { window.add_key(); };
        ctx.add_temp_sensor = [this] { window.add_temp_sensor(); };
        ctx.update_can_fw = [this] { window.update_can_fw(); };
        ctx.model_owner = &owner;
    }
    void build()
    {
        settings_pages::build_network_page(&network, ctx);
        settings_pages::build_track_page(&track, ctx);
        settings_pages::build_power_page(&power, ctx);
        settings_pages::build_security_page(&security, ctx);
        settings_pages::build_geozones_page(&zones, ctx);
        settings_pages::build_sensors_page(&sensors, ctx);
        settings_pages::build_scenarios_page(&scenarios, ctx);
        // Scenario rows are built on demand, and a row not yet built would have no widgets to
        // check. The page object is found by name under the model owner, so this can only come
        // after build_scenarios_page.
        if (QObject *page = owner.findChild<QObject *>(QStringLiteral("scenarios_page")))
            QMetaObject::invokeMethod(page, "build_all");
        transmission = TranslationSettingsWidget::install(&transmission_area, ctx.data, 0, refresh_on(&window, &Window::update_set_views));
        // The transmission rows are asked for explicitly as well, so that their editors exist
        // before the checks look for them.
        transmission->build_rows();
        // The CAN and radio tag pages exist only for types that have the hardware; otherwise the
        // pointers stay null and roots() leaves them out. The null argument means the info label
        // isn't wanted.
        if (ctx.caps.has_can)
            can.reset(settings_pages::build_can_page(ctx, nullptr));
        if (ctx.caps.has_radio_tags)
            tags.reset(new NRFBeaconsSettingsWidget(ctx));
    }
    // Call this only after build(): the transmission widget is listed without a check and is null
    // until then.
    QList<QWidget *> roots()
    {
        QList<QWidget *> all{&network, &track, &power, &security, &zones, &sensors, &scenarios, transmission};
        if (can)
            all << can.get();
        if (tags)
            all << tags.get();
        return all;
    }

    // Destruction runs from the last member to the first, so the pages and views are gone before
    // the model owner and the window whose signal they follow.
    Window window;
    QObject owner;
    SettingsPageContext ctx;
    QTreeView network, track, power, security, zones, sensors, scenarios;
    QScrollArea transmission_area;
    TranslationSettingsWidget *transmission = nullptr;
    std::unique_ptr<QWidget> can, tags;
};

// The schema entry behind one widget. The record is null when the id has no layout, the field is
// null when no field starts at the widget's offset, and the instance counts from 0.
struct Placed {
    const TRecordLayout *record = nullptr;
    const TRecordField *field = nullptr;
    int instance = 0;
};

Placed place(const SettingField &f)
{
    Placed p;
    p.record = record_layout(f.id());
    if (!p.record)
        return p;
    p.instance = record_instance(*p.record, f.id(), f.sub());
    // The offset has to be exactly where a field starts. A widget that edits bytes in the middle
    // of a field gets no field and so fails the check.
    for (int i = 0; i < p.record->field_count; ++i)
        if (p.record->fields[i].offset == f.offset())
            p.field = &p.record->fields[i];
    return p;
}

QString label_of(const Placed &p)
{
    const QString text = QString::fromUtf8(p.field->label);
    // Labels show instances from 1, so instance 2 turns "%1" into "3". arg() is skipped for a
    // label without the marker because Qt warns about a missing one. The field must not be null.
    return text.contains(QLatin1String("%1")) ? text.arg(p.instance + 1) : text;
}

using FieldKey = std::tuple<quint16, quint16, int>;  // id, sub, offset

QString key_text(const FieldKey &k)
{
    // For example, id 3301, sub 0 and offset 4 read as "3301/0 @4" in a failure message.
    return QStringLiteral("%1/%2 @%3").arg(std::get<0>(k)).arg(std::get<1>(k)).arg(std::get<2>(k));
}

} // namespace

class TestSettingsSchemaPages : public QObject
{
    Q_OBJECT

private slots:
    void every_widget_is_a_schema_field_data();
    void every_widget_is_a_schema_field();
    void normalised_settings_are_what_the_pages_show_data();
    void normalised_settings_are_what_the_pages_show();
};

void TestSettingsSchemaPages::every_widget_is_a_schema_field_data()
{
    QTest::addColumn<int>("type");
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

void TestSettingsSchemaPages::every_widget_is_a_schema_field()
{
    QFETCH(int, type);
    DeviceData data;
    AllPages pages(&data, quint8(type));
    pages.build();
    const TDeviceCaps caps = data.caps();

    // Filled while the widgets are checked, then used at the end to find fields that no widget
    // edits.
    std::set<FieldKey> on_pages;
    // Checks what all editors have in common and notes the field as present on a page. It returns
    // the schema entry even after a failure, and its field may then be null.
    auto check_place = [&](const SettingField &f, const QString &label, FieldEditor expected) -> const Placed {
        const Placed p = place(f);
        const QString where = key_text({f.id(), f.sub(), f.offset()});
        // QVERIFY and QCOMPARE leave a function with a plain return, which a lambda returning
        // Placed does not allow. The inner lambda returns nothing, so a failed check ends it alone
        // and the callers have to ask whether the test has failed.
        [&] {
            QVERIFY2(p.field, qPrintable(where + " is no field of the schema"));
            QVERIFY2(p.field->shown_for(caps, p.instance), qPrintable(where + " is shown but the schema hides it"));
            QCOMPARE(int(p.field->editor_for(caps, p.instance)), int(expected));
            // Rows of a grid are named by their row and column, not their own label.
            if (!label.isEmpty())
                QCOMPARE(label, label_of(p));
        }();
        on_pages.insert({f.id(), f.sub(), f.offset()});
        return p;
    };

    for (QWidget *root : pages.roots()) {
        for (check_edit_widget *w : root->findChildren<check_edit_widget *>()) {
            // The kind of editor follows from its parts: no check box means spin only, both parts
            // mean check and spin, and a check box alone means check only.
            const FieldEditor editor = !w->check_box() ? FieldEditor::SpinOnly
                                       : w->spin_box()  ? FieldEditor::CheckSpin
                                                        : FieldEditor::CheckOnly;
            const Placed p = check_place(w->field(), w->label_text(), editor);
            // This has to come before the field is used, since it is null for a widget the schema
            // does not know.
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(w->field_width(), int(p.field->width));
            if (w->spin_box()) {
                QCOMPARE(w->spin_box()->minimum(), p.field->minimum);
                // The upper limit is worked out from the capabilities, so the same field can end
                // at a different number on another type.
                QCOMPARE(w->spin_box()->maximum(), p.field->top(caps));
            }
        }
        for (combo_widget *w : root->findChildren<combo_widget *>()) {
            const Placed p = check_place(w->field(), w->label_text(), FieldEditor::Choice);
            if (QTest::currentTestFailed())
                return;
            // The number of choices also depends on the type's capabilities, so it is compared for
            // the type being tested.
            QCOMPARE(w->combo_box()->count(), p.field->choice_count(caps));
        }
        for (line_edit_widget *w : root->findChildren<line_edit_widget *>()) {
            const Placed p = check_place(w->field(), w->label_text(), FieldEditor::Line);
            if (QTest::currentTestFailed())
                return;
            // A decimal fraction's length counts characters, not bytes.
            if (p.field->kind != FieldKind::Float)
                QVERIFY(w->field_width() <= p.field->width);
        }
    }

    // And the other way: every field the schema shows for the type is on a page
    // (but the PIN box and the scenario conditions, which have editors of their own).
    for (const auto &r : image_records(data).keys()) {
        // The keys are pairs of id and sub. Every record in the image must have a layout, or the
        // schema is missing a whole record.
        const TRecordLayout *record = record_layout(r.first);
        QVERIFY(record);
        const int instance = record_instance(*record, r.first, r.second);
        for (int i = 0; i < record->field_count; ++i) {
            const TRecordField &f = record->fields[i];
            // Fields hidden for this type or this instance need no widget; the first half has
            // already shown that none of them has one.
            if (!f.shown_for(caps, instance) || f.editor == FieldEditor::UsePin || f.editor == FieldEditor::Scenario)
                continue;
            // Built from the same three parts as the keys check_place() stored, so the lookup
            // matches exactly.
            const FieldKey k{r.first, r.second, f.offset};
            QVERIFY2(on_pages.count(k), qPrintable(key_text(k) + " " + setting_name(*record, f, r.first, r.second)
                                                   + " has no widget"));
        }
    }
}

void TestSettingsSchemaPages::normalised_settings_are_what_the_pages_show_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("seed");
    // Three fixed seeds per type: the settings are random in content but the same on each run, so
    // a failing row can be repeated.
    for (quint8 t : kDeviceTypes)
        for (quint32 seed : {7u, 8u, 9u})
            QTest::newRow(qPrintable(QStringLiteral("%1 seed %2").arg(t).arg(seed))) << int(t) << seed;
}

// Settings of chance: the pages write none of them by showing them, and once
// normalised every number, box and choice shows exactly what is stored.
void TestSettingsSchemaPages::normalised_settings_are_what_the_pages_show()
{
    QFETCH(int, type);
    QFETCH(quint32, seed);
    DeviceData data;
    AllPages pages(&data, quint8(type));
    QRandomGenerator random(seed);
    // The type is already applied by the constructor above, and the pages are not built yet, so
    // the first thing they ever show is random settings.
    fill_randomly(data, random);
    // The state to compare with. Both the building and the refresh that follow must leave it
    // exactly as it is.
    const SettingRecords arrived = image_records(data);
    pages.build();
    emit pages.window.update_set_views();
    QVERIFY(image_records(data) == arrived);

    // Works on the records taken earlier and returns new ones, so the image changes only when the
    // loop below stores them.
    const TNormalised normalised = normalise_settings(arrived, data.caps());
    for (auto it = normalised.records.cbegin(); it != normalised.records.cend(); ++it)
        QVERIFY(data.set_setting(it.key().first, it.key().second, *it));
    // The widgets still show the random values until this refresh makes them read the normalised
    // ones.
    emit pages.window.update_set_views();
    QVERIFY(image_records(data) == normalised.records);
    for (QWidget *root : pages.roots()) {
        for (check_edit_widget *w : root->findChildren<check_edit_widget *>()) {
            // Read from the image with the widget's own position and width, then compared with
            // what the widget displays.
            const qint64 stored = w->field().read_uint(w->field_width());
            const QString where = key_text({w->field().id(), w->field().sub(), w->field().offset()});
            if (w->check_box()) {
                QVERIFY2(w->check_box()->isChecked() == (stored != 0), qPrintable(where));
                // A box without a number can only show off or on. A stored 2 would look the same
                // as 1, so normalised settings must hold 0 or 1 here.
                if (!w->spin_box())
                    QVERIFY2(stored <= 1, qPrintable(where));
            }
            // When a check box is off the stored value is 0, which the number beside it may be
            // unable to show, so that number is not compared. A spin box without a check box
            // always is.
            if (w->spin_box() && (!w->check_box() || stored != 0))
                QVERIFY2(w->spin_box()->value() == stored, qPrintable(where));
        }
        for (combo_widget *w : root->findChildren<combo_widget *>()) {
            const qint64 stored = w->field().read_uint(w->field_width());
            // With three choices a stored 2 selects index 2, while a stored 3 has no entry and
            // must leave the box with nothing selected.
            QCOMPARE(w->combo_box()->currentIndex(), stored < w->combo_box()->count() ? int(stored) : -1);
        }
    }

    // Each adjustment is one field's bytes before and after, and nothing else changed.
    SettingRecords rebuilt = arrived;
    for (const TSettingAdjustment &a : normalised.adjustments) {
        QCOMPARE(arrived.value({a.id, a.sub}).mid(a.offset, a.width), a.before);
        // An adjustment that changes nothing must not be reported.
        QVERIFY(a.before != a.after);
        // Replaying the adjustments on the records that arrived must give the normalised ones, so
        // a change that was made but not reported would show in the comparison after the loop.
        rebuilt[{a.id, a.sub}].replace(a.offset, a.width, a.after);
    }
    QVERIFY(rebuilt == normalised.records);
    // Settings once normalised stay as they are.
    QVERIFY(normalise_settings(normalised.records, data.caps()).adjustments.isEmpty());
}

QTEST_MAIN(TestSettingsSchemaPages)
#include "tst_settings_schema_pages.moc"
