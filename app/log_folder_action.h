// Help → "Папка журнала отладки": opens the folder of the window's log files
// in the system's file manager (a user sends them when something went wrong).
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;

class LogFolderAction : public QObject
{
    Q_OBJECT

public:
    // Adds its entry to `menu`; `folder`: where the log files are.
    LogFolderAction(QMenu *menu, const QString &folder);

    QAction *action() const { return action_; }
    // Made when missing, then shown; false (and said) when nothing can show it.
    bool open_folder();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();

    QMenu *menu_;
    QString folder_;
    QAction *action_;
};
