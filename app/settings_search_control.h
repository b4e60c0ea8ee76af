// The settings search in the window: the field above the settings tabs, its
// index over the pages of the device type (built or not) and Ctrl+F. A jump
// to a setting first asks for the settings pages to be shown, then opens and
// fills the page that holds it.
#pragma once

#include "settings_search.h"

#include <QObject>

#include <functional>

class QGridLayout;
class QTabWidget;
class QWidget;

class SettingsSearchControl : public QObject
{
    Q_OBJECT

public:
    // The field goes over `tabs`, in the cell of `grid` the tabs had, on
    // `host`; Ctrl+F is heard anywhere in `shortcut_scope`.
    SettingsSearchControl(SettingsIndex::Sources sources, QWidget *host, QGridLayout *grid, QTabWidget *tabs,
                          QWidget *shortcut_scope, QObject *parent = nullptr);

    SettingsSearchBox *box() const { return box_; }
    // The pages were rebuilt (another device type or language): index again.
    void invalidate();

signals:
    // Before a jump and on Ctrl+F: the settings pages are to be shown.
    void settings_wanted();

private:
    SettingsSearchBox *box_;
};
