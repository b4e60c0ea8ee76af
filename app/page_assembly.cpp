// The window's pages per device type, filled when first shown, their sections
// and state groups, and their rebuilds.
#include "page_assembly.h"
#include "device_data.h"
#include "device_session.h"
#include "lazy_pages.h"
#include "nrf_beacons_settings_widget.h"
#include "nrf_beacons_state_widget.h"
#include "settings_pages.h"
#include "settings_session.h"
#include "state_pages.h"
#include "translation_settings_widget.h"
#include "ui_mainwindow.h"
#include "usb_handler.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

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
// Views of pages never built keep what was remembered of them.
void PageAssembly::remember_sections()
{
    for (QTreeView *view : ui->stackedWidget->findChildren<QTreeView *>()) {
        const QString key = QString::number(pages_type_) + QLatin1Char('|') + view_key(view);
        if (key.isEmpty() || !view->model() || view->model()->rowCount() == 0)
            continue;
        QHash<QString, bool> &states = section_states[key];
        states.clear();
        for_each_section(view->model(), QModelIndex(), QString(),
                         [&](const QModelIndex &index, const QString &path) { states[path] = view->isExpanded(index); });
    }
}

void PageAssembly::restore_sections(QWidget *page)
{
    QList<QTreeView *> views = page->findChildren<QTreeView *>();
    if (auto *self = qobject_cast<QTreeView *>(page))
        views.prepend(self);
    for (QTreeView *view : qAsConst(views)) {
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

StatePageContext PageAssembly::page_context() const
{
    StatePageContext ctx;
    ctx.data = &data_;
    ctx.device_online = device_.online_flag();
    ctx.engine = engine_;
    ctx.model_owner = model_owner;
    ctx.page_parent = page_parent;
    ctx.confirm = hooks_.confirm;
    ctx.on_state_pass = hooks_.on_state_pass;
    return ctx;
}

PageAssembly::PageAssembly(Ui::MainWindow *form, QWidget *host, Hooks hooks, DeviceData &data, DeviceSession &device,
                           SettingsSession &settings, usb_handler *engine, QObject *parent)
    : QObject(parent), ui(form), host_(host), hooks_(std::move(hooks)), data_(data), device_(device),
      settings_(settings), engine_(engine), pages_(new LazyPages(this))
{
    connect(pages_, &LazyPages::page_built, this, &PageAssembly::page_built);
}

QWidget *PageAssembly::build(QWidget *page)
{
    return pages_->build(page);
}

void PageAssembly::build_all()
{
    pages_->build_all();
}

QWidget *PageAssembly::settings_page(SettingsPage page) const
{
    switch (page) {
    case SettingsPage::Connection: return ui->Connection;
    case SettingsPage::Transmission: return ui->tab;
    case SettingsPage::Track: return ui->Track;
    case SettingsPage::Power: return ui->PowerSaving;
    case SettingsPage::Security: return ui->Security;
    case SettingsPage::Geozones: return ui->Geozones;
    case SettingsPage::Sensors: return ui->Sensors;
    case SettingsPage::Scenarios: return ui->Scenaries;
    case SettingsPage::Can: return can_settings_tab_;
    case SettingsPage::RadioTags: return radio_tag_settings_tab_;
    case SettingsPage::None: break;
    }
    return nullptr;
}

void PageAssembly::page_built(QWidget *page)
{
    restore_sections(page);
    // Buttons that need a device, made now, are offered as the others are.
    const bool ready = device_.online() && device_.operation() < 0;
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->property(kNeedsDeviceProperty).toBool())
            w->setEnabled(ready);
    // Its changed fields in bold from the first paint.
    if (ui->sysSettingsTabs->isAncestorOf(page))
        hooks_.refresh_marks();
}

void PageAssembly::discard()
{
    hooks_.invalidate_search();
    remember_sections();
    pages_->forget();
    // The form's views let their old rows go with the old models; a page is
    // filled again when it is next shown.
    for (QTreeView *view : {ui->StateSysView, ui->StateNavView, ui->StateIOView, ui->StateNetView,
                            ui->SetConnectionView, ui->SetTrackView, ui->SetPowerView, ui->SetSecurityView,
                            ui->SetGeozoneView, ui->SetSensorsView, ui->SetScenariesView})
        view->setModel(nullptr);
    if (QWidget *old = ui->TranslationScrollArea->takeWidget()) {
        hooks_.stop_refresh(old);
        old->deleteLater();
    }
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

namespace {

// A device-dependent tab's page until it is filled: the page it gets fills it.
QWidget *page_holder()
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return holder;
}

void fill_holder(QWidget *holder, QWidget *page)
{
    if (page)
        holder->layout()->addWidget(page);
}

// 96 tag rows: the page scrolls rather than stretching the window.
QScrollArea *tag_scroll(QWidget *page)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setBackgroundRole(QPalette::Light);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

void PageAssembly::assemble(int device_type)
{
    pages_type_ = device_type;
    data_.apply_device_type(device_type);
    const TDeviceCaps caps = data_.caps();

    page_parent = new QWidget(host_);
    page_parent->setObjectName(QStringLiteral("page_parent"));
    page_parent->hide();
    model_owner = new QObject(this);
    model_owner->setObjectName(QStringLiteral("model_owner"));
    const StatePageContext ctx = page_context();
    pages_->hold();

    // Each page is filled when first shown: a start, a device type or a
    // language switch builds only what the user sees.
    pages_->add(ui->System, [this, ctx] { build_system_page(ui->StateSysView, ctx); });
    pages_->add(ui->Navigation, [this, ctx] { build_navigation_page(ui->StateNavView, ctx); });
    pages_->add(ui->IO, [this, ctx] { build_io_page(ui->StateIOView, ctx); });
    pages_->add(ui->Network, [this, ctx] { build_network_page(ui->StateNetView, ctx); });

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
    auto add_state_tab = [&](const QString &title, int group, const char *name, std::function<void(QWidget *)> fill) {
        QWidget *holder = page_holder();
        holder->setObjectName(QLatin1String(name));
        state->addTab(holder, title);
        device_tabs_ << holder;
        state_groups_.insert(holder, group);
        pages_->add(holder, [holder, fill] { fill(holder); });
        return holder;
    };
    const struct {
        quint8 shown;
        int kind, group;
        const char *title, *name;
    } can_tables[] = {{caps.has_can_values, 1, 4, QT_TRANSLATE_NOOP("MainWindow", "CAN числовые"), "CanValues"},
                      {caps.has_can_lamps, 2, 5, QT_TRANSLATE_NOOP("MainWindow", "CAN приборы"), "CanLamps"},
                      {caps.has_can_states, 3, 6, QT_TRANSLATE_NOOP("MainWindow", "CAN охрана"), "CanStates"},
                      {caps.has_can_special, 4, 7, QT_TRANSLATE_NOOP("MainWindow", "CAN спецтехника"), "CanSpecial"}};
    for (const auto &t : can_tables)
        if (t.shown) {
            const int kind = t.kind;
            add_state_tab(QCoreApplication::translate("MainWindow", t.title), t.group, t.name,
                          [kind, ctx](QWidget *holder) { fill_holder(holder, build_can_table(kind, ctx)); });
        }
    if (caps.has_extension_board)
        add_state_tab(QCoreApplication::translate("MainWindow", "Блок расширения"), 10, "ExtensionUnit",
                      [ctx](QWidget *holder) { fill_holder(holder, build_extension_unit_page(ctx)); });
    radio_tag_widget = nullptr;
    radio_tag_state_tab_ = nullptr;
    if (caps.has_radio_tags) {
        const QString title = QCoreApplication::translate("MainWindow", "Радиометки");
        radio_tag_state_tab_ = add_state_tab(title, 12, "RadioTagState", [this, ctx](QWidget *holder) {
            if (NRFBeaconsStateWidget *tags = build_radio_tag_page(ctx)) {
                fill_holder(holder, tag_scroll(tags));
                radio_tag_widget = tags;
                tags->SetCanBeUpdated(ui->sysStateTabs->currentWidget() == holder);
            }
        });
    }

    // The fixed settings pages.
    SettingsPageContext settings_ctx;
    settings_ctx.data = &data_;
    settings_ctx.caps = caps;
    settings_ctx.on_refresh = hooks_.on_refresh;
    settings_ctx.add_key = hooks_.add_key;
    settings_ctx.add_temp_sensor = hooks_.add_temp_sensor;
    settings_ctx.update_can_fw = hooks_.update_can_fw;
    settings_ctx.needs_device = [](QWidget *w) { w->setProperty(kNeedsDeviceProperty, true); };
    settings_ctx.model_owner = model_owner;
    settings_ctx.language = hooks_.language();
    const struct {
        QWidget *page;
        QTreeView *view;
        void (*build)(QTreeView *, const SettingsPageContext &);
    } fixed[] = {{ui->Connection, ui->SetConnectionView, settings_pages::build_network_page},
                 {ui->Track, ui->SetTrackView, settings_pages::build_track_page},
                 {ui->PowerSaving, ui->SetPowerView, settings_pages::build_power_page},
                 {ui->Security, ui->SetSecurityView, settings_pages::build_security_page},
                 {ui->Geozones, ui->SetGeozoneView, settings_pages::build_geozones_page},
                 {ui->Sensors, ui->SetSensorsView, settings_pages::build_sensors_page},
                 {ui->Scenaries, ui->SetScenariesView, settings_pages::build_scenarios_page}};
    for (const auto &f : fixed) {
        QTreeView *view = f.view;
        auto build = f.build;
        pages_->add(f.page, [view, build, settings_ctx] { build(view, settings_ctx); });
    }
    const quint8 lang = settings_ctx.language;
    pages_->add(ui->tab, [this, lang, settings_ctx] {
        TranslationSettingsWidget::install(ui->TranslationScrollArea, &data_, lang, settings_ctx.on_refresh);
    });

    // Device-dependent settings tabs.
    QTabWidget *settings = ui->sysSettingsTabs;
    hooks_.can_info_label(nullptr);
    can_settings_tab_ = nullptr;
    radio_tag_settings_tab_ = nullptr;
    if (caps.has_can) {
        QWidget *holder = page_holder();
        holder->setObjectName(QStringLiteral("CanSettings"));
        settings->addTab(holder, QStringLiteral("CAN"));
        can_settings_tab_ = holder;
        device_tabs_ << holder;
        pages_->add(holder, [this, holder, settings_ctx] {
            QLabel *info = nullptr;
            fill_holder(holder, settings_pages::build_can_page(settings_ctx, &info));
            // A language switch keeps what the co-processor said.
            hooks_.can_info_label(info);
        });
    }
    if (caps.has_radio_tags) {
        QWidget *holder = page_holder();
        holder->setObjectName(QStringLiteral("RadioTagSettings"));
        settings->addTab(holder, QCoreApplication::translate("MainWindow", "Радиометки"));
        radio_tag_settings_tab_ = holder;
        device_tabs_ << holder;
        pages_->add(holder, [this, holder, settings_ctx] {
            auto *page = new NRFBeaconsSettingsWidget(settings_ctx);
            page->setMinimumWidth(640);
            settings_ctx.on_refresh(page, [page] { page->GetData(); });
            fill_holder(holder, tag_scroll(page));
        });
    }
    pages_->release();
    hooks_.offer_device_widgets();
    hooks_.schedule_marks();
}

void PageAssembly::take_device_type()
{
    // The records kept follow the new type's, unless there is work to lose.
    const bool kept = !settings_.has_unsaved_changes();
    discard();
    // The image is not this device's until its settings are read, but it
    // still is its source's: changes count from what was read or loaded
    // (the title says whose values the pages show). Edits not saved yet are
    // the user's work and keep their marks and list of changes on the new pages.
    if (kept && settings_.document().source().kind == TSettingsSource::None)
        settings_.forget();
    // What is kept is brought into this type's ranges before its pages show it.
    data_.apply_device_type(data_.device_type());
    const SettingRecords shown = settings_.normalise().records;
    assemble(data_.device_type());
    if (kept)
        settings_.keep(shown);
}

void PageAssembly::rebuild_in_language(int device_type, const std::function<void()> &switch_texts)
{
    discard();
    switch_texts();
    assemble(device_type);
}

void PageAssembly::state_tab_changed()
{
    QWidget *page = ui->sysStateTabs->currentWidget();
    const int group = state_groups_.value(page, -1);
    if (group >= 0)
        engine_->current_state_group = group;
    if (radio_tag_widget)
        radio_tag_widget->SetCanBeUpdated(page && page == radio_tag_state_tab_);
}
