// The configurator's main window: the fixed frame of the form and the actions
// that turn clicks into requests to the device engine and its reports into
// window changes. Each feature beyond those is a controller of its own (the
// pages, upload, CAN update, labels, settings without a device, the user's
// work kept), made and wired here.
#pragma once

#include "can_boot_info.h"
#include "can_service_config.h"
#include "device_data.h"
#include "device_session.h"
#include "label_printer.h"
#include "relay_messages.h"
#include "settings_changes.h"
#include "settings_session.h"
#include "window_frame.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVector>

#include <QPointer>

#include <functional>
#include <memory>

class CanUpdateController;
class ChangeMarks;
class EngineThread;
class LabelController;
class OfflineController;
class SettingsSearchControl;
class UploadController;
class WorkCare;
class PageAssembly;
class RecordingTranslator;
class SettingsSearchBox;
class StatusLine;
class QAction;
class QCheckBox;
class QCloseEvent;
class QMenu;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class Message;
class Secret_store;
class connection_window;
class usb_handler;
struct TSettingDifference;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The version shown after the translated title text; never translated.
    static const char *const kVersion;

    // Loads the English catalogue: the one a package installs for the program
    // in `program_dir` (../share/pexo-configurator/translations), else the one
    // built into the program.
    static bool load_catalogue(QTranslator *catalogue, const QString &program_dir);

    DeviceData &device_data() { return data_; }
    usb_handler *engine() const { return engine_; }
    // What is known of the tracker connected now.
    const DeviceSession &device_session() const { return *device_; }
    connection_window *connection() const { return connect_window_; }
    // The search field above the settings pages.
    SettingsSearchBox *settings_search() const { return search_box_; }
    // A tab's page is filled when first shown: builds the page holding `w`
    // now, as showing it would (for a look at its widgets while another tab
    // shows); returns that page, or null when `w` is on no assembled page.
    QWidget *build_page(QWidget *w);
    // Builds every assembled page not built yet.
    void build_all_pages();

    // Where the CAN-LOG update service is, and where the service password is
    // kept (by default the build's service and the system keychain).
    void set_can_service(const Can_service_config &config);
    void set_secret_store(std::unique_ptr<Secret_store> store);

signals:
    void Start_firmware_update(QString filenme);
    void Start_device_connection(TDeviceToConnect _dev);
    void Stop_device_connection();
    void update_set_views();
    void start_add_dallas_temp();
    void stop_add_dallas_temp();
    void start_add_dallas_keys();
    void stop_add_dallas_keys();
    void device_pin(QString pin);
    void start_update_state();
    void stop_update_state();
    void download_settings();
    void download_log();
    void state_upd(QModelIndex, QModelIndex, QVector<int>);

public slots:
    void if_dev_type_received();
    void if_Device_connected();
    void if_Device_disconnected(bool lost);
    void if_Devlist_received(QList<TDeviceToConfigInfo> devlist);
    void if_State_updated();
    void if_Settings_updated();
    void if_status_bar_message(QString text, int kind);
    void if_pin_request();
    void if_bar_percentage(int percent);
    void if_log_data(QByteArray data);
    void on_SystemState_clicked();
    void on_SystemSettings_clicked();
    void on_SystemDiag_clicked();
    void on_UpdateFirmware_clicked();
    void on_ConnectToDevice_clicked();
    void add_temp_sensor();
    void add_key();
    void on_UploadSettings_clicked();
    void on_DownloadSettings_clicked();
    void on_GetLOG_clicked();
    void on_SaveLOG_clicked();
    void on_SettingsToFile_clicked();
    void on_SettingsFromFile_clicked();
    void on_CurrentTabChanged(int tab_index);
    void change_language();
    void update_can_fw();
    void if_can_info(TCan_boot_inf bootinf);

private slots:
    void handle_operation_done(int operation, int result);

private:
    // What the user sees around the engine's work: results that stay, routine
    // texts kept apart, transfers named on the progress bar, questions before
    // commands that cannot be undone, and nothing offered that needs a device
    // while none is connected.
    QString device_name() const;
    bool confirm_command(const QString &question);
    void set_device_widgets_enabled();
    void begin_transfer(int operation, const char *text);
    void end_transfer();
    void transfer_done(int operation, int result);
    // `ends_connection`: the device starts over after it, so the result stays
    // when the connection ends.
    void show_result(const QString &text, bool ends_connection = false);
    // A text worded once for the window and the tool, in the window's language.
    QString in_words(const Message &message) const;

    // What the features ask of the window.
    struct Frame;
    std::unique_ptr<WindowFrame> frame_;
    void set_title();
    QString version_title() const;
    void critical(const QString &title, const QString &text);
    // A transfer the user started is under way.
    bool transferring() const { return device_->operation() >= 0; }
    // A file name to save to, offered from the device and the date; the
    // extension is added when the name has none. Empty: cancelled.
    // `imei`: whose file it is, when not the tracker connected now.
    QString ask_save_name(FileKind kind, const QString &filter, const QString &suffix, const QString *imei = nullptr);
    void show_about();
    // What a lost connection did to what was under way, for the one message.
    QString loss_text() const;

    Ui::MainWindow *ui;
    QTranslator translator;
    // Installed for the application: English when chosen, and a note of every
    // text in both languages for the settings search.
    RecordingTranslator *texts_ = nullptr;
    SettingsSearchBox *search_box_ = nullptr;
    void setup_settings_search();

    // What changed since the settings were last read, loaded or written
    // (what arrival adjusted included): fields in bold, their tabs with a dot.
    ChangeMarks *marks_ = nullptr;
    SettingsSearchControl *search_ = nullptr;
    void setup_change_marks();
    // Settings arrived in the image (download, file, backup): the session takes
    // them (SettingsSession::arrive), then the pages show them.
    void settings_arrived();
    void show_arrival(const TNormalised &arrival);
    // Changes count from the image now (an upload's end, new settings).
    void set_baseline_as_is();
public:
    // Marks the changed fields and tabs now.
    void refresh_change_marks();
    // The settings as last read, loaded or written; null before any.
    const SettingRecords *settings_baseline() const
    {
        return settings_.document().has_baseline() ? &settings_.document().baseline() : nullptr;
    }
    const SettingsDocument &settings_document() const { return settings_.document(); }
    // The pages hold settings neither sent nor saved since they were last kept.
    bool has_unsaved_changes() const { return settings_.has_unsaved_changes(); }
public slots:
    // "Изменения…": the list of changed fields, and the comparison with a file.
    void show_changes();
private:
    DeviceData data_;
    // The settings worked on: arrival, adjustments, what was last kept.
    SettingsSession settings_{data_};
    QProgressBar *progress_bar = nullptr;
    usb_handler *engine_ = nullptr;
    std::unique_ptr<EngineThread> engine_thread_;
    QTimer *state_timer = nullptr;
    connection_window *connect_window_ = nullptr;

    // The tracker reached now: link, identity, connection, operation under way.
    DeviceSession *device_ = nullptr;
    quint8 language = 0;
    QString firmware_file;

    // The pages for the device type, filled when first shown, and their rebuilds.
    PageAssembly *pages_ = nullptr;

    StatusLine *status_ = nullptr;     // the result that stays, routine texts beside it, the history
    QString last_result;                // the last text that was not routine
    bool result_ends_connection_ = false;  // the device starts over after last_result

    // pexo-tool's Russian, for the texts worded once for both (never installed).
    QTranslator tool_texts_;

    // The features, each a controller with its widgets (made in this order,
    // gone before the device session and the engine).
    std::unique_ptr<UploadController> upload_;
    std::unique_ptr<CanUpdateController> can_;
    std::unique_ptr<LabelController> labels_;
    std::unique_ptr<OfflineController> offline_;
    std::unique_ptr<WorkCare> work_;

public:
    // The label printer and page; its output file, when set, takes the page
    // instead of the printer.
    TLabelPrinterSettings &label_printer_settings();
public slots:
    void on_PrinterSettingsBtn_clicked();
    void on_LabelButton_clicked();
private:

    // What a user sees around the window: Qt's own texts in the window's
    // language, a status bar and title that follow a language switch, the PIN
    // dialog's wording.
    void install_qt_translation();
    void show_status(std::function<QString()> text);
    QString state_status() const;
    QString pin_device_name() const;
    QTranslator qt_translator;
    bool qt_translator_installed = false;

    // The log view holds one tracker's log.
    void log_tracker_identified();
    QString log_imei_;                      // whose log the log view shows; empty: not known
    DeviceSession::Ticket log_ticket_ = 0;  // the connection it was read on

public:
    // The device type whose settings are prepared without a device; 0 while none.
    quint8 offline_device_type() const;
    // The settings files last opened or saved, newest first.
    QStringList recent_files() const;
protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
private:
    QMenu *help_menu_ = nullptr;
    QAction *about_action_ = nullptr;
};
