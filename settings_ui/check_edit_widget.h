// An optional check box, an optional label and an optional spin box bound to one
// number of the settings image. Check and spin: 0 means off, any other value is
// the number. Check alone: a 0/1 flag. Spin alone: a number kept in its range.
#pragma once

#include "setting_field.h"

#include <QString>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QSpinBox;

struct TCheckEditParams {
    QString label;
    SettingField storage;
    quint8 value_type = 1;  // EParamType: 1 u8, 2 u16, 3 u32, 4 float (shown only), 7 flag
    int minimum = 0;
    int maximum = 0;
    QString tooltip;
    bool has_check = false;
    bool has_spin = false;
};

class check_edit_widget : public QWidget
{
    Q_OBJECT

public:
    explicit check_edit_widget(const TCheckEditParams &params, QWidget *parent = nullptr);

    QCheckBox *check_box() const { return check; }
    QSpinBox *spin_box() const { return spin; }
    QLabel *label() const { return label_; }
    // What the widget edits and how it is named, for finding and marking it.
    const SettingField &field() const { return params.storage; }
    int field_width() const { return params.value_type == 4 ? 4 : setting_value_width(params.value_type); }
    const QString &label_text() const { return params.label; }
    const QString &tooltip_text() const { return params.tooltip; }
    // The number an unticked box with a spin box gives back when ticked again
    // (the field holds 0 meanwhile); -1 for a ticked box or another kind.
    // A page whose rows come and go keeps it for the row's next widget.
    int unticked_number() const;
    void set_unticked_number(int number);

public slots:
    void Get_data();
    void Set_checked(int checked);
    void Update_setting(int val);

private:
    qint64 stored_value() const;
    void show_checked(bool checked);

    TCheckEditParams params;
    QCheckBox *check = nullptr;
    QLabel *label_ = nullptr;
    QSpinBox *spin = nullptr;
    QHBoxLayout *layout_ = nullptr;
    QVariant last_value;
};
