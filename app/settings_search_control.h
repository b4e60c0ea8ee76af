// The settings search in the window: the field above the settings tabs, its
// index over the pages of the device type (built or not). A jump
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
    // `host`. Ctrl+F is the settings menu's: it shows the pages and starts the box.
    SettingsSearchControl(SettingsIndex::Sources sources, QWidget *host, QGridLayout *grid, QTabWidget *tabs,
                          QObject *parent = nullptr);

    SettingsSearchBox *box() const { return box_; }
    // The pages were rebuilt (another device type or language): index again.
    void invalidate();

signals:
    // Before a jump: the settings pages are to be shown.
    void settings_wanted();

private:
    SettingsSearchBox *box_;
};
