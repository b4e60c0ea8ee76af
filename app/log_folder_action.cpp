/*
 * Puts an entry at the top of a menu (or appends it when the menu is empty) that opens the log
 * folder, or names the folder in a message when that fails. The object is the menu's child and
 * goes with it. An action is no widget and receives no LanguageChange itself, so the filter on the
 * menu renews its texts.
 */
#include "log_folder_action.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

LogFolderAction::LogFolderAction(QMenu *menu, const QString &folder) : QObject(menu), menu_(menu), folder_(folder)
{
    action_ = new QAction(this);
    action_->setObjectName(QStringLiteral("LogFolderAction"));
    // "О программе" stays last, as usual in a help menu.
    menu->insertAction(menu->actions().value(0), action_);
    connect(action_, &QAction::triggered, this, &LogFolderAction::open_folder);
    menu->installEventFilter(this);
    retranslate();
}

bool LogFolderAction::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menu_ && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

void LogFolderAction::retranslate()
{
    action_->setText(tr("Открыть папку журнала отладки"));
    action_->setToolTip(tr("Папка с журналом отладки программы: %1").arg(QDir::toNativeSeparators(folder_)));
    action_->setStatusTip(action_->toolTip());
}

bool LogFolderAction::open_folder()
{
    // Makes the folder with its missing parents, and changes nothing when it is already there.
    QDir().mkpath(folder_);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder_)))
        return true;
    QMessageBox::information(menu_->parentWidget() ? menu_->parentWidget()->window() : nullptr,
                             tr("Журнал отладки"),
                             tr("Не удалось открыть папку. Журнал отладки находится в папке:\n%1")
                                 .arg(QDir::toNativeSeparators(folder_)));
    return false;
}
