// The configurator's main window: the fixed frame of the form, the pages
// assembled into it for the connected device type, and the actions that turn
// clicks into requests to the device engine and its reports into window changes.
#pragma once

#include "can_boot_info.h"
#include "can_service_config.h"
#include "can_update.h"
#include "device_data.h"
#include "device_session.h"
#include "guarded_upload.h"
#include "label_printer.h"
#include "relay_messages.h"
#include "settings_changes.h"
#include "settings_session.h"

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

class EngineThread;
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
class QEventLoop;
class QProgressDialog;
class Secret_store;
struct TSettingsFileFit;
class connection_window;
class NRFBeaconsStateWidget;
class usb_handler;
struct StatePageContext;
struct TSettingDifference;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow, private GuardedUpload::Host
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
    // Settings the device holds now (read or sent): what follows from them.
    void settings_took_effect();
    // `ends_connection`: the device starts over after it, so the result stays
    // when the connection ends.
    void show_result(const QString &text, bool ends_connection = false);

    // The CAN co-processor update (can_update.cpp): the window's questions and
    // dialogs around the one CanUpdate.
    struct CanHost;
    void setup_can_update();
    void can_exchange_done(int result);
    void can_sending();
    void can_update_finished(const CanUpdate::Result &result);
    Secret_store *secret_store();
    float can_percent() const;
    void show_can_info();
    void assemble_pages(int device_type);
    void discard_pages();
    StatePageContext page_context() const;
    void set_title();
    QString version_title() const;
    void critical(const QString &title, const QString &text);
    // Loads a settings file into the pages; false (and said) when it cannot be.
    bool open_settings_file(const QString &path);
    // A transfer the user started is under way.
    bool transferring() const { return device_->operation() >= 0; }
    // A file name to save to, offered from the device and the date; the
    // extension is added when the name has none. Empty: cancelled.
    // `imei`: whose file it is, when not the tracker connected now.
    QString ask_save_name(const QString &filter, const QString &suffix, const QString *imei = nullptr);
    void show_about();
    // Why the device refused an upload, for the user.
    QString refusal_text(int reason) const;
    // What a lost connection did to what was under way, for the one message.
    QString loss_text() const;
    // Why a settings file is refused or was taken only in part, for the user.
    QString settings_file_fault_text(const QString &name, const TSettingsFileFit &fit) const;

    Ui::MainWindow *ui;
    QTranslator translator;
    // Installed for the application: English when chosen, and a note of every
    // text in both languages for the settings search.
    RecordingTranslator *texts_ = nullptr;
    SettingsSearchBox *search_box_ = nullptr;
    void setup_settings_search();

    // What changed since the settings were last read, loaded or written
    // (what arrival adjusted included): fields in bold, their
    // tabs with a dot.
    void setup_change_marks();
    // Settings arrived in the image (download, file, backup): the session takes
    // them (SettingsSession::arrive), then the pages show them.
    void settings_arrived();
    void show_arrival(const TNormalised &arrival);
    // Changes count from the image now (an upload's end, new settings).
    void set_baseline_as_is();
    void schedule_change_marks();
    bool marks_scheduled_ = false;
    QList<QPointer<QWidget>> marked_;
    QIcon changed_icon_;  // the dot on a tab with changed fields
    QPushButton *changes_button_ = nullptr;
    void retranslate_changes();
public:
    // Marks the changed fields and tabs now.
    void refresh_change_marks();
    // The settings as last read, loaded or written; null before any.
    const SettingRecords *settings_baseline() const
    {
        return settings_.document().has_baseline() ? &settings_.document().baseline() : nullptr;
    }
    const SettingsDocument &settings_document() const { return settings_.document(); }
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

    QObject *model_owner = nullptr;
    QWidget *page_parent = nullptr;
    QPointer<NRFBeaconsStateWidget> radio_tag_widget;  // the radio tag state page, when built
    // The device-dependent settings tabs, as the search finds their settings.
    QPointer<QWidget> can_settings_tab_;
    QPointer<QWidget> radio_tag_settings_tab_;
    QPointer<QWidget> radio_tag_state_tab_;
    // Every tab the last assembly added, and the state group each state tab polls.
    QList<QPointer<QWidget>> device_tabs_;
    QHash<QWidget *, int> state_groups_;
    // The CAN co-processor information label of the "CAN" settings tab, while it exists.
    QPointer<QLabel> can_info_label;

    StatusLine *status_ = nullptr;     // the result that stays, routine texts beside it, the history
    QString last_result;                // the last text that was not routine
    bool result_ends_connection_ = false;  // the device starts over after last_result

    // The CAN co-processor update.
    std::unique_ptr<CanUpdate::Host> can_host_;
    CanUpdate *can_update_ = nullptr;
    QPointer<QProgressDialog> can_progress_;  // while the service is asked
    QEventLoop *can_exchange_wait_ = nullptr;
    QString can_login_, can_password_;        // until the service answers
    bool can_remember_ = false, can_remembered_ = false;
    TCan_boot_inf last_can_info{};
    bool can_info_known = false;
    Can_service_config can_service_ = Can_service_config::defaults();
    std::unique_ptr<Secret_store> secret_store_;

    // --- Front labels on the production line (label_actions.cpp) ---
public:
    // The label printer and page; its output file, when set, takes the page
    // instead of the printer.
    TLabelPrinterSettings &label_printer_settings() { return label_settings; }
public slots:
    void on_PrinterSettingsBtn_clicked();
    void on_LabelButton_clicked();
    // Shows or hides the two label buttons, and remembers the choice.
    void set_production_line(bool on);
private:
    void setup_label_printing();
    void retranslate_label_printing();
    void use_label_printer(const QString &name);
    TLabelPrinterSettings label_settings;
    QCheckBox *production_line_check = nullptr;
    // --- end of front labels ---

    // What a user sees around the window: Qt's own texts in the window's
    // language, a status bar and title that follow a language switch, the PIN
    // dialog's wording, and the tree sections kept open through page rebuilds.
    void install_qt_translation();
    void show_status(std::function<QString()> text);
    QString state_status() const;
    QString pin_device_name() const;
    void remember_sections();
    void restore_sections();
    QTranslator qt_translator;
    bool qt_translator_installed = false;
    QHash<QString, QHash<QString, bool>> section_states;  // device type and view, row path: expanded
    int pages_type_ = 0;  // the device type the pages were assembled for

    // --- The settings upload's backup and read-back (upload_guard.cpp) ---
private:
    void start_guarded_upload();
    // What the guarded upload asks and tells the window.
    void step_begun(GuardedUpload::Step step) override;
    bool may_send() override;
    bool send_without_backup(const GuardedUpload::BackupFailure &why) override;
    void sent() override;
    void finished(const GuardedUpload::Result &result) override;
    // What the user chose after an upload the device holds otherwise.
    enum class UploadRetry { None, SendAgain, RestoreBackup };
    UploadRetry show_upload_differences(const QList<TSettingDifference> &diffs);
    // The backup of the last upload into the image, for sending it back; false (and said) when it cannot be read.
    bool load_upload_backup();
    std::unique_ptr<GuardedUpload> upload_;
    // --- end of the guarded upload ---

    // --- Where the settings came from (upload_guard.cpp) ---
    // The connected tracker as the source of what the pages show now.
    TSettingsSource tracker_source();
    // The settings may go to the connected tracker: theirs, or the user said
    // so, naming both; false (and said) when nothing is to go.
    bool confirm_upload_target();
    // The connected tracker's IMEI is read: the source read before it named
    // it gets its IMEI; the title, the status and the log view say whose
    // values they show.
    void tracker_identified();
    DeviceSession::Ticket source_ticket_ = 0;  // the connection a source without IMEI was read on
    bool upload_target_confirmed_ = false;     // asked before the upload began
    QString log_imei_;                         // whose log the log view shows; empty: not known
    DeviceSession::Ticket log_ticket_ = 0;     // the connection it was read on
    // --- end of where the settings came from ---

    // --- Settings prepared without a device (offline_settings.cpp) ---
public:
    // The device type whose settings are prepared without a device; 0 while none.
    quint8 offline_device_type() const { return offline_type_; }
public slots:
    // "Новые настройки для типа…": fresh settings of a chosen type.
    void new_offline_settings();
private:
    void setup_offline_settings();
    void retranslate_offline_settings();
    // Offered only while no device is connected.
    void update_offline_offer();
    // The pages of this type over a fresh image, with no device.
    void start_offline_settings(quint8 code);
    void end_offline_settings();
    // Loads a file with no device: its type is told from its records.
    bool open_offline_settings_file(const QString &path);
    // Which of these types (with a note after each name); 0 when cancelled.
    quint8 ask_device_type(const QString &question, const QVector<quint8> &types,
                           const QStringList &notes = QStringList());
    QString offline_title() const;
    static QString device_type_name(int code);
    QPushButton *new_settings_button_ = nullptr;
    quint8 offline_type_ = 0;
    // --- end of settings without a device ---

    // --- The user's work kept (work_care.cpp): a question before unsaved
    // settings are lost, the recent settings files, and the window as it was
    // left: size and place, language, and the tabs last shown ---
public:
    // True when the pages hold settings that were neither sent to the device
    // nor saved to a file since they were last read, loaded, sent or saved.
    bool has_unsaved_changes() const;
    // The settings files last opened or saved, newest first.
    QStringList recent_files() const;
    static constexpr int kRecentFiles = 8;
protected:
    void closeEvent(QCloseEvent *event) override;
private:
    void setup_work_care();
    void retranslate_work_care();
    void restore_window();
    void remember_window();
    // Asks what to do with unsaved settings; false when the user stays.
    bool ask_to_keep_changes();
    // The save dialog and the file; false when cancelled or not written.
    bool save_settings_as();
    // A settings file loaded: kept as it is, and first of the recent files.
    void settings_file_opened(const QString &path);
    void add_recent_file(const QString &path);
    void set_recent_files(const QStringList &paths);
    void fill_recent_menu();
    void open_recent_file(const QString &path);
    QMenu *file_menu_ = nullptr;
    QMenu *help_menu_ = nullptr;
    QAction *about_action_ = nullptr;
    QMenu *recent_menu_ = nullptr;
    QAction *open_action_ = nullptr;
    QAction *save_action_ = nullptr;
    // "Журнал заданий…": what fleet jobs and the production line did.
    QAction *journal_action_ = nullptr;
    void show_journal();
    // --- end of the user's work kept ---
};
