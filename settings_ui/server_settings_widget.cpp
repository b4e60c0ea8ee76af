/*
 * Edits the settings of one server: five widgets made from the schema, plus a check box that tells
 * whether the PIN is used. The schema widgets get their storage from their parameters, while the
 * check box is read and written here through use_pin_field. Get_data loads everything from the
 * settings image, and Set_use_pin stores a change of the box; both keep the PIN editor enabled
 * only while the box is checked.
 */
#include "server_settings_widget.h"

#include "device_data.h"
#include "schema_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

ServerSettingsWidget::ServerSettingsWidget(DeviceData *data, quint8 server, QWidget *parent)
    : QWidget(parent), server_(server), use_pin_field(data, 3006, server, 0)
{
    const TDeviceCaps caps = data->caps();
    auto place = [server](const char *field) { return setting_place("server", field, server); };
    protocol_ = new combo_widget(choice_params(data, caps, place("protocol")), this);
    address_ = new line_edit_widget(line_params(data, place("address")), this);
    period_ = new check_edit_widget(number_params(data, caps, place("period_s")), this);
    terminal_id_ = new check_edit_widget(number_params(data, caps, place("terminal_id")), this);
    pin_ = new line_edit_widget(line_params(data, place("pin")), this);

    use_pin_ = new QCheckBox(this);
    // Connected before the first Get_data, which therefore has to block this signal while it sets
    // the box.
    connect(use_pin_, &QCheckBox::stateChanged, this, &ServerSettingsWidget::Set_use_pin);

    layout_ = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("<b>%1</b>").arg(place_section(place("address")).toHtmlEscaped()), this);
    title->setTextFormat(Qt::RichText);
    layout_->addWidget(title);
    layout_->addWidget(protocol_);
    layout_->addWidget(address_);
    layout_->addWidget(period_);
    layout_->addWidget(terminal_id_);
    pin_row = new QHBoxLayout;
    // In line with the check boxes of the rows above.
    pin_row->setContentsMargins(10, 0, 0, 0);
    pin_row->setSpacing(0);
    pin_row->addWidget(use_pin_);
    pin_row->addWidget(pin_, 1);
    layout_->addLayout(pin_row);

    Get_data();
}

void ServerSettingsWidget::Get_data()
{
    protocol_->Get_data();
    address_->Get_data();
    period_->Get_data();
    terminal_id_->Get_data();
    pin_->Get_data();
    // Showing the stored choice is not choosing: the byte keeps whatever the
    // tracker sent (0 included) until the box is used.
    const bool use = use_pin_field.read_uint(1) > 1;
    {
        // Without the blocker setChecked would run Set_use_pin and write 1 over a stored 0, or 2
        // over a stored 3.
        const QSignalBlocker block(use_pin_);
        use_pin_->setChecked(use);
    }
    // The blocked signal did not reach Set_use_pin, so the editor is switched here.
    pin_->editor()->setEnabled(use);
}

void ServerSettingsWidget::Set_use_pin(int use)
{
    // Checked stores 2 and unchecked 1, matching the "above 1" test in Get_data.
    use_pin_field.write_uint(use ? 2 : 1, 1);
    pin_->editor()->setEnabled(use != 0);
}
