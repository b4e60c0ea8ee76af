// The condition half of one scenario (record 4001): one or two sensors, each
// with a condition and a threshold. The sensor lists carry parameter ids as
// item data; whatever the widgets show is what the record holds.
#pragma once

#include "setting_field.h"

#include <QSet>
#include <QWidget>

class DeviceData;
class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QStandardItemModel;

class scenario_widget : public QWidget
{
    Q_OBJECT

public:
    // `sensors` (optional) is a list made by sensor_model() that several
    // widgets may share; without it the widget makes its own.
    scenario_widget(DeviceData *data, int language, int index, QWidget *parent = nullptr,
                    QAbstractItemModel *sensors = nullptr);

    // Item 0 "no sensor" (no data), the operation mode, then every parameter
    // from id 13 on that the connected device type has, named in `language`.
    static QStandardItemModel *sensor_model(DeviceData *data, int language, QObject *parent);

    // Condition codes of record 4001.
    enum Condition : quint8 { Less = 0, Greater = 1, Changed = 2, Equal = 3 };

    QComboBox *sensor(int n) const { return n == 1 ? sensor1 : sensor2; }
    QComboBox *condition(int n) const { return n == 1 ? cond1 : cond2; }
    QDoubleSpinBox *value(int n) const { return n == 1 ? value1 : value2; }
    QCheckBox *and_box() const { return and_case; }

public slots:
    void Get_data();
    void Update_setting();
    void update_events1();
    void update_events2();
    void update_and_case();
    void update_values1();
    void update_values2();

private:
    // The condition list and value range for the selected sensor.
    void set_conditions(QComboBox *sensor, QComboBox *cond, QDoubleSpinBox *value);
    void follow_condition(QComboBox *cond, QDoubleSpinBox *value);

    DeviceData *data;
    int index;
    SettingField record;
    QComboBox *sensor1 = nullptr;
    QComboBox *cond1 = nullptr;
    QDoubleSpinBox *value1 = nullptr;
    QCheckBox *and_case = nullptr;
    QComboBox *sensor2 = nullptr;
    QComboBox *cond2 = nullptr;
    QDoubleSpinBox *value2 = nullptr;
    bool loading = false;  // Get_data in progress: one write at its end
};
