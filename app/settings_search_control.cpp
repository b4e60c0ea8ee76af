/*
 * Puts a search box above the settings tabs by rebuilding their grid cell, then passes on the
 * box's jump signal and the calls to index again.
 */
#include "settings_search_control.h"

#include <QGridLayout>
#include <QTabWidget>
#include <QVBoxLayout>

SettingsSearchControl::SettingsSearchControl(SettingsIndex::Sources sources, QWidget *host, QGridLayout *grid,
                                             QTabWidget *tabs, QObject *parent)
    : QObject(parent)
{
    box_ = new SettingsSearchBox(std::move(sources), host);
    // A widget sits in one layout at a time, so the tabs leave the grid before joining the column.
    grid->removeWidget(tabs);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(box_);
    column->addWidget(tabs);
    grid->addLayout(column, 0, 0);
    connect(box_, &SettingsSearchBox::about_to_jump, this, &SettingsSearchControl::settings_wanted);
}

void SettingsSearchControl::invalidate()
{
    box_->invalidate();
}
