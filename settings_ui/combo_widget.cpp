#include "combo_widget.h"

#include "param_dictionary.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

combo_widget::combo_widget(const TComboParams &p, QWidget *parent) : QWidget(parent), params(p)
{
    label_ = new QLabel(params.label, this);
    label_->setToolTip(params.tooltip);
    combo = new QComboBox(this);
    combo->setMinimumWidth(100);
    combo->setToolTip(params.tooltip);
    // Filled before the change signal is connected: the first item becoming
    // current must not overwrite the stored value before it is shown.
    combo->addItems(params.items);

    layout_ = new QHBoxLayout(this);
    layout_->setSpacing(4);
    layout_->setContentsMargins(5, 0, 5, 0);
    layout_->addWidget(label_);
    layout_->addStretch();
    layout_->addWidget(combo);
    setContentsMargins(5, 0, 5, 0);

    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &combo_widget::Update_setting);
    Get_data();
}

int combo_widget::width() const
{
    switch (params.value_type) {
    case PARAM_U16:
        return 2;
    case PARAM_I32:
        return 4;
    default:
        return 1;
    }
}

void combo_widget::Get_data()
{
    // Showing is not choosing: nothing is written. A value without an item
    // leaves nothing current, and the stored value stays.
    const quint32 value = params.storage.read_uint(width());
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(value < quint32(combo->count()) ? int(value) : -1);
}

void combo_widget::Update_setting()
{
    const int index = combo->currentIndex();
    if (index < 0)
        return;
    params.storage.write_uint(quint32(index), width());
}
