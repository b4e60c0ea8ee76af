// Everything about one monitoring server: protocol, address, connection
// period, terminal identifier on the server and the server's PIN.
#pragma once

#include "setting_field.h"

#include <QWidget>

class DeviceData;
class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
class check_edit_widget;
class combo_widget;
class line_edit_widget;

class ServerSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    // The controls are children of this widget and are deleted with it.
    ServerSettingsWidget(DeviceData *data, quint8 server, QWidget *parent = nullptr);

    quint8 server() const { return server_; }
    combo_widget *protocol() const { return protocol_; }
    line_edit_widget *address() const { return address_; }
    check_edit_widget *period() const { return period_; }
    check_edit_widget *terminal_id() const { return terminal_id_; }
    line_edit_widget *pin() const { return pin_; }
    QCheckBox *use_pin() const { return use_pin_; }

public slots:
    // Reloads every control from the image without writing the PIN choice back.
    void Get_data();
    // Takes the check state from the box; any value but 0 turns the PIN on.
    void Set_use_pin(int use);

private:
    // Index from 0, used as the sub-id of the server's records.
    quint8 server_ = 0;
    SettingField use_pin_field;  // 3006: 2 = use the PIN, 1 = do not
    combo_widget *protocol_ = nullptr;
    line_edit_widget *address_ = nullptr;
    check_edit_widget *period_ = nullptr;
    check_edit_widget *terminal_id_ = nullptr;
    line_edit_widget *pin_ = nullptr;
    // Reflects a stored byte above 1 as checked; 0 and 1 both show as unchecked.
    QCheckBox *use_pin_ = nullptr;
    QHBoxLayout *pin_row = nullptr;
    QVBoxLayout *layout_ = nullptr;
};
