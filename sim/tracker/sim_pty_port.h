// The simulated tracker on a pseudo-terminal: the link opens the slave side by
// its path as if it were the tracker's USB serial port.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QSocketNotifier;
class SimTracker;
class SimWire;

class SimPtyPort : public QObject
{
    Q_OBJECT

public:
    // The tracker is not owned; it must outlive the port.
    explicit SimPtyPort(SimTracker *tracker, QObject *parent = nullptr);
    ~SimPtyPort() override;

    // Absolute path of the slave side, empty until open() succeeded.
    QString path() const { return path_; }
    bool isOpen() const { return master_ >= 0; }
    // Bytes handed to the line so far; safe to read from any thread.
    quint64 bytes_written() const { return bytes_written_; }

public slots:
    bool open();
    void close();

signals:
    // The tracker dropped the line (a fault); the pty is gone.
    void line_lost();

private:
    void on_readable();

    SimTracker *tracker_;
    SimWire *wire_;
    QSocketNotifier *notifier_ = nullptr;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    std::atomic<quint64> bytes_written_{0};
};
