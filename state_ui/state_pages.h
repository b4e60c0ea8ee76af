// The state pages: trees of live values bound to the state store, with the
// command buttons that reach the device engine. The main window's page
// assembly calls these builders after the capabilities are set; every page is
// built once per device type and language and afterwards only repainted.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class DeviceData;
class NRFBeaconsStateWidget;
class QObject;
class QTreeView;
class QWidget;
class usb_handler;

struct StatePageContext {
    DeviceData *data = nullptr;
    const quint8 *device_online = nullptr;  // validity byte of every value item
    usb_handler *engine = nullptr;          // buttons call its slots directly, and on_irq
    QObject *model_owner = nullptr;         // parents every item model built
    QWidget *page_parent = nullptr;         // parents every widget built
    // Asks the user before a command that loses data or the connection; true
    // to go on. Unset: such commands run at once.
    std::function<bool(const QString &question)> confirm;
    // Calls `repaint` after every state pass while `context` lives, from the
    // interface thread. Unset: the pages listen to the engine itself.
    std::function<void(QObject *context, std::function<void()> repaint)> on_state_pass;
};


// The four fixed pages fill the form's views (each gets a new model).
void build_system_page(QTreeView *view, const StatePageContext &ctx);
void build_navigation_page(QTreeView *view, const StatePageContext &ctx);
void build_io_page(QTreeView *view, const StatePageContext &ctx);
void build_network_page(QTreeView *view, const StatePageContext &ctx);

// Device-dependent tabs: each returns the widget to add as the tab's page.
QWidget *build_extension_unit_page(const StatePageContext &ctx);
QWidget *build_can_table(int kind, const StatePageContext &ctx);  // kind 1..4
NRFBeaconsStateWidget *build_radio_tag_page(const StatePageContext &ctx);

// The CAN tables: kind 1..4, the id range each shows and how its values read.
struct CanTableDef {
    int kind;
    const char *title;     // untranslated; see state_tab_title
    quint16 first_id;
    quint16 last_id;
    qint32 kind_of_value;  // EStateItemKind
};
const CanTableDef *can_table_def(int kind);  // null outside 1..4

// Translated tab titles of the device-dependent state tabs.
QString can_table_title(int kind);
QString extension_unit_title();
QString radio_tag_title();
