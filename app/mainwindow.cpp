#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "can_update_controller.h"
#include "connection_window.h"
#include "configurator_handler_port.h"
#include "serial_port_choice.h"
#include "engine_thread.h"
#include "label_controller.h"
#include "log_folder_action.h"
#include "log_search.h"
#include "offline_controller.h"
#include "page_assembly.h"
#include "param_dictionary.h"
#include "recording_translator.h"
#include "settings_provenance.h"
#include "session_log.h"
#include "settings_menu.h"
#include "settings_search.h"
#include "settings_search_control.h"
#include "change_marks.h"
#include "status_line.h"
#include "translation_settings_widget.h"
#include "pexo_config.h"
#include "qt_compat.h"
#include "upload_controller.h"
#include "usb_handler.h"
#include "work_care.h"

#include <QLabel>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmapCache>
#include <QStatusBar>
#include <QThread>
#include <QMetaType>
#include <QProgressBar>
#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSettings>
#include <QTimer>

const char *const MainWindow::kVersion = pexo_config::version;

// What the features ask of the window, and nothing more of it.
struct MainWindow::Frame : WindowFrame {
    explicit Frame(MainWindow *window) : w(window) {}
    QWidget *dialog_parent() override { return w; }
    bool english() const override { return w->language == 1; }
    void show_result(const QString &text) override { w->show_result(text); }
    void show_status(std::function<QString()> text) override { w->show_status(std::move(text)); }
    void begin_transfer(int operation, const char *text) override { w->begin_transfer(operation, text); }
    void end_transfer() override { w->end_transfer(); }
    void transfer_done(int operation, int result) override { w->transfer_done(operation, result); }
    void set_progress(int percent) override { w->progress_bar->setValue(percent); }
    void refresh_title() override { w->set_title(); }
    void settings_arrived() override { w->settings_arrived(); }
    void show_arrival(const TNormalised &arrival) override { w->show_arrival(arrival); }
    void take_as_is() override { w->set_baseline_as_is(); }
    void discard_pages() override { w->pages_->discard(); }
    void assemble_pages(int device_type) override { w->pages_->assemble(device_type); }
    const SettingsIndex &settings_index() const override { return w->search_box_->index(); }
    QString device_name() const override { return w->device_name(); }
    QString ask_save_name(FileKind kind, const QString &filter, const QString &suffix, const QString *whose) override
    {
        return w->ask_save_name(kind, filter, suffix, whose);
    }
    MainWindow *w;
};

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // Qt keeps the style's drawn pieces of every page it has painted, up to
    // 10 MB: more than the window's own widgets. What one screen shows fits in
    // 1 MB, and drawing them again is quick (the page benchmark's times hold).
    QPixmapCache::setCacheLimit(1024);
    // Before the form: its texts are noted in both languages too.
    // Were it missing, "English" would silently stay Russian.
    if (!load_catalogue(&translator, QCoreApplication::applicationDirPath()))
        qWarning("The English catalogue QtLanguage_en.qm is missing");
    texts_ = new RecordingTranslator(&translator, this);
    const TParamInfo *params = param_table();
    for (int i = 0; i < kParamCount; ++i)
        texts_->note(QString::fromUtf8(params[i].name_ru), QString::fromUtf8(params[i].name_en));
    QApplication::installTranslator(texts_);
    // The engine translates its own status texts with this (read-only) catalogue,
    // so no translator is installed or removed while its thread translates.
    engine_ = new usb_handler(&data_);
    // Through the noting translator: a result it sends in English is found
    // again by its source when the language changes.
    engine_->set_translator(texts_);
    // Before anyone else hears the engine (and before any part of the window
    // asks whether a device is connected): its account of the device is
    // settled when their slots run.
    device_ = new DeviceSession(engine_, data_, this);
    frame_ = std::make_unique<Frame>(this);
    // Before the window hears of operations: the upload's steps are its own.
    upload_ = std::make_unique<UploadController>(*device_, settings_, *frame_);
    // Not installed: the window reads the tool's words through it alone.
    if (!tool_texts_.load(QStringLiteral(":/pexo-tool_ru.qm")))
        qWarning("pexo-tool's Russian messages are missing: the device's refusals stay in English");
    // Before the form: installed later, it would tell every widget of a
    // language change.
    install_qt_translation();
    ui->setupUi(this);
    set_title();
    ui->PexoLogo->setPixmap(QPixmap(QStringLiteral(":/icons/Pexo_logo.png")));
    ui->LanguageCombo->addItem(QStringLiteral("Russian"), 0);
    ui->LanguageCombo->addItem(QStringLiteral("English"), 1);
    setup_settings_search();
    setup_change_marks();

    ui->LabelButton->hide();
    ui->PrinterSettingsBtn->hide();
    ui->DelvanorLogol->hide();
    ui->LiratLogo->hide();

    progress_bar = new QProgressBar(this);
    progress_bar->setAlignment(Qt::AlignRight);
    progress_bar->setTextVisible(false);
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setFixedHeight(10);
    progress_bar->setFixedWidth(200);
    status_ = new StatusLine(ui->statusBar, texts_);
    ui->statusBar->addPermanentWidget(progress_bar);

    can_ = std::make_unique<CanUpdateController>(*device_, status_, *frame_);
    labels_ = std::make_unique<LabelController>(*device_, *frame_, ui->LabelButton, ui->PrinterSettingsBtn,
                                                ui->verticalLayout);
    offline_ = std::make_unique<OfflineController>(*device_, settings_, *frame_, ui->horizontalLayout_3,
                                                   ui->SettingsFromFile, [this] { return work_->ask_to_keep_changes(); });
    connect(offline_.get(), &OfflineController::started, can_.get(), &CanUpdateController::forget_info);
    connect(upload_.get(), &UploadController::settings_sent, can_.get(), &CanUpdateController::settings_took_effect);

    ui->UpdateFirmware->hide();
    ui->DownloadSettings->hide();
    ui->UploadSettings->hide();


    state_timer = new QTimer(this);
    connect(state_timer, &QTimer::timeout, engine_, &usb_handler::on_regular_timer, Qt::DirectConnection);
    state_timer->start(1000);

    usb_handler *e = engine_;
    connect(this, &MainWindow::Start_device_connection, e, &usb_handler::start_connection, Qt::DirectConnection);
    connect(this, &MainWindow::Stop_device_connection, e, &usb_handler::stop_connection, Qt::DirectConnection);
    // Direct: the new PIN is in place before the connect request that follows it.
    connect(this, &MainWindow::device_pin, e, &usb_handler::on_device_pin, Qt::DirectConnection);
    connect(this, &MainWindow::start_update_state, e, &usb_handler::on_start_update_state, Qt::DirectConnection);
    connect(this, &MainWindow::stop_update_state, e, &usb_handler::on_stop_update_state, Qt::DirectConnection);
    connect(this, &MainWindow::download_settings, e, &usb_handler::on_download_settings, Qt::DirectConnection);
    connect(this, &MainWindow::Start_firmware_update, e, &usb_handler::update_firmware);
    connect(this, &MainWindow::start_add_dallas_keys, e, &usb_handler::on_start_add_keys);
    connect(this, &MainWindow::stop_add_dallas_keys, e, &usb_handler::on_stop_add_keys);
    connect(this, &MainWindow::start_add_dallas_temp, e, &usb_handler::on_start_add_temp);
    connect(this, &MainWindow::stop_add_dallas_temp, e, &usb_handler::on_stop_add_temp);
    connect(this, &MainWindow::download_log, e, &usb_handler::on_download_log);
    connect(e, &usb_handler::device_connected, this, &MainWindow::if_Device_connected);
    connect(e, &usb_handler::device_disconnected, this, &MainWindow::if_Device_disconnected);
    connect(e, &usb_handler::status_message, this, &MainWindow::if_status_bar_message);
    connect(e, &usb_handler::pin_request, this, &MainWindow::if_pin_request);
    connect(e, &usb_handler::state_updated, this, &MainWindow::if_State_updated);
    connect(e, &usb_handler::bar_percentage, this, &MainWindow::if_bar_percentage);
    connect(e, &usb_handler::settings_updated, this, &MainWindow::if_Settings_updated);
    connect(e, &usb_handler::log_data, this, &MainWindow::if_log_data);
    connect(e, &usb_handler::device_list, this, &MainWindow::if_Devlist_received);
    connect(e, &usb_handler::device_type_received, this, &MainWindow::if_dev_type_received);
    connect(e, &usb_handler::can_info, this, &MainWindow::if_can_info);
    connect(device_, &DeviceSession::operation_ended, this, &MainWindow::handle_operation_done);
    connect(device_, &DeviceSession::identified, this, &MainWindow::log_tracker_identified);

    connect_window_ = new connection_window(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                                      | Qt::CustomizeWindowHint);
    // Before the worker starts: its USB search lists the ports through the window's choice.
    e->link()->setSerialPortSource(connect_window_->port_choice()->link_source());
    connect(connect_window_, &connection_window::start_connection, e, &usb_handler::start_connection);
    connect(connect_window_, &connection_window::sendServerParameters, e, &usb_handler::update_server_param);

    connect(ui->sysStateTabs, &QTabWidget::currentChanged, this, &MainWindow::on_CurrentTabChanged);
    // Changing a tab cancels a running group read at once.
    connect(ui->sysStateTabs, &QTabWidget::currentChanged, e, &usb_handler::on_irq, Qt::DirectConnection);
    connect(ui->sysSettingsTabs, &QTabWidget::currentChanged, e, &usb_handler::on_irq, Qt::DirectConnection);
    connect(ui->LanguageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::change_language);

    // Routine texts of polling only while it goes on.
    connect(this, &MainWindow::start_update_state, status_, [this] { status_->set_polling(true); });
    connect(this, &MainWindow::stop_update_state, status_, [this] { status_->set_polling(false); });
    show_result(state_status());

    PageAssembly::Hooks hooks;
    hooks.language = [this] { return language; };
    hooks.confirm = [this](const QString &question) { return confirm_command(question); };
    hooks.on_state_pass = [this](QObject *context, std::function<void()> repaint) {
        connect(this, &MainWindow::state_upd, context, [repaint] { repaint(); });
    };
    hooks.on_refresh = refresh_on(this, &MainWindow::update_set_views);
    hooks.stop_refresh = [this](QObject *receiver) { disconnect(this, nullptr, receiver, nullptr); };
    hooks.add_key = [this] { add_key(); };
    hooks.add_temp_sensor = [this] { add_temp_sensor(); };
    hooks.update_can_fw = [this] { update_can_fw(); };
    hooks.can_info_label = [this](QLabel *info) { can_->set_info_label(info); };
    hooks.invalidate_search = [this] { search_->invalidate(); };
    hooks.schedule_marks = [this] { marks_->schedule(); };
    hooks.refresh_marks = [this] { refresh_change_marks(); };
    hooks.offer_device_widgets = [this] { set_device_widgets_enabled(); };
    pages_ = new PageAssembly(ui, this, std::move(hooks), data_, *device_, settings_, engine_, this);
    // The empty image as the pages show it, as if it had arrived.
    data_.apply_device_type(36);
    settings_.normalise();
    pages_->assemble(36);

    engine_thread_.reset(new EngineThread(engine_));
    // The first dispatcher pass as soon as the worker runs.
    QMetaObject::invokeMethod(engine_, "main_loop", Qt::QueuedConnection);
    emit start_update_state();
    engine_->current_state_group = 0;
    help_menu_ = ui->menuBar->addMenu(tr("Справка"));
    help_menu_->setObjectName(QStringLiteral("HelpMenu"));
    about_action_ = help_menu_->addAction(tr("О программе"), this, &MainWindow::show_about);
    about_action_->setObjectName(QStringLiteral("AboutAction"));
    new LogFolderAction(help_menu_, SessionLog::default_folder());
    new LogSearch(ui->LOGOutput, ui->verticalLayout_4);
    WorkCare::Widgets kept{this, ui->menuBar, ui->LanguageCombo, ui->sysStateTabs, ui->sysSettingsTabs};
    work_ = std::make_unique<WorkCare>(*device_, settings_, *frame_, texts_, kept,
                                       [this](const QString &path) { return offline_->open_file(path); });
    work_->file_menu()->addAction(status_->history_action());
    const auto show_settings = [this] {
        if (ui->stackedWidget->currentIndex() != 1) {
            ui->SystemSettings->setChecked(true);
            on_SystemSettings_clicked();
        }
    };
    new SettingsMenu(ui->menuBar, ui->DownloadSettings, show_settings, [this, show_settings] {
        show_settings();
        search_box_->start();
    });
}

MainWindow::~MainWindow()
{
    // Out of the application before the catalogue it reads goes with the members:
    // other threads (sockets' error texts) may be translating right now.
    QApplication::removeTranslator(texts_);
    // Nothing of ours reaches the engine once it starts stopping, nor the engine us.
    data_.set_settings_listener(nullptr);
    state_timer->stop();
    // The features go before the engine and the session they hear.
    work_.reset();
    offline_.reset();
    labels_.reset();
    can_.reset();
    upload_.reset();
    disconnect(this, nullptr, engine_, nullptr);
    disconnect(connect_window_, nullptr, engine_, nullptr);
    disconnect(ui->sysStateTabs, nullptr, engine_, nullptr);
    disconnect(ui->sysSettingsTabs, nullptr, engine_, nullptr);
    disconnect(engine_, nullptr, this, nullptr);
    disconnect(engine_, nullptr, device_, nullptr);
    engine_thread_.reset();
    engine_ = nullptr;
    // The engine translated with it until it stopped.
    delete texts_;
    texts_ = nullptr;
    delete ui;
}

QString MainWindow::version_title() const
{
    // The space at the end belongs to the translated text, so a translation has to keep it or the
    // version will stick to the word.
    return tr("Конфигуратор ") + QLatin1String(kVersion);
}

void MainWindow::set_title()
{
    if (device_->online()) {
        // Whose values the pages show, when they are not the connected tracker's.
        QString title = version_title();
        if (!device_->link().title.isEmpty())
            title += QStringLiteral(" - ") + device_->link().title;
        const QString shown = SettingsProvenance::pages_show(settings_.document().source(), device_->identity().imei);
        if (!shown.isEmpty())
            title += QStringLiteral(" - ") + shown;
        setWindowTitle(title);
    } else if (offline_ && offline_->type() != 0)
        setWindowTitle(offline_->title(version_title()));
    else
        setWindowTitle(version_title());
}

bool MainWindow::load_catalogue(QTranslator *catalogue, const QString &program_dir)
{
    // The path is relative to the program: started from /usr/bin, it looks in
    // /usr/share/pexo-configurator/translations. The copy in the program's resources is tried only
    // when that load fails, and false means that neither was found.
    const QString installed = program_dir + QStringLiteral("/../share/pexo-configurator/translations");
    // That exact name only: no shorter names tried after it ("/" never occurs
    // in the name).
    return catalogue->load(QStringLiteral("QtLanguage_en"), installed, QStringLiteral("/"), QStringLiteral(".qm"))
           || catalogue->load(QStringLiteral(":/QtLanguage_en.qm"));
}

void MainWindow::install_qt_translation()
{
    // Taken out before it is loaded again, so this can be called repeatedly. The flag records a
    // real installation, so a translator that was never installed is not removed.
    if (qt_translator_installed)
        QApplication::removeTranslator(&qt_translator);
    qt_translator_installed = false;
    if (language != 0)
        return;  // Qt's own texts are English already
    // Debian keeps Qt's catalogues where Qt says; the Windows deployment puts
    // them beside the program.
    const QString exe_dir = QCoreApplication::applicationDirPath();
    // Tried in this order, and the first directory with a loadable catalogue wins. If none has
    // one, the flag stays false and Qt's own texts remain English.
    const QStringList dirs = {qt_translations_dir(),
                              exe_dir + QStringLiteral("/translations"), exe_dir};
    for (const QString &dir : dirs) {
        if (qt_translator.load(QStringLiteral("qtbase_ru"), dir)) {
            qt_translator_installed = QApplication::installTranslator(&qt_translator);
            return;
        }
    }
}

void MainWindow::show_status(std::function<QString()> text)
{
    last_result = text();
    status_->show_result(std::move(text));
}

QString MainWindow::state_status() const
{
    if (device_->online())
        return QCoreApplication::translate("usb_handler", "Устройство подключено");
    return device_->serial() > 0 ? tr("Устройство отключено") : tr("Соединение не установлено");
}

void MainWindow::setup_settings_search()
{
    SettingsIndex::Sources sources;
    sources.data = &data_;
    sources.page = [this](SettingsPage page) { return pages_ ? pages_->settings_page(page) : nullptr; };
    sources.other = [this](const QString &text) { return texts_->other_language(text); };
    sources.english = [this] { return language == 1; };
    sources.build = [this](QWidget *page) { pages_->build(page); };
    search_ = new SettingsSearchControl(std::move(sources), ui->sysSettingsPage, ui->gridLayout_3, ui->sysSettingsTabs,
                                        this);
    search_box_ = search_->box();
    connect(search_, &SettingsSearchControl::settings_wanted, this, [this] {
        if (ui->stackedWidget->currentIndex() != 1) {
            ui->SystemSettings->setChecked(true);
            on_SystemSettings_clicked();
        }
    });
}

void MainWindow::setup_change_marks()
{
    ChangeMarks::Sources sources;
    sources.data = &data_;
    sources.document = &settings_.document();
    sources.tabs = ui->sysSettingsTabs;
    sources.search = search_box_;
    sources.english = [this] { return language == 1; };
    marks_ = new ChangeMarks(std::move(sources), ui->sysSettingsPage, ui->horizontalLayout_3, 1, this);
    // After the widgets have shown what was read.
    connect(this, &MainWindow::update_set_views, marks_, &ChangeMarks::schedule, Qt::QueuedConnection);
}

void MainWindow::settings_arrived()
{
    show_arrival(settings_.arrive());
}

void MainWindow::show_arrival(const TNormalised &arrival)
{
    if (!arrival.adjustments.isEmpty())
        qDebug() << "Values adjusted on arrival:" << arrival.adjustments.size();
    emit update_set_views();
    refresh_change_marks();
}

void MainWindow::set_baseline_as_is()
{
    settings_.take_as_is();
    emit update_set_views();
    refresh_change_marks();
}

void MainWindow::refresh_change_marks()
{
    marks_->refresh();
}

void MainWindow::show_changes()
{
    marks_->show_changes();
}

// ---- The pages: assembled, rebuilt and navigated by PageAssembly ----

QWidget *MainWindow::build_page(QWidget *w)
{
    return pages_->build(w);
}

void MainWindow::build_all_pages()
{
    pages_->build_all();
}

void MainWindow::if_dev_type_received()
{
    can_->forget_info();
    pages_->take_device_type();
    if (data_.caps().has_can)
        engine_->can_info_req = true;
}

void MainWindow::on_CurrentTabChanged(int)
{
    if (pages_)  // tabs may change before the first assembly
        pages_->state_tab_changed();
}

void MainWindow::on_SystemState_clicked()
{
    ui->stackedWidget->setCurrentIndex(0);
    emit start_update_state();
    engine_->irq = false;
}

void MainWindow::on_SystemSettings_clicked()
{
    ui->stackedWidget->setCurrentIndex(1);
    engine_->irq = true;
    emit stop_update_state();
}

void MainWindow::on_SystemDiag_clicked()
{
    ui->stackedWidget->setCurrentIndex(2);
    emit stop_update_state();
    engine_->irq = true;
}

void MainWindow::change_language()
{
    const quint8 chosen = quint8(ui->LanguageCombo->currentData().toInt());
    pages_->rebuild_in_language(offline_->type() != 0 ? offline_->type() : data_.device_type(), [this, chosen] {
        language = chosen;
        // Removed and installed again, so that every widget hears of the change.
        QApplication::removeTranslator(texts_);
        texts_->set_english(language == 1);
        QApplication::installTranslator(texts_);
        install_qt_translation();
        ui->retranslateUi(this);
        // The features retranslate themselves on the change, now rather than later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        connect_window_->retranslate(language);
        set_title();
        ui->PexoLogo->setPixmap(QPixmap(tr(":/icons/Pexo_logo.png")));
        // Before the pages are rebuilt: the CAN tables name their rows in the
        // engine's language.
        engine_->set_current_language(language);
    });
    ui->ConnectToDevice->setText(device_->online() ? tr("Отключиться") : tr("Соединиться"));
    status_->retranslate();
}
