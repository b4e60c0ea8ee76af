// Setting-bound widgets made from the settings schema: a field's label,
// tooltip, range, choices and editor all come from its one description, so a
// page only says where each field goes.
#pragma once

#include "check_edit_widget.h"
#include "combo_widget.h"
#include "line_edit_widget.h"
#include "settings_schema.h"

class DeviceData;
class QWidget;

// The construction records of a field's widget, as the schema describes it for
// the device type. `labelled` false: a cell of a grid, named by its row and column.
TCheckEditParams number_params(DeviceData *data, const TDeviceCaps &caps, const TSettingPlace &place,
                               bool labelled = true);
TComboParams choice_params(DeviceData *data, const TDeviceCaps &caps, const TSettingPlace &place,
                           bool labelled = true);
TLineEditParams line_params(DeviceData *data, const TSettingPlace &place, bool labelled = true);

// The widget itself: a check_edit_widget, combo_widget or line_edit_widget, or
// null for a field the type does not show or that has an editor of its own.
QWidget *make_setting_widget(DeviceData *data, const TDeviceCaps &caps, const TSettingPlace &place,
                             QWidget *parent = nullptr, bool labelled = true);
