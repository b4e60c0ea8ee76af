// The "Настройки" menu: reading the connected tracker's settings (F5) and
// finding a setting (Ctrl+F), with their keys shown, beside the file menu's
// open (Ctrl+O) and save (Ctrl+S).
#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;
class QAction;
class QMenu;
class QMenuBar;

class SettingsMenu : public QObject
{
    Q_OBJECT

public:
    // `read_button`: the button that reads the settings; F5 is offered while
    // it is (a device connected, no transfer under way) and does what it does,
    // after `show_settings` has brought the settings page up. `find`: the
    // search over the settings.
    SettingsMenu(QMenuBar *menus, QAbstractButton *read_button, std::function<void()> show_settings,
                 std::function<void()> find);

    QMenu *menu() const { return menu_; }
    QAction *read_action() const { return read_; }
    QAction *find_action() const { return find_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void follow_button();

    QMenu *menu_;
    QAbstractButton *read_button_;
    QAction *read_;
    QAction *find_;
};
