// Chooses how to reach the device: the USB port, or a relay server whose
// address and port are kept in "settings.cfg" (server_config_path()) between runs.
#pragma once

#include "relay_messages.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QCommandLinkButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class SerialPortChoice;

class connection_window : public QWidget
{
    Q_OBJECT

public:
    // Where earlier versions kept the relay server's address and port: the
    // working directory. Read once, when the user's own file does not exist yet.
    static const char kSettingsFile[];

    explicit connection_window(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The serial port a USB connection opens; its link_source() is the
    // engine's list of ports.
    SerialPortChoice *port_choice() const { return port_choice_; }

signals:
    void sendServerParameters(TServerAddress addr);
    void get_dev_list();
    void start_connection(TDeviceToConnect _dev);

public slots:
    void retranslate(uint8_t lang);
    void on_commandLinkButton_connect_clicked();
    void on_radioButton_usb_connect_clicked();
    void on_radioButton_tcp_connect_clicked();
    // Closes the window and leaves the choice and the fields as they were shown.
    void on_pushButton_cancel_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void set_tcp_mode(bool on);

    bool tcp_mode = false;
    QString saved_address;
    quint16 saved_port = 0;

    QRadioButton *radioButton_usb_connect;
    QRadioButton *radioButton_tcp_connect;
    SerialPortChoice *port_choice_;
    QLabel *label_address;
    QLineEdit *lineEdit_address;
    QLabel *label_port;
    QSpinBox *spinBox_port;
    QCommandLinkButton *commandLinkButton_connect;
    QPushButton *pushButton_cancel;
    bool tcp_mode_shown = false;  // the choice when the window was shown, for Cancel
};
