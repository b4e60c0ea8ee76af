// Page assembly per device type, the state tab to state group mapping, the
// navigation buttons and the language switch.
#include "mainwindow.h"
#include "nrf_beacons_settings_widget.h"
#include "recording_translator.h"
#include "settings_pages.h"
#include "settings_search.h"
#include "ui_mainwindow.h"
#include "status_line.h"

#include "can_update_controller.h"
#include "connection_window.h"
#include "nrf_beacons_state_widget.h"
#include "offline_controller.h"
#include "state_pages.h"
#include "translation_settings_widget.h"
#include "usb_handler.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QTreeView>

#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A tree view's name for the sections kept open: its object name, or the tab
// it sits on (the rebuilt views of device-dependent tabs have none).
QString view_key(const QTreeView *view)
{
    if (!view->objectName().isEmpty())
        return view->objectName();
    for (const QWidget *w = view; w->parentWidget(); w = w->parentWidget()) {
        const QWidget *stack = w->parentWidget();
        if (auto *tabs = qobject_cast<const QTabWidget *>(stack->parentWidget())) {
            const int i = tabs->indexOf(const_cast<QWidget *>(w));
            if (i >= 0)
                return tabs->objectName() + QLatin1Char('/') + QString::number(i);
        }
    }
    return QString();
}

// Every row with children, with its path of row numbers ("2", "2/0").
void for_each_section(const QAbstractItemModel *model, const QModelIndex &parent, const QString &path,
                      const std::function<void(const QModelIndex &, const QString &)> &visit)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (model->rowCount(index) == 0)
            continue;
        const QString here = path.isEmpty() ? QString::number(r) : path + QLatin1Char('/') + QString::number(r);
        visit(index, here);
        for_each_section(model, index, here, visit);
    }
}

} // namespace

// Kept per device type: the same row of another type's page is another section.
void MainWindow::remember_sections()
{
    for (QTreeView *view : ui->stackedWidget->findChildren<QTreeView *>()) {
        const QString key = QString::number(pages_type_) + QLatin1Char('|') + view_key(view);
        if (key.isEmpty() || !view->model())
            continue;
        QHash<QString, bool> &states = section_states[key];
        states.clear();
        for_each_section(view->model(), QModelIndex(), QString(),
                         [&](const QModelIndex &index, const QString &path) { states[path] = view->isExpanded(index); });
    }
}

void MainWindow::restore_sections()
{
    for (QTreeView *view : ui->stackedWidget->findChildren<QTreeView *>()) {
        const QString key = QString::number(pages_type_) + QLatin1Char('|') + view_key(view);
        const auto states = section_states.constFind(key);
        if (key.isEmpty() || !view->model() || states == section_states.constEnd())
            continue;
        for_each_section(view->model(), QModelIndex(), QString(), [&](const QModelIndex &index, const QString &path) {
            const auto state = states->constFind(path);
            if (state != states->constEnd())
                view->setExpanded(index, *state);
        });
    }
}

StatePageContext MainWindow::page_context() const
{
    StatePageContext ctx;
    ctx.data = const_cast<DeviceData *>(&data_);
    ctx.device_online = device_->online_flag();
    ctx.engine = engine_;
    ctx.model_owner = model_owner;
    ctx.page_parent = page_parent;
    auto *self = const_cast<MainWindow *>(this);
    ctx.confirm = [self](const QString &question) { return self->confirm_command(question); };
    ctx.on_state_pass = [self](QObject *context, std::function<void()> repaint) {
        connect(self, &MainWindow::state_upd, context, [repaint] { repaint(); });
    };
    return ctx;
}

void MainWindow::discard_pages()
{
    search_box_->invalidate();
    remember_sections();
    // The old pages go later; until then they may still be refreshed, which
    // only shows (no page writes what it shows).
    if (model_owner)
        model_owner->deleteLater();
    if (page_parent)
        page_parent->deleteLater();
    model_owner = nullptr;
    page_parent = nullptr;
#ifdef __GLIBC__
    // glibc keeps what the old pages free for the process; once they are gone,
    // it goes back to the system.
    QTimer::singleShot(1000, this, [] { malloc_trim(0); });
#endif
}

void MainWindow::assemble_pages(int device_type)
{
    pages_type_ = device_type;
    data_.apply_device_type(device_type);
    const TDeviceCaps caps = data_.caps();

    page_parent = new QWidget(this);
    page_parent->setObjectName(QStringLiteral("page_parent"));
    page_parent->hide();
    model_owner = new QObject(this);
    model_owner->setObjectName(QStringLiteral("model_owner"));
    const StatePageContext ctx = page_context();

    build_system_page(ui->StateSysView, ctx);
    build_navigation_page(ui->StateNavView, ctx);
    build_io_page(ui->StateIOView, ctx);
    build_network_page(ui->StateNetView, ctx);

    // The device-dependent tabs of the last assembly go; each state tab is
    // known by its page, never by its title.
    for (const QPointer<QWidget> &page : qAsConst(device_tabs_)) {
        if (!page)
            continue;
        for (QTabWidget *tabs : {ui->sysStateTabs, ui->sysSettingsTabs}) {
            const int i = tabs->indexOf(page);
            if (i >= 0)
                tabs->removeTab(i);
        }
        page->deleteLater();
    }
    device_tabs_.clear();
    state_groups_.clear();
    state_groups_.insert(ui->System, 0);
    state_groups_.insert(ui->Navigation, 1);
    state_groups_.insert(ui->IO, 2);
    state_groups_.insert(ui->Network, 3);
    QTabWidget *state = ui->sysStateTabs;
    // Named, so that the tab last shown is remembered whatever the language.
    auto add_state_tab = [&](QWidget *page, const QString &title, int group, const char *name) {
        if (!page)
            return;
        page->setObjectName(QLatin1String(name));
        state->addTab(page, title);
        device_tabs_ << page;
        state_groups_.insert(page, group);
    };
    if (caps.has_can_values)
        add_state_tab(build_can_table(1, ctx), tr("CAN числовые"), 4, "CanValues");
    if (caps.has_can_lamps)
        add_state_tab(build_can_table(2, ctx), tr("CAN приборы"), 5, "CanLamps");
    if (caps.has_can_states)
        add_state_tab(build_can_table(3, ctx), tr("CAN охрана"), 6, "CanStates");
    if (caps.has_can_special)
        add_state_tab(build_can_table(4, ctx), tr("CAN спецтехника"), 7, "CanSpecial");
    if (caps.has_extension_board)
        add_state_tab(build_extension_unit_page(ctx), tr("Блок расширения"), 10, "ExtensionUnit");
    radio_tag_widget = nullptr;
    radio_tag_state_tab_ = nullptr;
    if (caps.has_radio_tags) {
        if (NRFBeaconsStateWidget *tags = build_radio_tag_page(ctx)) {
            // 96 tag rows: the page scrolls rather than stretching the window.
            auto *scroll = new QScrollArea(page_parent);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setBackgroundRole(QPalette::Light);
            scroll->setWidgetResizable(true);
            scroll->setWidget(tags);
            radio_tag_widget = tags;
            radio_tag_state_tab_ = scroll;
            add_state_tab(scroll, tr("Радиометки"), 12, "RadioTagState");
        }
    }

    // The fixed settings pages.
    SettingsPageContext settings_ctx;
    settings_ctx.data = &data_;
    settings_ctx.caps = caps;
    settings_ctx.window = this;
    settings_ctx.model_owner = model_owner;
    settings_ctx.language = language;
    settings_pages::build_network_page(ui->SetConnectionView, settings_ctx);
    TranslationSettingsWidget::install(ui->TranslationScrollArea, &data_, language, this);
    settings_pages::build_track_page(ui->SetTrackView, settings_ctx);
    settings_pages::build_power_page(ui->SetPowerView, settings_ctx);
    settings_pages::build_security_page(ui->SetSecurityView, settings_ctx);
    settings_pages::build_geozones_page(ui->SetGeozoneView, settings_ctx);
    settings_pages::build_sensors_page(ui->SetSensorsView, settings_ctx);
    settings_pages::build_scenarios_page(ui->SetScenariesView, settings_ctx);

    // Device-dependent settings tabs.
    QTabWidget *settings = ui->sysSettingsTabs;
    can_->set_info_label(nullptr);
    if (caps.has_can) {
        QLabel *info = nullptr;
        QWidget *page = settings_pages::build_can_page(settings_ctx, &info);
        can_->set_info_label(info);
        page->setObjectName(QStringLiteral("CanSettings"));
        settings->addTab(page, QStringLiteral("CAN"));
        can_settings_tab_ = page;
        device_tabs_ << page;
    }
    if (caps.has_radio_tags) {
        auto *page = new NRFBeaconsSettingsWidget(settings_ctx);
        page->setMinimumWidth(640);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setBackgroundRole(QPalette::Light);
        scroll->setWidgetResizable(true);
        scroll->setWidget(page);
        connect(this, &MainWindow::update_set_views, page, &NRFBeaconsSettingsWidget::GetData);
        scroll->setObjectName(QStringLiteral("RadioTagSettings"));
        settings->addTab(scroll, tr("Радиометки"));
        radio_tag_settings_tab_ = scroll;
        device_tabs_ << scroll;
    }
    set_device_widgets_enabled();
    restore_sections();
    schedule_change_marks();
}

void MainWindow::if_dev_type_received()
{
    can_->forget_info();
    // The records kept follow the new type's, unless there is work to lose.
    const bool kept = !settings_.has_unsaved_changes();
    discard_pages();
    // The image is not this device's until its settings are read, but it
    // still is its source's: changes count from what was read or loaded
    // (the title says whose values the pages show). Edits not saved yet are
    // the user's work and keep their marks and list of changes on the new pages.
    if (kept && settings_.document().source().kind == TSettingsSource::None)
        settings_.forget();
    // What is kept is brought into this type's ranges before its pages show it.
    data_.apply_device_type(data_.device_type());
    const SettingRecords shown = settings_.normalise().records;
    assemble_pages(data_.device_type());
    if (kept)
        settings_.keep(shown);
    if (data_.caps().has_can)
        engine_->can_info_req = true;
}

void MainWindow::on_CurrentTabChanged(int)
{
    QWidget *page = ui->sysStateTabs->currentWidget();
    const int group = state_groups_.value(page, -1);
    if (group >= 0)
        engine_->current_state_group = group;
    if (radio_tag_widget)
        radio_tag_widget->SetCanBeUpdated(page && page == radio_tag_state_tab_);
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
    discard_pages();
    language = quint8(ui->LanguageCombo->currentData().toInt());
    // Removed and installed again, so that every widget hears of the change.
    QApplication::removeTranslator(texts_);
    texts_->set_english(language == 1);
    QApplication::installTranslator(texts_);
    search_box_->retranslate();
    retranslate_changes();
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
    assemble_pages(offline_->type() != 0 ? offline_->type() : data_.device_type());
    ui->ConnectToDevice->setText(device_->online() ? tr("Отключиться") : tr("Соединиться"));
    status_->retranslate();
}
