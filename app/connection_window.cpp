#include "connection_window.h"

#include "server_config.h"

#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

const char connection_window::kSettingsFile[] = "settings.cfg";

connection_window::connection_window(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("connection_window"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(244, 164);

    auto *layout = new QVBoxLayout(this);
    radioButton_usb_connect = new QRadioButton(this);
    radioButton_usb_connect->setObjectName(QStringLiteral("radioButton_usb_connect"));
    radioButton_tcp_connect = new QRadioButton(this);
    radioButton_tcp_connect->setObjectName(QStringLiteral("radioButton_tcp_connect"));
    layout->addWidget(radioButton_usb_connect);
    layout->addWidget(radioButton_tcp_connect);

    auto *address_row = new QHBoxLayout;
    label_address = new QLabel(this);
    label_address->setObjectName(QStringLiteral("label_address"));
    lineEdit_address = new QLineEdit(this);
    lineEdit_address->setObjectName(QStringLiteral("lineEdit_address"));
    address_row->addWidget(label_address);
    address_row->addWidget(lineEdit_address);
    layout->addLayout(address_row);

    auto *port_row = new QHBoxLayout;
    label_port = new QLabel(this);
    label_port->setObjectName(QStringLiteral("label_port"));
    spinBox_port = new QSpinBox(this);
    spinBox_port->setObjectName(QStringLiteral("spinBox_port"));
    spinBox_port->setRange(0, 65535);
    port_row->addWidget(label_port);
    port_row->addWidget(spinBox_port);
    layout->addLayout(port_row);

    commandLinkButton_connect = new QCommandLinkButton(this);
    commandLinkButton_connect->setObjectName(QStringLiteral("commandLinkButton_connect"));
    commandLinkButton_connect->setIcon(QIcon(QStringLiteral(":/icons/connect.png")));
    commandLinkButton_connect->setLayoutDirection(Qt::RightToLeft);
    layout->addWidget(commandLinkButton_connect);

    retranslate(0);
    radioButton_usb_connect->setChecked(true);
    set_tcp_mode(false);

    const TServerConfig config = read_server_config_file(QString::fromLatin1(kSettingsFile));
    saved_address = config.address;
    saved_port = config.port;
    lineEdit_address->setText(saved_address);
    spinBox_port->setValue(saved_port);

    QMetaObject::connectSlotsByName(this);
}

void connection_window::retranslate(uint8_t)
{
    setWindowTitle(tr("Выбор соединения"));
    radioButton_usb_connect->setText(tr("Соединиться через USB"));
    radioButton_tcp_connect->setText(tr("Соединиться по TCP"));
    label_address->setText(tr("Адрес:"));
    label_port->setText(tr("Порт:"));
    commandLinkButton_connect->setText(tr("Соединиться"));
}

void connection_window::set_tcp_mode(bool on)
{
    tcp_mode = on;
    lineEdit_address->setEnabled(on);
    spinBox_port->setEnabled(on);
}

void connection_window::on_radioButton_usb_connect_clicked()
{
    set_tcp_mode(false);
}

void connection_window::on_radioButton_tcp_connect_clicked()
{
    set_tcp_mode(true);
}

void connection_window::on_commandLinkButton_connect_clicked()
{
    if (!tcp_mode) {
        TDeviceToConnect dev;
        dev.via_relay = 0;
        emit start_connection(dev);
        hide();
        return;
    }
    saved_address = lineEdit_address->text();
    saved_port = quint16(spinBox_port->value());
    TServerAddress addr;
    addr.address = saved_address;
    addr.port = saved_port;
    emit sendServerParameters(addr);
    hide();
    write_server_config_file(QString::fromLatin1(kSettingsFile), TServerConfig{saved_address, saved_port});
}
