// Settings prepared at the desk, without a device: fresh settings of a chosen
// device type, or a settings file whose type is told from its records. The
// pages are those of that type, as if such a device were connected.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class DeviceSession;
class QBoxLayout;
class QPushButton;
class SettingsSession;
class WindowFrame;

class OfflineController : public QObject
{
    Q_OBJECT

public:
    // The button "Новые настройки для типа…" goes into `place` before `before`.
    // `keep_work`: asks what to do with unsaved settings; false when the user stays.
    OfflineController(DeviceSession &device, SettingsSession &settings, WindowFrame &frame, QBoxLayout *place,
                      QWidget *before, std::function<bool()> keep_work, QObject *parent = nullptr);

    // The device type whose settings are prepared; 0 while none.
    quint8 type() const { return type_; }
    // The window's title while they are: `version` and the type.
    QString title(const QString &version) const;
    // "Новые настройки для типа…": fresh settings of a chosen type.
    void new_settings();
    // Loads a file with no device: its type is told from its records.
    bool open_file(const QString &path);
    // A device connected: its own type rules.
    void end();
    // Offered only while no device is connected.
    void update_offer();

    static QString device_type_name(int code);

signals:
    // The pages of `type` are about to show settings of no device.
    void started(quint8 type);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void start(quint8 code);
    // Which of these types (with a note after each name); 0 when cancelled.
    quint8 ask_device_type(const QString &question, const QVector<quint8> &types,
                           const QStringList &notes = QStringList());

    DeviceSession &device_;
    SettingsSession &settings_;
    WindowFrame &frame_;
    std::function<bool()> keep_work_;
    QPushButton *button_ = nullptr;
    quint8 type_ = 0;
};
