// Which serial port a USB connection opens: the ports the system has, the
// tracker's (by its USB identifiers) first and marked, any other choosable or
// typed by name (a driver that reports no identifiers, a pseudo-terminal).
// The choice is kept for the next run. An empty field, or a tracker's port,
// leaves the search by identifiers to find the tracker, preferring the one
// chosen; any other name is opened as it is.
#pragma once

#include "serial_port_source.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QToolButton;

class SerialPortChoice : public QWidget
{
    Q_OBJECT

public:
    explicit SerialPortChoice(QWidget *parent = nullptr);
    ~SerialPortChoice() override;

    // What the link asks for the system's ports: called in the engine's
    // thread, it reads the choice under a lock of its own.
    SerialPortSource link_source() const;

    // The ports as listed (tracker's first); `source` stands in for the
    // system's list (tests, with a pseudo-terminal's path).
    void set_system_ports(SerialPortSource source);
    QList<TSerialPortEntry> listed_ports() const;
    static bool is_tracker(const TSerialPortEntry &port);

    // The port name chosen or typed; empty: the tracker found by its USB identifiers.
    QString chosen() const;
    void set_chosen(const QString &name);
    // Takes the field's choice for the next connection and keeps it for the next run.
    void commit();
    // Back to the choice last taken (the window cancelled).
    void revert();
    // Lists the system's ports again, keeping the choice.
    void refresh();
    // The texts in the language now installed (also on a language change).
    void retranslate();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Shared;

    std::shared_ptr<Shared> shared_;
    QLabel *label_;
    QComboBox *combo_;
    QToolButton *refresh_;
    bool listed_ = false;  // the system's ports asked for once
};
