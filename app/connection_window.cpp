/*
 * Lets the user choose between a USB port and a TCP address, and hands the choice on by a signal:
 * start_connection for USB, sendServerParameters for TCP. tcp_mode decides which path the connect
 * button takes, and set_tcp_mode() keeps the enabled fields in step with it. The saved address and
 * port, together with the mode noted when the window is shown, are what cancelling returns to.
 * Connecting replaces the saved values and stores the choice for the next run.
 */
#include "connection_window.h"

#include "serial_port_choice.h"
#include "server_config.h"
#include "window_settings.h"

#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Used for loading only; connecting writes to server_config_path().
const char connection_window::kSettingsFile[] = "settings.cfg";

namespace {
// The link last connected through, kept for the next run: "usb" or "relay".
const char kLinkKey[] = "connection/link";
} // namespace

connection_window::connection_window(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("connection_window"));
    setWindowModality(Qt::WindowModal);

    auto *layout = new QVBoxLayout(this);
    // Fixed at the size the texts need, in either language.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    radioButton_usb_connect = new QRadioButton(this);
    // The object names are part of the wiring: connectSlotsByName() matches them against the
    // on_<name>_clicked slots, so a name and its slot must be renamed together.
    radioButton_usb_connect->setObjectName(QStringLiteral("radioButton_usb_connect"));
    radioButton_tcp_connect = new QRadioButton(this);
    radioButton_tcp_connect->setObjectName(QStringLiteral("radioButton_tcp_connect"));
    layout->addWidget(radioButton_usb_connect);
    port_choice_ = new SerialPortChoice(this);
    layout->addWidget(port_choice_);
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
    // The range of a quint16, so the cast made when connecting loses nothing.
    spinBox_port->setRange(0, 65535);
    port_row->addWidget(label_port);
    port_row->addWidget(spinBox_port);
    layout->addLayout(port_row);

    commandLinkButton_connect = new QCommandLinkButton(this);
    commandLinkButton_connect->setObjectName(QStringLiteral("commandLinkButton_connect"));
    commandLinkButton_connect->setIcon(QIcon(QStringLiteral(":/icons/connect.png")));
    // Puts the icon to the right of the text.
    commandLinkButton_connect->setLayoutDirection(Qt::RightToLeft);
    pushButton_cancel = new QPushButton(this);
    pushButton_cancel->setObjectName(QStringLiteral("pushButton_cancel"));
    auto *button_row = new QHBoxLayout;
    button_row->addWidget(pushButton_cancel, 0, Qt::AlignBottom);
    button_row->addWidget(commandLinkButton_connect, 1);
    layout->addLayout(button_row);

    // Sets text on the widgets made above, port_choice_ included, so it cannot run earlier.
    retranslate(0);
    // Only the exact word "relay" selects TCP; a missing or different value falls back to USB.
    const bool relay = window_settings()->value(QLatin1String(kLinkKey)).toString() == QLatin1String("relay");
    (relay ? radioButton_tcp_connect : radioButton_usb_connect)->setChecked(true);
    // setChecked() does not emit clicked(), so the slots that switch the mode do not run and it
    // has to be set here.
    set_tcp_mode(relay);

    const TServerConfig config = load_server_config(server_config_path(), QString::fromLatin1(kSettingsFile));
    saved_address = config.address;
    saved_port = config.port;
    lineEdit_address->setText(saved_address);
    spinBox_port->setValue(saved_port);

    // Enter in the address or the port connects, as the button does.
    lineEdit_address->installEventFilter(this);
    // The spin box's inner text field is an object of its own, so both get the filter and Enter is
    // caught whichever of them receives it.
    spinBox_port->installEventFilter(this);
    if (auto *port_text = spinBox_port->findChild<QLineEdit *>())
        port_text->installEventFilter(this);

    // Finds only children that already exist and have their names, hence its place at the end.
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
    pushButton_cancel->setText(tr("Отмена"));
    port_choice_->retranslate();
}

void connection_window::showEvent(QShowEvent *event)
{
    // A click on a radio button changes tcp_mode at once, before anything is confirmed, so
    // cancelling needs the mode as it was on showing. The address and port need no such copy:
    // their saved values change only on connecting.
    tcp_mode_shown = tcp_mode;
    port_choice_->refresh();  // a tracker plugged in since
    QWidget::showEvent(event);
}

void connection_window::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        on_pushButton_cancel_clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool connection_window::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            spinBox_port->interpretText();  // a port typed but not yet taken
            on_commandLinkButton_connect_clicked();
            // The key is consumed here, so it goes no further and cannot set off a second action.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void connection_window::on_pushButton_cancel_clicked()
{
    hide();
    // Undoes edits made since the window was shown. If it opened on USB and the user clicked TCP,
    // tcp_mode is true but tcp_mode_shown is false: the USB button is checked again and the
    // address fields are disabled.
    lineEdit_address->setText(saved_address);
    spinBox_port->setValue(saved_port);
    (tcp_mode_shown ? radioButton_tcp_connect : radioButton_usb_connect)->setChecked(true);
    set_tcp_mode(tcp_mode_shown);
    port_choice_->revert();
}

void connection_window::set_tcp_mode(bool on)
{
    // The port list and the address fields are enabled in turn, never together, so the user can
    // edit only what the chosen link uses.
    tcp_mode = on;
    lineEdit_address->setEnabled(on);
    spinBox_port->setEnabled(on);
    port_choice_->setEnabled(!on);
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
    // Stored when the button is pressed, whether or not a connection follows.
    window_settings()->setValue(QLatin1String(kLinkKey), tcp_mode ? QStringLiteral("relay") : QStringLiteral("usb"));
    if (!tcp_mode) {
        // Taken before the request: the engine's search reads it.
        port_choice_->commit();
        TDeviceToConnect dev;
        dev.via_relay = 0;
        emit start_connection(dev);
        hide();
        return;
    }
    // From here on, cancelling a later showing returns to these values.
    saved_address = lineEdit_address->text();
    saved_port = quint16(spinBox_port->value());
    TServerAddress addr;
    addr.address = saved_address;
    addr.port = saved_port;
    // A directly connected slot runs before the file below is written, so it must take the address
    // from the signal's argument and not from the file.
    emit sendServerParameters(addr);
    hide();
    write_server_config_file(server_config_path(), TServerConfig{saved_address, saved_port});
}
