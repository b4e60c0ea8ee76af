/*
 * Builds a menu whose read action stands in for a given button: triggering it shows the settings,
 * then clicks the button, so the button's own handlers do the work. Event filters keep the action
 * enabled in step with the button and renew the texts when the language changes. The constructor
 * sets both once itself, before any such event has come.
 */
#include "settings_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

SettingsMenu::SettingsMenu(QMenuBar *menus, QAbstractButton *read_button, std::function<void()> show_settings,
                           std::function<void()> find)
    : QObject(menus), read_button_(read_button)
{
    menu_ = new QMenu(menus);
    menu_->setObjectName(QStringLiteral("SettingsMenu"));
    // After the file menu, before help.
    menus->insertMenu(menus->actions().value(1), menu_);
    read_ = menu_->addAction(QString());
    read_->setObjectName(QStringLiteral("ReadSettingsAction"));
    read_->setShortcut(QKeySequence(Qt::Key_F5));
    connect(read_, &QAction::triggered, this, [this, show_settings] {
        // Tested before show_settings(): click() does nothing on a disabled button, but the page
        // would already have been switched.
        if (!read_button_->isEnabled() || read_button_->isHidden())
            return;
        show_settings();
        read_button_->click();
    });
    find_ = menu_->addAction(QString());
    find_->setObjectName(QStringLiteral("FindSettingAction"));
    find_->setShortcut(QKeySequence::Find);
    connect(find_, &QAction::triggered, this, std::move(find));
    menu_->installEventFilter(this);
    read_button_->installEventFilter(this);
    retranslate();
    follow_button();
}

bool SettingsMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menu_ && event->type() == QEvent::LanguageChange)
        retranslate();
    if (watched == read_button_) {
        switch (event->type()) {
        case QEvent::EnabledChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent: follow_button(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SettingsMenu::follow_button()
{
    // isHidden() and not !isVisible(): a button whose parent page is not showing is invisible
    // without being hidden itself, and the action stays enabled for it.
    read_->setEnabled(read_button_->isEnabled() && !read_button_->isHidden());
}

void SettingsMenu::retranslate()
{
    menu_->setTitle(tr("Настройки"));
    read_->setText(tr("Считать настройки из устройства"));
    find_->setText(tr("Найти настройку…"));
}
