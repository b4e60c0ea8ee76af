/*
 * Edits the condition part of one scenario record: a sensor, a comparison and a value, optionally
 * joined by a second such set. A sensor change refills the conditions and the value range, a
 * condition change enables or blanks the value, and each path ends in Update_setting, which writes
 * the whole block from the widgets. Get_data goes the other way and restores the sensor first,
 * since the conditions and the range depend on it. The loading flag and signal blockers keep it
 * from writing back.
 */
#include "scenario_widget.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "scenario_condition.h"
#include "settings_schema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QAbstractItemView>
#include <QLabel>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

constexpr quint16 kScenario = 4001;
constexpr int kConditionBytes = kScenarioConditionBytes;
constexpr quint16 kOperationMode = 11;
constexpr int kFirstSensorEntry = 12;  // the thirteenth dictionary entry, id 13
const char *const kWidestProperty = "pexo_widest_sensor";

// The texts of a scenario's fields and conditions, as the schema has them.
QString field_label(const char *field)
{
    return place_label(setting_place("scenario", field));
}

QString condition_text(uint code)
{
    // Condition codes index the schema's texts directly; a code beyond them shows as its number.
    const TRecordField *f = setting_place("scenario", "condition1").field;
    return f && code < f->text_count ? schema_text(f->texts[code].ru) : QString::number(code);
}

// The dictionary entry a sensor item stands for; none for "no sensor", for an
// id the dictionary lacks and for the device type.
const TParamInfo *selected_param(const QComboBox *sensor)
{
    const quint16 id = quint16(sensor->currentData().toUInt());
    const TParamInfo *p = id ? find_param(id) : nullptr;
    return p && p->id != kParamDeviceType ? p : nullptr;
}

int item_with_data(const QComboBox *combo, quint32 data)
{
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant d = combo->itemData(i);
        // The separator item has no data; without the isValid test it would read as 0 and match a
        // search for 0.
        if (d.isValid() && d.toUInt() == data)
            return i;
    }
    return -1;
}

} // namespace

// Item 0 carries no id, so it reads back as 0, which means no sensor. The operation mode is
// offered without asking parameter_applicable; the later entries need a device that accepts them,
// so a null data leaves at most the first two items.
QStandardItemModel *scenario_widget::sensor_model(DeviceData *data, int language, QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    auto add = [&](const TParamInfo &p) {
        auto *item = new QStandardItem(QString::fromUtf8(language == 0 ? p.name_ru : p.name_en));
        item->setData(uint(p.id), Qt::UserRole);
        model->appendRow(item);
    };
    model->appendRow(new QStandardItem(QStringLiteral("---------------------------")));
    if (const TParamInfo *mode = find_param(kOperationMode))
        add(*mode);
    const TParamInfo *table = param_table();
    for (int i = kFirstSensorEntry; i < kParamCount; ++i)
        if (data && data->parameter_applicable(table[i].id))
            add(table[i]);
    return model;
}

// A negative index edits record 0. Without a shared sensor list the widget builds its own and owns
// it; a list passed in is only used.
scenario_widget::scenario_widget(DeviceData *d, int language, int idx, QWidget *parent, QAbstractItemModel *sensors)
    : QWidget(parent), data(d), index(idx), record(d, kScenario, quint16(qMax(0, idx)), 0)
{
    if (!sensors)
        sensors = sensor_model(data, language, this);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(2, 0, 2, 0);
    auto row = [&](std::initializer_list<QWidget *> widgets) {
        auto *h = new QHBoxLayout;
        h->setSpacing(4);
        h->setContentsMargins(2, 2, 2, 2);
        for (QWidget *w : widgets)
            h->addWidget(w);
        h->addStretch();
        rows->addLayout(h);
    };
    // Every sensor combo is as wide as the longest name, up to some 32
    // characters (the list that opens shows the rest), so that the actions
    // beside it stay on the screen; measured once per shared list rather than
    // by each combo over every item.
    auto sensor_combo = [&]() {
        auto *combo = new QComboBox(this);
        combo->setMinimumContentsLength(12);
        combo->setModel(sensors);
        QVariant widest = sensors->property(kWidestProperty);
        if (!widest.isValid()) {
            // Measured while the combo still has its default policy, under which sizeHint looks at
            // every item; the policy set below ignores their lengths.
            widest = combo->sizeHint().width();
            sensors->setProperty(kWidestProperty, widest);
        }
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // With characters averaging 7 pixels the cap is 224: a widest name of 300 gives a combo of
        // 224 and an opened list of 300.
        combo->setMinimumWidth(qMin(widest.toInt(), combo->fontMetrics().averageCharWidth() * 32));
        combo->view()->setMinimumWidth(widest.toInt());
        return combo;
    };
    auto condition_combo = [&]() {
        auto *combo = new QComboBox(this);
        combo->setMinimumContentsLength(12);
        // Its items change with the sensor: the width follows them, or a
        // longer condition than the first shown would be cut.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return combo;
    };
    auto value_box = [&]() {
        auto *box = new QDoubleSpinBox(this);
        box->setRange(-kScenarioValueLimit, kScenarioValueLimit);
        return box;
    };
    auto label = [&](const char *field) { return new QLabel(field_label(field), this); };

    sensor1 = sensor_combo();
    cond1 = condition_combo();
    value1 = value_box();
    and_case = new QCheckBox(this);
    sensor2 = sensor_combo();
    cond2 = condition_combo();
    value2 = value_box();
    row({label("sensor1"), sensor1});
    row({label("condition1"), cond1, value1});
    row({label("and_second"), and_case});
    row({label("sensor2"), sensor2});
    row({label("condition2"), cond2, value2});
    rows->addStretch();

    connect(sensor1, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &scenario_widget::update_events1);
    connect(sensor2, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &scenario_widget::update_events2);
    connect(and_case, &QCheckBox::stateChanged, this, &scenario_widget::update_and_case);
    connect(cond1, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &scenario_widget::update_values1);
    connect(cond2, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &scenario_widget::update_values2);
    connect(value1, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &scenario_widget::Update_setting);
    connect(value2, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &scenario_widget::Update_setting);
    Get_data();
}

// Rebuilds the condition list and the value range for the chosen sensor. Signals are blocked so
// that the refill does not run update_values1 or update_values2 halfway and store an unfinished
// state; callers that want the result stored do so afterwards.
void scenario_widget::set_conditions(QComboBox *sensor, QComboBox *cond, QDoubleSpinBox *value)
{
    const QSignalBlocker block_cond(cond);
    const QSignalBlocker block_value(value);
    cond->clear();
    const TParamInfo *p = selected_param(sensor);
    double minimum, maximum;
    scenario_value_range(p, &minimum, &maximum);
    value->setRange(minimum, maximum);
    if (!p) {
        value->setEnabled(false);
        return;
    }
    if (scenario_only_changes(p)) {
        cond->addItem(condition_text(Changed), uint(Changed));
        cond->setCurrentIndex(0);
        // clear empties only the text; value() still gives the number, and Update_setting stores
        // it.
        value->clear();
        value->setEnabled(false);
        return;
    }
    for (uint code = Less; code <= Equal; ++code)
        cond->addItem(condition_text(code), code);
    cond->setCurrentIndex(0);
    value->setEnabled(true);
    value->setValue(value->value());  // shows the number again after a clear
}


void scenario_widget::follow_condition(QComboBox *cond, QDoubleSpinBox *value)
{
    if (cond->count() == 0)
        return;  // no sensor: the box stays disabled
    const QSignalBlocker block(value);
    if (cond->currentData().toUInt() == Changed) {
        value->clear();
        value->setEnabled(false);
    } else {
        value->setEnabled(true);
        value->setValue(value->value());
    }
}

void scenario_widget::update_events1()
{
    set_conditions(sensor1, cond1, value1);
    Update_setting();
}

void scenario_widget::update_events2()
{
    set_conditions(sensor2, cond2, value2);
    // set_conditions enables the value for a real sensor, which must not happen while the second
    // condition is off.
    if (!and_case->isChecked()) {
        cond2->setEnabled(false);
        value2->setEnabled(false);
    }
    Update_setting();
}

void scenario_widget::update_values1()
{
    follow_condition(cond1, value1);
    Update_setting();
}

void scenario_widget::update_values2()
{
    follow_condition(cond2, value2);
    Update_setting();
}

void scenario_widget::update_and_case()
{
    const bool on = and_case->isChecked();
    {
        const QSignalBlocker block_sensor(sensor2);
        const QSignalBlocker block_value(value2);
        // Ticking and unticking both start the second half from no sensor. With sensor2 blocked,
        // update_events2 does not run, so set_conditions is called here and the record is stored
        // once, at the end.
        sensor2->setCurrentIndex(0);
        set_conditions(sensor2, cond2, value2);
        if (!on) {
            value2->setValue(0);
            value2->clear();
        }
    }
    sensor2->setEnabled(on);
    // After ticking, the condition list is still empty and the value stays disabled until a sensor
    // is picked.
    cond2->setEnabled(on);
    if (!on)
        value2->setEnabled(false);
    Update_setting();
}

void scenario_widget::Update_setting()
{
    if (loading)
        return;
    QByteArray b(kConditionBytes, '\0');
    // Each half takes 7 bytes: the id 2, the float 4, the condition code 1. The first starts at 0,
    // the flag sits at 7 and the second starts at 8, so its value is at 10 and its code at 14.
    // Get_data reads the same offsets; change both together.
    scenario_put_uint(b, 0, sensor1->currentData().toUInt(), 2);
    scenario_put_float(b, 2, value1->value());
    scenario_put_uint(b, 6, cond1->currentData().toUInt(), 1);
    scenario_put_uint(b, 7, and_case->isChecked() ? 1 : 0, 1);
    scenario_put_uint(b, 8, sensor2->currentData().toUInt(), 2);
    scenario_put_float(b, 10, value2->value());
    scenario_put_uint(b, 14, cond2->currentData().toUInt(), 1);
    record.write(b);
}

void scenario_widget::Get_data()
{
    const QByteArray b = record.read(kConditionBytes);
    const quint32 id1 = scenario_uint(b, 0, 2), id2 = scenario_uint(b, 8, 2);
    const double v1 = scenario_float(b, 2), v2 = scenario_float(b, 10);
    const quint32 c1 = quint8(b.at(6)), c2 = quint8(b.at(14));
    const bool both = b.at(7) != 0;

    // Covers the condition combos too, which the blockers below leave out: Update_setting returns
    // at once while this is set.
    loading = true;
    {
        const QSignalBlocker blocks[] = {QSignalBlocker(sensor1), QSignalBlocker(sensor2), QSignalBlocker(and_case),
                                         QSignalBlocker(value1), QSignalBlocker(value2)};
        // Unblocked, this would run update_and_case, which resets the second sensor.
        and_case->setChecked(both);
        struct Half {
            QComboBox *sensor, *cond;
            QDoubleSpinBox *value;
            quint32 id, code;
            double v;
        } halves[] = {{sensor1, cond1, value1, id1, c1, v1}, {sensor2, cond2, value2, id2, c2, v2}};
        for (const Half &h : halves) {
            // An id the list does not offer is shown as no sensor (arrival made it
            // none; a record written since may still hold one).
            const int item = h.id ? item_with_data(h.sensor, h.id) : -1;
            // Item 0 is the separator, so a found position is above 0: a stored id of 11 selects
            // the operation mode at item 1.
            h.sensor->setCurrentIndex(item > 0 ? item : 0);
            set_conditions(h.sensor, h.cond, h.value);
            // Comes after set_conditions, because the previous sensor's range could cut the
            // number.
            h.value->setValue(h.v);
            if (h.cond->count() > 0) {
                const QSignalBlocker block(h.cond);
                // A code the refilled list lacks shows as the first condition; the record keeps it
                // until the next edit.
                const int at = item_with_data(h.cond, h.code);
                h.cond->setCurrentIndex(at >= 0 ? at : 0);
            }
            follow_condition(h.cond, h.value);
        }
        sensor2->setEnabled(both);
        cond2->setEnabled(both);
        if (!both)
            value2->setEnabled(false);
    }
    loading = false;
}
