/*
 * Builds settings pages as trees whose cells hold live widgets, and the CAN page as a plain
 * widget. A tree page goes through the same steps: new_model puts an empty model on the view, rows
 * are appended, widgets are set on their cells, and finish applies style, widths and expansion.
 * Fields are named by schema record, field and instance; field_widget makes the editor and
 * registers its reload with the context. The context also supplies the device counts that decide
 * how many rows appear.
 */
#include "settings_pages.h"

#include "check_edit_widget.h"
#include "combo_widget.h"
#include "line_edit_widget.h"
#include "schema_widgets.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>
#include <QVBoxLayout>

namespace settings_pages {

// The text arrives as a variable, which Qt's string extraction cannot follow, so callers mark
// their literals with QT_TRANSLATE_NOOP in this same "MainWindow" context.
QString tr_main(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Accepts null, so the result of make_setting_widget can be passed on untested. Widgets other than
// the three kinds below are not registered.
void refresh_with_pages(const SettingsPageContext &ctx, QWidget *w)
{
    if (!ctx.on_refresh || !w)
        return;
    // Each cast recovers the concrete type whose Get_data is to run. The callback holds a bare
    // pointer, so it must not run after the widget is destroyed; the widget is handed over with
    // it.
    if (auto *line = qobject_cast<line_edit_widget *>(w))
        ctx.on_refresh(line, [line] { line->Get_data(); });
    else if (auto *check = qobject_cast<check_edit_widget *>(w))
        ctx.on_refresh(check, [check] { check->Get_data(); });
    else if (auto *combo = qobject_cast<combo_widget *>(w))
        ctx.on_refresh(combo, [combo] { combo->Get_data(); });
}

} // namespace settings_pages

namespace {

using namespace settings_pages;

QStyle *fusion_style()
{
    // A widget does not take ownership of its style, so the application owns this shared one.
    // Should it be destroyed, the QPointer turns null and the next call creates another.
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}


QStandardItemModel *new_model(QTreeView *view, const SettingsPageContext &ctx, int columns)
{
    // The view does not own its model; model_owner does. The model must be on the view before
    // widgets are placed, because setIndexWidget ignores an index from another model.
    auto *model = new QStandardItemModel(0, columns, ctx.model_owner);
    view->setModel(model);
    return model;
}

// The items belong to no model until the caller appends the row, and until then their index() is
// invalid.
QList<QStandardItem *> blank_row(int columns, const QString &first = QString())
{
    QList<QStandardItem *> row;
    for (int i = 0; i < columns; ++i) {
        auto *item = new QStandardItem(i == 0 ? first : QString());
        item->setEditable(false);
        row << item;
    }
    return row;
}

// A row under `parent` (or at the top) whose first cell holds `w`.
void add_widget_row(QTreeView *view, QStandardItemModel *model, QStandardItem *parent, QWidget *w)
{
    const QList<QStandardItem *> row = blank_row(model->columnCount());
    if (parent)
        parent->appendRow(row);
    else
        model->appendRow(row);
    // Must follow the append, when the cell has a valid index. The view takes ownership of the
    // widget.
    view->setIndexWidget(row.first()->index(), w);
}

// Returns the title cell, which add_widget_row takes as the parent for the section's rows.
QStandardItem *add_section(QStandardItemModel *model, const QString &title)
{
    const QList<QStandardItem *> row = blank_row(model->columnCount(), title);
    model->appendRow(row);
    return row.first();
}

QWidget *column_container(QVBoxLayout **layout)
{
    // Has no parent yet; it passes to the view once it is set on a cell.
    auto *w = new QWidget;
    *layout = new QVBoxLayout(w);
    return w;
}

void finish(QTreeView *view, int width, bool hide_header)
{
    view->setStyle(fusion_style());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setColumnWidth(0, width);
    // Two-column pages put their widgets in the first column only, so the second is hidden. The
    // geozone grid has four columns and keeps them.
    if (view->model() && view->model()->columnCount() == 2)
        view->setColumnHidden(1, true);
    if (hide_header)
        view->header()->hide();
    // Run after the rows are in place, so that the sections open with their contents showing.
    view->expandAll();
}

// The widget of one field, made from its description and refreshed with the window.
QWidget *field_widget(const SettingsPageContext &ctx, const TSettingPlace &place, QWidget *parent = nullptr,
                      bool labelled = true)
{
    // Null when the device type does not show the field or it has no editor made here; the null is
    // returned to the caller.
    QWidget *w = make_setting_widget(ctx.data, ctx.caps, place, parent, labelled);
    refresh_with_pages(ctx, w);
    return w;
}

QWidget *field_widget(const SettingsPageContext &ctx, const char *record, const char *field, int instance = 0,
                      QWidget *parent = nullptr, bool labelled = true)
{
    return field_widget(ctx, setting_place(record, field, instance), parent, labelled);
}

// Schema names are looked up at run time, so a misspelt one is not caught by the compiler.
struct FieldName {
    const char *record;
    const char *field;
};

// A page of one column of fields, those the device type shows.
void build_field_page(QTreeView *view, const SettingsPageContext &ctx, std::initializer_list<FieldName> fields)
{
    // All fields share one container in a single tree row, in the order of the list. A hidden
    // field yields null and leaves no gap.
    QStandardItemModel *model = new_model(view, ctx, 2);
    QVBoxLayout *layout = nullptr;
    QWidget *box = column_container(&layout);
    for (const FieldName &f : fields)
        if (QWidget *w = field_widget(ctx, f.record, f.field, 0, box))
            layout->addWidget(w);
    add_widget_row(view, model, nullptr, box);
    finish(view, 700, true);
}

// A hexadecimal identifier (key or sensor) with its "Удалить" button.
QWidget *identifier_row(const SettingsPageContext &ctx, const TSettingPlace &place, bool editable)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(40);
    layout->setContentsMargins(1, 1, 1, 1);
    // The place must be shown and use a line editor, otherwise the cast gives null; the assertion
    // checks this in debug builds only.
    auto *code = qobject_cast<line_edit_widget *>(field_widget(ctx, place, row));
    Q_ASSERT(code);
    // Wide enough for the label and all sixteen digits in the font of the day.
    const QFontMetrics digits(code->editor()->font());
    // With digits 8 pixels wide this gives 16 * 8 + 16 = 144 pixels.
    code->editor()->setMinimumWidth(digits.horizontalAdvance(QStringLiteral("0000000000000000")) + 16);
    // Taken after the editor's minimum is set, so that the size hint accounts for it. A hint of
    // 300 gives 320, one of 360 stays 360.
    code->setFixedWidth(qMax(320, code->sizeHint().width()));
    // This governs typing only; the button beside it is connected to Clear in either case.
    code->set_editable(editable);
    auto *remove = new QPushButton(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Удалить")), row);
    QObject::connect(remove, &QPushButton::clicked, code, &line_edit_widget::Clear);
    layout->addWidget(code);
    layout->addWidget(remove);
    layout->addStretch();
    return row;
}

// A button that asks the device for something: offered with a device, and
// disabled when the context gives it nothing to do.
QPushButton *device_button(const SettingsPageContext &ctx, const char *text, const std::function<void()> &action)
{
    auto *button = new QPushButton(tr_main(text));
    button->setAutoFillBackground(true);
    if (ctx.needs_device)
        ctx.needs_device(button);
    // Calling an empty std::function throws, so the button is connected only when there is an
    // action. The lambda keeps its own copy, and the connection ends with the button.
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    else
        button->setEnabled(false);
    return button;
}

} // namespace

namespace settings_pages {

void build_track_page(QTreeView *view, const SettingsPageContext &ctx)
{
    build_field_page(view, ctx,
                     {{"track", "every_s"}, {"track", "every_m"}, {"track", "course_change_deg"},
                      {"track", "filter_at_stops"}, {"track", "inertial_navigation"}, {"track", "hdop_threshold"},
                      {"track", "reset_odometer_at_stops"}, {"track", "remember_last_coordinates"},
                      {"track", "mileage_with_ignition_only"}});
}

void build_power_page(QTreeView *view, const SettingsPageContext &ctx)
{
    build_field_page(view, ctx,
                     {{"power", "sleep_after_ignition_off_min"}, {"power", "sleep_after_stop_min"},
                      {"power", "sleep_after_wakeup_min"}, {"power", "all_conditions"}, {"power", "wake_on_ignition"},
                      {"power", "wake_on_motion"}, {"power", "wake_after_min"}, {"power", "wake_on_can"}});
}

// Lays the zones out as a grid with one zone to a row. Heading and cells both walk `columns`, so a
// new field goes there, with the column count, the cell loop and the widths adjusted to match.
void build_geozones_page(QTreeView *view, const SettingsPageContext &ctx)
{
    QStandardItemModel *model = new_model(view, ctx, 4);
    // The row names the zone, the heading its fields.
    const char *const columns[] = {"latitude", "longitude", "radius_m"};
    QList<QStandardItem *> heading;
    heading << new QStandardItem(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Наименование геозоны")));
    for (const char *name : columns) {
        auto *item = new QStandardItem(place_label(setting_place("geozone", name)));
        item->setTextAlignment(Qt::AlignCenter);
        heading << item;
    }
    heading.first()->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QStandardItem *item : heading)
        item->setEditable(false);
    model->appendRow(heading);

    for (int k = 0; k < ctx.caps.geozone_count; ++k) {
        // The heading takes model row 0, so zone k sits in row k + 1. The name is column 0, which
        // shifts field c to column c + 1.
        const QList<QStandardItem *> row = blank_row(4, place_section(setting_place("geozone", "latitude", k)));
        model->appendRow(row);
        for (int c = 0; c < 3; ++c)
            view->setIndexWidget(row[c + 1]->index(),
                                 field_widget(ctx, "geozone", columns[c], k, nullptr, false));
    }
    finish(view, 400, true);
    // The heading row names the columns; each is as wide as its field needs.
    view->setColumnWidth(1, 150);
    // Set after finish, which sizes only the first column.
    view->setColumnWidth(2, 150);
    view->setColumnWidth(3, 110);
}

void build_security_page(QTreeView *view, const SettingsPageContext &ctx)
{
    QStandardItemModel *model = new_model(view, ctx, 2);
    QVBoxLayout *layout = nullptr;
    QWidget *box = column_container(&layout);
    layout->addWidget(field_widget(ctx, "security", "device_pin", 0, box));
    layout->addWidget(field_widget(ctx, "security", "pin_protects_commands", 0, box));
    add_widget_row(view, model, nullptr, box);

    // Stays null until the first shown phone creates the section, so a device type without phones
    // gets no empty heading. The keys below work the same way.
    QStandardItem *phones = nullptr;
    for (int k = 0; k < ctx.caps.phone_count; ++k) {
        const TSettingPlace phone = setting_place("phone", "phone", k);
        if (!phone.shown(ctx.caps))
            continue;
        if (!phones)
            phones = add_section(model, place_section(phone));
        add_widget_row(view, model, phones, field_widget(ctx, phone));
    }
    QStandardItem *keys = nullptr;
    for (int k = 0; k < ctx.caps.key_count; ++k) {
        const TSettingPlace key = setting_place("key", "key_code", k);
        if (!key.shown(ctx.caps))
            continue;
        if (!keys)
            keys = add_section(model, place_section(key));
        add_widget_row(view, model, keys, identifier_row(ctx, key, true));
    }
    // The button hangs under the key section and is left out when no key was shown to create it.
    if (keys)
        add_widget_row(view, model, keys,
                       device_button(ctx, QT_TRANSLATE_NOOP("MainWindow", "Добавить ключи"), ctx.add_key));
    finish(view, 800, true);
}

void build_sensors_page(QTreeView *view, const SettingsPageContext &ctx)
{
    const TDeviceCaps &caps = ctx.caps;
    QStandardItemModel *model = new_model(view, ctx, 2);
    // Sections in the page's order; a section is made by its first shown field,
    // titled by that field's record.
    QHash<QString, QStandardItem *> sections;
    // Adds one field under its section, or nothing when the device type lacks it. Call order sets
    // the order on the page, except that a later field of an existing section joins that section.
    auto put = [&](const char *record, const char *field, int k = 0) {
        const TSettingPlace place = setting_place(record, field, k);
        if (!place.shown(caps))
            return static_cast<QStandardItem *>(nullptr);
        // The key joins section text and instance: both multi_input fields of k = 1 share one
        // section, while k = 2 gets another. operator[] inserts null for a new key, which is how a
        // missing section is recognised. The reference must be used before the hash takes another
        // insertion, which could move the entry.
        QStandardItem *&section =
            sections[QString::fromUtf8(place.record->section) + QLatin1Char('#') + QString::number(k)];
        if (!section)
            section = add_section(model, place_section(place));
        add_widget_row(view, model, section, field_widget(ctx, place));
        return section;
    };
    // A count of zero skips the loop, so no section appears for inputs the device type lacks.
    for (int k = 0; k < caps.pulse_input_count; ++k)
        put("pulse_input", "digital_input", k);
    for (int k = 0; k < caps.frequency_input_count; ++k)
        put("frequency_input", "digital_input", k);
    for (int k = 0; k < caps.multi_input_count; ++k) {
        put("multi_input", "input_type", k);
        put("multi_input", "active_level", k);
    }
    for (int k = 0; k < caps.frequency_output_count; ++k)
        put("frequency_output", "digital_output", k);
    for (int k = 0; k < caps.fuel_sensor_count; ++k) {
        put("fuel_sensor", "sensor_type", k);
        put("fuel_sensor", "address", k);
    }
    // Unlike the sections made by put, one section holds all the sensors, titled from instance 0.
    // The test keeps a device type without them from getting a heading with just a button.
    if (caps.temp_sensor_count > 0) {
        // The identifiers are found by the device, not typed.
        QStandardItem *s = add_section(model, place_section(setting_place("temp_sensor", "sensor_id")));
        for (int k = 0; k < caps.temp_sensor_count; ++k)
            add_widget_row(view, model, s, identifier_row(ctx, setting_place("temp_sensor", "sensor_id", k), false));
        add_widget_row(view, model, s,
                       device_button(ctx, QT_TRANSLATE_NOOP("MainWindow", "Добавить датчики"), ctx.add_temp_sensor));
    }
    put("ignition", "ignition_input");
    put("ignition", "ignition_from_can");
    put("accelerometer", "accel_stop_time_s");
    put("gps", "gps_stop_time_s");
    put("alarm_button", "alarm_input");
    put("authorisation", "reset_after_stop_min");
    put("authorisation", "reset_on_ignition_off");
    put("motohours", "from_onboard_voltage");
    put("camera", "interface");
    put("camera", "camera_type");
    put("camera", "photo_every_min");
    put("camera", "resolution");
    for (int k = 0; k < caps.digital_input_count; ++k)
        put("digital_input", "invert", k);
    put("extension_board", "interface");
    for (int k = 0; k < caps.ext_input_count; ++k) {
        put("ext_input", "input_type", k);
        put("ext_input", "active_level", k);
    }
    put("scales", "interface");
    put("scales", "address");
    finish(view, 800, true);
}

// Returns a page without a parent, so the caller must place or delete it. `info` may be null;
// otherwise it receives the label, which the page owns, so the pointer is good only while the page
// exists.
QWidget *build_can_page(const SettingsPageContext &ctx, QLabel **info)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(9, 9, 9, 9);
    for (const char *name : {"can_program", "frame_interval_s"})
        if (QWidget *w = field_widget(ctx, "can", name, 0, page))
            layout->addWidget(w, 0, Qt::AlignLeft);
    QPushButton *update = device_button(ctx, QT_TRANSLATE_NOOP("MainWindow", "Обновить ПО CAN-процессора"),
                                        ctx.update_can_fw);
    // device_button returns its button without a parent and with background filling on, as the
    // tree cells use it; both are changed for this page.
    update->setParent(page);
    update->setAutoFillBackground(false);
    layout->addWidget(update, 0, Qt::AlignLeft);
    auto *label = new QLabel(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Информация о CAN-процессоре:\n")), page);
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addStretch();
    if (info)
        *info = label;
    return page;
}

} // namespace settings_pages
