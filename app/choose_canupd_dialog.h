// Asks how to update the CAN co-processor: raise its version to one the user
// picks from the service's list, or reflash the update the service offers for
// the installed version. Closing it chooses neither.
#pragma once

#include <QDialog>

class choose_canupd_dialog : public QDialog
{
    Q_OBJECT

public:
    enum Choice { Cancelled, RaiseVersion, Reflash };

    // installed: the co-processor's version line, shown above the buttons.
    explicit choose_canupd_dialog(const QString &installed = QString(), QWidget *parent = nullptr);

    Choice choice() const { return choice_; }

private:
    Choice choice_ = Cancelled;
};
