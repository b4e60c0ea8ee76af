/*
 * Shows one number of the settings image through a check box, a spin box or both, and writes each
 * user change straight back. Get_data goes from image to widgets with their signals blocked, while
 * the change signals lead through Set_checked or directly to Update_setting, the one place that
 * writes. With both controls present, unticking stores 0 while the spin box keeps its number under
 * a blank text.
 */
#include "check_edit_widget.h"

#include "param_dictionary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

check_edit_widget::check_edit_widget(const TCheckEditParams &p, QWidget *parent) : QWidget(parent), params(p)
{
    layout_ = new QHBoxLayout(this);
    layout_->setSpacing(4);
    layout_->setContentsMargins(5, 0, 5, 0);
    setContentsMargins(5, 0, 5, 0);
    if (params.has_check) {
        check = new QCheckBox(this);
        check->setToolTip(params.tooltip);
        layout_->addWidget(check);
    }
    if (!params.label.isEmpty()) {
        label_ = new QLabel(params.label, this);
        label_->setToolTip(params.tooltip);
        layout_->addWidget(label_);
        layout_->addStretch();
    }
    if (params.has_spin) {
        spin = new QSpinBox(this);
        spin->setMinimumWidth(50);
        spin->setRange(params.minimum, params.maximum);
        spin->setToolTip(params.tooltip);
        layout_->addWidget(spin);
        if (params.label.isEmpty())
            layout_->addStretch();
    }
    if (check)
        connect(check, &QCheckBox::stateChanged, this, &check_edit_widget::Set_checked);
    // Connected after setRange: a minimum of 10 moves the fresh box from 0 to 10, and that change
    // would overwrite the stored number before it is shown.
    if (spin)
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &check_edit_widget::Update_setting);
    Get_data();
}

qint64 check_edit_widget::stored_value() const
{
    if (params.value_type == PARAM_FLOAT) {
        const float f = params.storage.read_float();
        if (!std::isfinite(f))
            return 0;
        // Bounded before the cast, because converting a float beyond the integer's range is
        // undefined; NaN and infinities have already become 0.
        return qint64(qBound(-2147483648.0f, f, 2147483647.0f));
    }
    const int width = setting_value_width(params.value_type);
    return width ? qint64(params.storage.read_uint(width)) : 0;
}

// Showing never writes: settings are brought into the widgets' ranges when
// they arrive, so what is stored is what is shown.
void check_edit_widget::Get_data()
{
    const qint64 value = stored_value();
    if (spin) {
        const QSignalBlocker block(spin);
        // With a range of 1 to 255, a stored 300 shows as 255 and a stored 0 becomes 1 in the box;
        // the image keeps its own number.
        spin->setValue(int(qBound(qint64(spin->minimum()), value, qint64(spin->maximum()))));
    }
    if (check)
        show_checked(value != 0);
}

void check_edit_widget::show_checked(bool checked)
{
    {
        const QSignalBlocker block(check);
        check->setChecked(checked);
    }
    if (!spin)
        return;
    const QSignalBlocker block(spin);
    spin->setEnabled(checked);
    if (checked)
        spin->setValue(spin->value());  // shows the number again after an untick
    else
        spin->clear();
}

void check_edit_widget::Set_checked(int checked)
{
    if (!check)
        return;
    show_checked(checked != 0);
    // The spin box has its number back by now, so ticking stores that number; a flag without a
    // spin box stores 1.
    if (checked)
        Update_setting(spin ? spin->value() : 1);
    else
        Update_setting(0);
}

int check_edit_widget::unticked_number() const
{
    if (!check || !spin || check->isChecked())
        return -1;
    return spin->value();
}

void check_edit_widget::set_unticked_number(int number)
{
    if (!check || !spin || check->isChecked())
        return;
    // Nothing is written: the field stays 0 until the box is ticked.
    const QSignalBlocker block(spin);
    spin->setValue(number);
    spin->clear();
}

void check_edit_widget::Update_setting(int val)
{
    const int width = setting_value_width(params.value_type);
    if (!width)
        return;  // float fields are shown, never written
    last_value = val;
    params.storage.write_uint(quint32(val), width);
}
