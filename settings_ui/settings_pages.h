// The settings pages: track, power saving, geozones, security, inputs and
// sensors, and the CAN tab. Each builder fills a view (or makes a page) from
// setting-bound widgets; the settings image is the single source of truth, so a
// page is only a view and may be rebuilt at any time.
#pragma once

#include "device_caps.h"
#include "settings_refresh.h"

#include <QString>

#include <functional>

class DeviceData;
class QLabel;
class QObject;
class QTreeView;
class QWidget;

// What a settings page is built from and what its widgets reach.
struct SettingsPageContext {
    DeviceData *data = nullptr;
    TDeviceCaps caps;
    // The widgets show the image again on every refresh. Unset: they show
    // what it held when they were built.
    SettingsRefresh on_refresh;
    // What the pages' buttons ask for: the device learns keys or temperature
    // sensors, the CAN co-processor update. Unset: the button is disabled.
    std::function<void()> add_key;
    std::function<void()> add_temp_sensor;
    std::function<void()> update_can_fw;
    // Marks a widget that is offered only with a device connected.
    std::function<void(QWidget *)> needs_device;
    // Owns the models of this assembly; discarded with it.
    QObject *model_owner = nullptr;
    // 0 Russian, 1 English: dictionary names (sensors, transmitted parameters)
    // are shown in it.
    quint8 language = 0;
};

namespace settings_pages {

// Texts of the pages are translated in the window's context.
QString tr_main(const char *text);
// A setting-bound widget (line, check/number, choice) follows the context's refresh.
void refresh_with_pages(const SettingsPageContext &ctx, QWidget *w);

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
