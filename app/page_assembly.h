// The window's pages for the device type in use: the form's fixed state and
// settings pages and the tabs only some types have, each filled when first
// shown; the tree sections kept open through rebuilds (per device type); the
// state group each state tab polls; and the rebuild on a new device type or a
// language switch. The window passes in its form and what the pages call back;
// the assembly never reaches the window or another feature otherwise.
#pragma once

#include "settings_refresh.h"
#include "settings_schema.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DeviceData;
class DeviceSession;
class LazyPages;
class NRFBeaconsStateWidget;
class QLabel;
class QWidget;
class SettingsSession;
class usb_handler;
struct StatePageContext;

namespace Ui {
class MainWindow;
}

class PageAssembly : public QObject
{
    Q_OBJECT

public:
    // What the pages and the assembly call back.
    struct Hooks {
        std::function<quint8()> language;                      // 0 Russian, 1 English
        std::function<bool(const QString &question)> confirm;  // before a command that cannot be undone
        // Runs `repaint` after every state pass while `context` lives.
        std::function<void(QObject *context, std::function<void()> repaint)> on_state_pass;
        SettingsRefresh on_refresh;                       // the settings pages show the image again
        std::function<void(QObject *receiver)> stop_refresh;  // a page going hears no refresh
        std::function<void()> add_key, add_temp_sensor, update_can_fw;
        std::function<void(QLabel *info)> can_info_label;  // where the co-processor's text goes; null: nowhere
        std::function<void()> invalidate_search;           // the pages it indexed go
        std::function<void()> schedule_marks, refresh_marks;
        std::function<void()> offer_device_widgets;        // buttons that need a device, offered or not
    };

    // `form`: the window's form, whose pages, views and tabs are filled;
    // `host`: parents the hidden widget the pages' widgets are made on.
    PageAssembly(Ui::MainWindow *form, QWidget *host, Hooks hooks, DeviceData &data, DeviceSession &device,
                 SettingsSession &settings, usb_handler *engine, QObject *parent = nullptr);

    // The pages of `device_type` over the image, filled when first shown.
    void assemble(int device_type);
    // The pages shown go (their sections remembered); the form's views let go
    // of their rows.
    void discard();
    // The device reported its type: the pages are built for it, keeping the
    // user's edits not saved yet.
    void take_device_type();
    // A language switch: the pages go before the window's texts change (no
    // page hears the switch), `switch_texts` changes them, and the pages of
    // `device_type` are built again in the new language.
    void rebuild_in_language(int device_type, const std::function<void()> &switch_texts);
    // The state tab shown changed: the engine polls its group.
    void state_tab_changed();

    // Fills the page holding `w` now (see LazyPages::build).
    QWidget *build(QWidget *w);
    void build_all();

    // The tab that holds the settings of `page`, as the search finds them;
    // null when this device type has none.
    QWidget *settings_page(SettingsPage page) const;

private:
    StatePageContext page_context() const;
    void remember_sections();
    void restore_sections(QWidget *page);
    // What follows a page's widgets once they are made.
    void page_built(QWidget *page);

    Ui::MainWindow *ui;
    QWidget *host_;
    Hooks hooks_;
    DeviceData &data_;
    DeviceSession &device_;
    SettingsSession &settings_;
    usb_handler *engine_;
    LazyPages *pages_;

    QObject *model_owner = nullptr;
    QWidget *page_parent = nullptr;
    QPointer<NRFBeaconsStateWidget> radio_tag_widget;  // the radio tag state page, when built
    QPointer<QWidget> can_settings_tab_;
    QPointer<QWidget> radio_tag_settings_tab_;
    QPointer<QWidget> radio_tag_state_tab_;
    // Every tab the last assembly added, and the state group each state tab polls.
    QList<QPointer<QWidget>> device_tabs_;
    QHash<QWidget *, int> state_groups_;
    QHash<QString, QHash<QString, bool>> section_states;  // device type and view, row path: expanded
    int pages_type_ = 0;  // the device type the pages were assembled for
};
