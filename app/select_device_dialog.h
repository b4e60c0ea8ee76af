// Lets the user pick one of the relay server's devices, with a filter.
#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

class select_device_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit select_device_dialog(const QStringList &devices, QWidget *parent = nullptr);

    QString selected_device;

    // Where the device chosen last is kept for the next run (its display text).
    static constexpr const char *kRelayDeviceKey = "connection/relay_device";
    // More than a relay's entry can be: anything longer was not written by us.
    static constexpr int kMaxKept = 200;

public slots:
    void filter_devs(QString filterdata);
    void select_device(QString device);
    void accepted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList display_list;
    QLineEdit *filter_edit;
    QListWidget *list;
    QPushButton *ok;
};
