// The settings pages: track, power saving, geozones, security, inputs and
// sensors, and the CAN tab. Each builder fills a view (or makes a page) from
// setting-bound widgets; the settings image is the single source of truth, so a
// page is only a view and may be rebuilt at any time.
#pragma once

#include "device_caps.h"

#include <QString>

class DeviceData;
class QLabel;
class QObject;
class QTreeView;
class QWidget;

struct SettingsPageContext {
    DeviceData *data = nullptr;
    TDeviceCaps caps;
    // Emits update_set_views(); has the slots add_key(), add_temp_sensor() and
    // update_can_fw() that the pages' buttons reach.
    QObject *window = nullptr;
    // Owns the models of this assembly; discarded with it.
    QObject *model_owner = nullptr;
    // 0 Russian, 1 English: dictionary names (sensors, transmitted parameters)
    // are shown in it.
    quint8 language = 0;
};

namespace settings_pages {

// Texts of the pages are translated in the window's context.
QString tr_main(const char *text);

void build_track_page(QTreeView *view, const SettingsPageContext &ctx);
void build_power_page(QTreeView *view, const SettingsPageContext &ctx);
void build_geozones_page(QTreeView *view, const SettingsPageContext &ctx);
void build_security_page(QTreeView *view, const SettingsPageContext &ctx);
void build_sensors_page(QTreeView *view, const SettingsPageContext &ctx);
void build_scenarios_page(QTreeView *view, const SettingsPageContext &ctx);  // scenarios_page.cpp
void build_network_page(QTreeView *view, const SettingsPageContext &ctx);
// The "CAN" tab; *info receives the CAN co-processor information label.
QWidget *build_can_page(const SettingsPageContext &ctx, QLabel **info);

} // namespace settings_pages
