// The user's work kept: settings changed on the pages are not lost to a close,
// a disconnect, another file or a download without a question; the file menu
// opens and saves settings files and keeps the ones last used a click away,
// beside the journal of fleet jobs; and the window opens as it was left (size
// and place, language, the tabs last shown).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceSession;
class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QTabWidget;
class QWidget;
class RecordingTranslator;
class SettingsSession;
class WindowFrame;

class WorkCare : public QObject
{
    Q_OBJECT

public:
    struct Widgets {
        QWidget *window = nullptr;  // whose size and place are kept
        QMenuBar *menus = nullptr;  // the file menu goes first into it
        QComboBox *language = nullptr;
        QTabWidget *state_tabs = nullptr;
        QTabWidget *settings_tabs = nullptr;
    };
    // `open_without_device`: loads a settings file while no device is connected.
    WorkCare(DeviceSession &device, SettingsSession &settings, WindowFrame &frame, const RecordingTranslator *texts,
             const Widgets &widgets, std::function<bool(const QString &)> open_without_device,
             QObject *parent = nullptr);

    QMenu *file_menu() const { return file_menu_; }

    // True when the pages hold settings that were neither sent to the device
    // nor saved to a file since they were last read, loaded, sent or saved.
    bool has_unsaved_changes() const;
    // Asks what to do with unsaved settings; false when the user stays.
    bool ask_to_keep_changes();
    // The window may close (the question answered); it is remembered as it is.
    bool may_close();

    // The open dialog, after the question; and a settings file loaded into the
    // pages, false (and said) when it cannot be.
    void open_from_dialog();
    bool open_file(const QString &path);
    // The save dialog and the file; false when cancelled or not written.
    bool save_as();

    // The settings files last opened or saved, newest first.
    QStringList recent_files() const;
    static constexpr int kRecentFiles = 8;
    // Opening files is offered (not while a transfer runs).
    void offer_files(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void restore_window();
    void remember_window();
    bool open_with_device(const QString &path);
    // A settings file loaded: kept as it is, and first of the recent files.
    void file_opened(const QString &path);
    void add_recent_file(const QString &path);
    void set_recent_files(const QStringList &paths);
    void fill_recent_menu();
    void open_recent_file(const QString &path);
    void show_journal();
    bool transferring() const;

    DeviceSession &device_;
    SettingsSession &settings_;
    WindowFrame &frame_;
    const RecordingTranslator *texts_;
    Widgets widgets_;
    std::function<bool(const QString &)> open_without_device_;
    QMenu *file_menu_ = nullptr;
    QMenu *recent_menu_ = nullptr;
    QAction *open_action_ = nullptr;
    QAction *save_action_ = nullptr;
    // "Журнал заданий…": what fleet jobs and the production line did.
    QAction *journal_action_ = nullptr;
};
