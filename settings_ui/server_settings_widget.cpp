/*
 * Builds the form for one monitoring server and ties its controls to fields of the settings image.
 * The protocol, address, period, identifier and PIN each get a widget that is handed its own
 * field, while the check box for using the PIN is handled here through use_pin_field. The
 * constructor creates the controls, lays them out and then calls Get_data, which reloads them all.
 * A click on the box goes the other way, through Set_use_pin, which writes the choice and enables
 * or disables the PIN editor.
 */
#include "server_settings_widget.h"

#include "check_edit_widget.h"
#include "combo_widget.h"
#include "line_edit_widget.h"
#include "param_dictionary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

// `server` counts from 0 and serves as the sub-id of every record used here; only the title adds
// 1.
ServerSettingsWidget::ServerSettingsWidget(DeviceData *data, quint8 server, QWidget *parent)
    : QWidget(parent), server_(server), use_pin_field(data, 3006, server, 0)
{
    TComboParams protocol;
    protocol.label = tr("Протокол обмена данными с сервером");
    // Record 3001 is shared by three controls: the address from byte 0, the period in bytes 32 and
    // 33, and the protocol in byte 34.
    protocol.storage = SettingField(data, 3001, server, 34);
    protocol.value_type = PARAM_U8;
    protocol.tooltip = tr("Описание");
    // Protocol names are the same in every language.
    protocol.items << tr("Выключен") << QStringLiteral("EGTS") << QStringLiteral("WIALON IPS")
                   << QStringLiteral("PEXO") << QStringLiteral("NDTP") << QStringLiteral("WIALON COMBINE");
    protocol_ = new combo_widget(protocol, this);

    TLineEditParams address;
    address.label = tr("Адрес сервера:");
    address.storage = SettingField(data, 3001, server, 0);
    address.length = 31;
    address.tooltip = tr("IP-адрес и порт через двоеточие, например 192.168.1.10:20100,\n"
                         "или имя сервера и порт через двоеточие, например gps.example.ru:20100");
    address_ = new line_edit_widget(address, this);

    TCheckEditParams period;
    period.label = tr("Выходить на связь с периодом, мин.");
    period.storage = SettingField(data, 3001, server, 32);
    period.value_type = PARAM_U16;
    period.minimum = 1;
    period.maximum = 65000;
    period.tooltip = tr("Если галочка установлена, устройство будет связываться\nс сервером с заданным периодом в "
                        "секундах, если снята,\nсоединение будет поддерживаться постоянно");
    period.has_check = true;
    period.has_spin = true;
    period_ = new check_edit_widget(period, this);

    TCheckEditParams terminal;
    terminal.label = tr("Идентификатор терминала на сервере");
    terminal.storage = SettingField(data, 3005, server, 0);
    terminal.value_type = PARAM_I32;
    terminal.minimum = 0;
    // Fits a signed 32-bit number, whose top is 2147483647. There is no check box here, so 0 is
    // entered as an ordinary number.
    terminal.maximum = 2000000000;
    terminal.tooltip = tr("Данный идентификатор используется в протоколах EGTS, NDTP и WIALON COMBINE (если не 0)");
    terminal.has_spin = true;
    terminal_id_ = new check_edit_widget(terminal, this);

    TLineEditParams pin;
    pin.label = tr("Использовать PIN для этого сервера:");
    pin.storage = SettingField(data, 3007, server, 0);
    pin.length = 4;
    pin.reg_exp = QStringLiteral("[0-9]{1,4}");
    pin_ = new line_edit_widget(pin, this);

    use_pin_ = new QCheckBox(this);
    connect(use_pin_, &QCheckBox::stateChanged, this, &ServerSettingsWidget::Set_use_pin);

    layout_ = new QVBoxLayout(this);
    auto *title = new QLabel(tr("<b>Настройки сервера %1</b>").arg(server + 1), this);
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

    // Has to come after all the controls exist, since it uses each of them without a null check.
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
        // Without the blocker, setChecked would emit stateChanged and Set_use_pin would overwrite
        // the stored byte: a 0 from the tracker, shown as unchecked after a checked state, would
        // become 1.
        const QSignalBlocker block(use_pin_);
        use_pin_->setChecked(use);
    }
    // Done here as well because the blocked signal does not reach Set_use_pin.
    pin_->editor()->setEnabled(use);
}

void ServerSettingsWidget::Set_use_pin(int use)
{
    // `use` is a Qt check state, 0 or 2 for this two-state box. Unchecked is written as 1, not 0,
    // so an explicit "no" differs from a byte that was never set.
    use_pin_field.write_uint(use ? 2 : 1, 1);
    pin_->editor()->setEnabled(use != 0);
}
