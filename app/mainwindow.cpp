#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "can_credentials.h"
#include "connection_window.h"
#include "engine_thread.h"
#include "pexo_config.h"
#include "qt_compat.h"
#include "usb_handler.h"

#include <QLabel>
#include <QApplication>
#include <QMetaType>
#include <QProgressBar>
#include <QSettings>
#include <QTimer>

const char MainWindow::kVersion[] = "1.19";

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    set_title();
    ui->PexoLogo->setPixmap(QPixmap(QStringLiteral(":/icons/Pexo_logo.png")));
    ui->LanguageCombo->addItem(QStringLiteral("Russian"), 0);
    ui->LanguageCombo->addItem(QStringLiteral("English"), 1);
    // Were it missing, "English" would silently stay Russian.
    if (!load_catalogue(&translator, QCoreApplication::applicationDirPath()))
        qWarning("The English catalogue QtLanguage_en.qm is missing");
    install_qt_translation();

    ui->LabelButton->hide();
    ui->PrinterSettingsBtn->hide();
    ui->DelvanorLogol->hide();
    ui->LiratLogo->hide();
    setup_label_printing();

    progress_bar = new QProgressBar(this);
    progress_bar->setAlignment(Qt::AlignRight);
    progress_bar->setTextVisible(false);
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setFixedHeight(10);
    progress_bar->setFixedWidth(200);
    activity_label = new QLabel(this);
    activity_label->setObjectName(QStringLiteral("activity"));
    activity_label->setEnabled(false);  // drawn grey: it only shows that polling goes on
    activity_label->setFixedWidth(260);
    ui->statusBar->addPermanentWidget(activity_label);
    ui->statusBar->addPermanentWidget(progress_bar);

    ui->UpdateFirmware->hide();
    ui->DownloadSettings->hide();
    ui->UploadSettings->hide();

    // The engine translates its own status texts with this (read-only) catalogue,
    // so no translator is installed or removed while its thread translates.
    engine_ = new usb_handler(&data_);
    engine_->set_translator(&translator);

    state_timer = new QTimer(this);
    connect(state_timer, &QTimer::timeout, engine_, &usb_handler::on_regular_timer, Qt::DirectConnection);
    state_timer->start(1000);
    can_service_ = Can_service_config::from_settings(QSettings());
    can_info_timer = new QTimer(this);
    connect(can_info_timer, &QTimer::timeout, engine_, &usb_handler::download_can_info, Qt::DirectConnection);

    usb_handler *e = engine_;
    connect(this, &MainWindow::Start_device_connection, e, &usb_handler::start_connection, Qt::DirectConnection);
    connect(this, &MainWindow::Stop_device_connection, e, &usb_handler::stop_connection, Qt::DirectConnection);
    // Direct: the new PIN is in place before the connect request that follows it.
    connect(this, &MainWindow::device_pin, e, &usb_handler::on_device_pin, Qt::DirectConnection);
    connect(this, &MainWindow::start_update_state, e, &usb_handler::on_start_update_state, Qt::DirectConnection);
    connect(this, &MainWindow::stop_update_state, e, &usb_handler::on_stop_update_state, Qt::DirectConnection);
    connect(this, &MainWindow::download_settings, e, &usb_handler::on_download_settings, Qt::DirectConnection);
    connect(this, &MainWindow::upload_settings, e, &usb_handler::on_upload_settings, Qt::DirectConnection);
    connect(this, &MainWindow::Start_firmware_update, e, &usb_handler::update_firmware);
    connect(this, &MainWindow::start_add_dallas_keys, e, &usb_handler::on_start_add_keys);
    connect(this, &MainWindow::stop_add_dallas_keys, e, &usb_handler::on_stop_add_keys);
    connect(this, &MainWindow::start_add_dallas_temp, e, &usb_handler::on_start_add_temp);
    connect(this, &MainWindow::stop_add_dallas_temp, e, &usb_handler::on_stop_add_temp);
    connect(this, &MainWindow::download_log, e, &usb_handler::on_download_log);
    connect(this, &MainWindow::update_can_firmware, e, &usb_handler::upload_can_fw_to_device);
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
    connect(e, &usb_handler::can_upd_fail, this, &MainWindow::if_can_upd_fail);
    connect(e, &usb_handler::operation_done, this, &MainWindow::on_operation_done);
    connect(e, &usb_handler::settings_copy, this, &MainWindow::if_settings_copy);

    connect_window_ = new connection_window(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                                      | Qt::CustomizeWindowHint);
    connect(connect_window_, &connection_window::start_connection, e, &usb_handler::start_connection);
    connect(connect_window_, &connection_window::sendServerParameters, e, &usb_handler::update_server_param);

    connect(ui->sysStateTabs, &QTabWidget::currentChanged, this, &MainWindow::on_CurrentTabChanged);
    // Changing a tab cancels a running group read at once.
    connect(ui->sysStateTabs, &QTabWidget::currentChanged, e, &usb_handler::on_irq, Qt::DirectConnection);
    connect(ui->sysSettingsTabs, &QTabWidget::currentChanged, e, &usb_handler::on_irq, Qt::DirectConnection);
    connect(ui->LanguageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::change_language);

    device_online = 0;
    show_status([this] { return state_status(); });

    assemble_pages(36);

    engine_thread_.reset(new EngineThread(engine_));
    // The first dispatcher pass as soon as the worker runs.
    QMetaObject::invokeMethod(engine_, "main_loop", Qt::QueuedConnection);
    emit start_update_state();
    engine_->current_state_group = 0;
}

MainWindow::~MainWindow()
{
    // Nothing of ours reaches the engine once it starts stopping.
    state_timer->stop();
    can_info_timer->stop();
    disconnect(this, nullptr, engine_, nullptr);
    disconnect(connect_window_, nullptr, engine_, nullptr);
    disconnect(ui->sysStateTabs, nullptr, engine_, nullptr);
    disconnect(ui->sysSettingsTabs, nullptr, engine_, nullptr);
    disconnect(engine_, nullptr, this, nullptr);
    engine_thread_.reset();
    engine_ = nullptr;
    delete ui;
}

QString MainWindow::version_title() const
{
    return tr("Конфигуратор ") + QLatin1String(kVersion);
}

void MainWindow::set_title()
{
    if (device_online && !device_title.isEmpty())
        setWindowTitle(version_title() + QStringLiteral(" - ") + device_title);
    else
        setWindowTitle(version_title());
}

bool MainWindow::load_catalogue(QTranslator *catalogue, const QString &program_dir)
{
    const QString installed = program_dir + QStringLiteral("/../share/pexo-configurator/translations");
    // That exact name only: no shorter names tried after it ("/" never occurs
    // in the name).
    return catalogue->load(QStringLiteral("QtLanguage_en"), installed, QStringLiteral("/"), QStringLiteral(".qm"))
           || catalogue->load(QStringLiteral(":/QtLanguage_en.qm"));
}

void MainWindow::install_qt_translation()
{
    if (qt_translator_installed)
        QApplication::removeTranslator(&qt_translator);
    qt_translator_installed = false;
    if (language != 0)
        return;  // Qt's own texts are English already
    // Debian keeps Qt's catalogues where Qt says; the Windows deployment puts
    // them beside the program.
    const QString exe_dir = QCoreApplication::applicationDirPath();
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
    status_text = std::move(text);
    last_result = status_text();
    ui->statusBar->showMessage(last_result);
}

QString MainWindow::state_status() const
{
    if (device_online)
        return QCoreApplication::translate("usb_handler", "Устройство подключено");
    return connection_serial > 0 ? tr("Устройство отключено") : tr("Соединение не установлено");
}
