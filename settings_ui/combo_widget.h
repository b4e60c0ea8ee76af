// A label and a combo box bound to one number of the settings image: the item
// at position i stands for the stored value i.
#pragma once

#include "setting_field.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;

struct TComboParams {
    QString label;
    SettingField storage;
    quint8 value_type = 1;  // EParamType: 1 u8, 2 u16, 3 u32, 7 flag
    QString tooltip;
    QStringList items;
};

class combo_widget : public QWidget
{
    Q_OBJECT

public:
    explicit combo_widget(const TComboParams &params, QWidget *parent = nullptr);

    QComboBox *combo_box() const { return combo; }
    QLabel *label() const { return label_; }
    // What the widget edits and how it is named, for finding and marking it.
    const SettingField &field() const { return params.storage; }
    int field_width() const { return width(); }
    const QString &label_text() const { return params.label; }
    const QString &tooltip_text() const { return params.tooltip; }

public slots:
    void Get_data();
    void Update_setting();

private:
    int width() const;

    TComboParams params;
    QComboBox *combo = nullptr;
    QLabel *label_ = nullptr;
    QHBoxLayout *layout_ = nullptr;
};
