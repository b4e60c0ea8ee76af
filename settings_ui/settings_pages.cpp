/*
 * Builds the settings pages from the device's capabilities and the settings image. A page function
 * makes a model, fills it with rows and puts an editing widget into their cells; the CAN page is a
 * plain widget instead. The small helpers number, choice and line bind a widget to a SettingField
 * and connect it to the window's refresh signal, so the pages keep no values of their own. Plain
 * lists of numbers come from tables, while the sensors page is assembled section by section. For
 * the tree pages, finish runs once the rows are in place.
 */
#include "settings_pages.h"

#include "usb_handler.h"

#include "check_edit_widget.h"
#include "combo_widget.h"
#include "line_edit_widget.h"
#include "param_dictionary.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>
#include <QVBoxLayout>

namespace settings_pages {

// Looks the text up in the "MainWindow" context, the one the QT_TRANSLATE_NOOP marks name; another
// context on either side would leave the text untranslated.
QString tr_main(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace settings_pages

namespace {

using namespace settings_pages;

// A widget does not own the style set on it, so the application is made the parent. If the
// application has deleted the style, the QPointer is null and a new one is created on the next
// call.
QStyle *fusion_style()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// The slot is found by name at run time, so a widget passed here has to declare Get_data() as a
// slot. Qt drops the connection when the widget or the window is destroyed.
void refresh_with_window(const SettingsPageContext &ctx, QWidget *w)
{
    QObject::connect(ctx.window, SIGNAL(update_set_views()), w, SLOT(Get_data()));
}

// A button that reaches one of the window's slots, when the window has it.
void connect_to_window(const SettingsPageContext &ctx, QPushButton *button, const char *slot_signature)
{
    // The signature has to be in Qt's normalised form, such as "add_key()", with no spaces or
    // argument names, or the lookup gives -1.
    const int slot = ctx.window ? ctx.window->metaObject()->indexOfSlot(slot_signature) : -1;
    // Without a window or a matching slot the button is still shown, but greyed out, so a click
    // cannot do nothing unnoticed.
    if (slot < 0) {
        button->setEnabled(false);
        return;
    }
    // The clicked signal carries a bool that slots such as add_key() do not take; Qt allows a slot
    // with fewer arguments than the signal.
    QObject::connect(button, QMetaMethod::fromSignal(&QPushButton::clicked), ctx.window,
                     ctx.window->metaObject()->method(slot));
}

// Three combinations of check box and number. number() turns them into has_check and has_spin, and
// a flag uses CheckOnly with a range of 0 to 0.
enum NumberKind : quint8 { CheckSpin, CheckOnly, SpinOnly };

// `label` and `tooltip` are source texts, translated here, and may be null. `parent` may be null
// too when the widget goes straight into a cell, because the view then adopts it.
check_edit_widget *number(const SettingsPageContext &ctx, QWidget *parent, NumberKind kind, const char *label,
                          const char *tooltip, int minimum, int maximum, const SettingField &field, quint8 type)
{
    TCheckEditParams p;
    p.label = label ? tr_main(label) : QString();
    p.storage = field;
    p.value_type = type;
    p.minimum = minimum;
    p.maximum = maximum;
    p.tooltip = tooltip ? tr_main(tooltip) : QString();
    // Each test excludes one kind, so CheckSpin gets both parts, SpinOnly just the number and
    // CheckOnly just the box.
    p.has_check = kind != SpinOnly;
    p.has_spin = kind != CheckOnly;
    auto *w = new check_edit_widget(p, parent);
    refresh_with_window(ctx, w);
    return w;
}

// Suits one-byte fields only, as the value type is fixed to u8. The items are translated in the
// order given, and that order carries the stored meaning.
combo_widget *choice(const SettingsPageContext &ctx, QWidget *parent, const char *label, const char *tooltip,
                     std::initializer_list<const char *> items, const SettingField &field)
{
    TComboParams p;
    p.label = tr_main(label);
    p.storage = field;
    p.value_type = PARAM_U8;
    p.tooltip = tooltip ? tr_main(tooltip) : QString();
    for (const char *item : items)
        p.items << tr_main(item);
    auto *w = new combo_widget(p, parent);
    refresh_with_window(ctx, w);
    return w;
}

// Unlike number and choice, it takes the label already translated, since callers fill in a number
// with arg() first. `length` is the field's size as the widget counts it: 8 goes with sixteen
// hexadecimal digits.
line_edit_widget *line(const SettingsPageContext &ctx, QWidget *parent, const QString &label, const SettingField &field,
                       int length, int kind, const QString &mask = QString(), const QString &reg_exp = QString(),
                       int decimals = -1)
{
    TLineEditParams p;
    p.decimals = decimals;
    p.label = label;
    p.storage = field;
    p.length = length;
    p.input_mask = mask;
    p.reg_exp = reg_exp;
    p.kind = kind;
    auto *w = new line_edit_widget(p, parent);
    refresh_with_window(ctx, w);
    return w;
}

// The model belongs to ctx.model_owner, not to the view, because setModel does not take ownership.
// Call it before adding widgets: setIndexWidget needs indexes of the view's current model.
QStandardItemModel *new_model(QTreeView *view, const SettingsPageContext &ctx, int columns)
{
    auto *model = new QStandardItemModel(0, columns, ctx.model_owner);
    view->setModel(model);
    return model;
}

// The items belong to no model yet; appendRow takes them over. Each cell is made read-only, since
// editing happens in the widgets laid over the cells.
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
    // The row has to be as wide as the model, though only its first cell is used.
    const QList<QStandardItem *> row = blank_row(model->columnCount());
    if (parent)
        parent->appendRow(row);
    else
        model->appendRow(row);
    // Comes after appending, because an item outside a model has an invalid index and the widget
    // would not be shown. From here on the view owns `w`.
    view->setIndexWidget(row.first()->index(), w);
}

// Returns the first item so that add_widget_row can hang rows beneath it; the section itself holds
// only its title.
QStandardItem *add_section(QStandardItemModel *model, const QString &title)
{
    const QList<QStandardItem *> row = blank_row(model->columnCount(), title);
    model->appendRow(row);
    return row.first();
}

// Returns the container and, through `layout`, the layout installed on it. The container starts
// without a parent and is adopted when add_widget_row places it in a cell.
QWidget *column_container(QVBoxLayout **layout)
{
    auto *w = new QWidget;
    *layout = new QVBoxLayout(w);
    return w;
}

// Call it after the rows are in: expandAll opens the items present at that time, and a section
// added later would start closed.
void finish(QTreeView *view, int width, bool hide_header)
{
    view->setStyle(fusion_style());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setColumnWidth(0, width);
    // The two-column pages put everything in the first cell, so the second column is hidden. The
    // geozones page has four columns and keeps them all.
    if (view->model() && view->model()->columnCount() == 2)
        view->setColumnHidden(1, true);
    if (hide_header)
        view->header()->hide();
    view->expandAll();
}

// One number or flag of a single-container page, shown when its condition holds.
struct NumberRow {
    NumberKind kind;
    const char *label;
    const char *tooltip;
    int minimum, maximum;
    // Rows use sub-id 0 of this record, and several rows may share a record at different offsets.
    quint16 id;
    int offset;
    // Sets how many bytes the value takes, so it has to match the space up to the next field: a
    // u16 at offset 0 reaches through byte 1.
    quint8 type;
    quint8 TDeviceCaps::*condition;  // nullptr: always
};

// Puts all the numbers into one container in a single cell, so the page is one tall row rather
// than a row per setting. The table's labels are translated on each build, which follows the
// language in use at that time.
void build_number_page(QTreeView *view, const SettingsPageContext &ctx, const NumberRow *rows, int count)
{
    QStandardItemModel *model = new_model(view, ctx, 2);
    QVBoxLayout *layout = nullptr;
    QWidget *box = column_container(&layout);
    for (int i = 0; i < count; ++i) {
        const NumberRow &r = rows[i];
        // A row whose capability is 0 is left out, and its bytes in the record are not touched.
        // The offsets are explicit, so the rows after it still reach their own fields.
        if (r.condition && !(ctx.caps.*(r.condition)))
            continue;
        layout->addWidget(number(ctx, box, r.kind, r.label, r.tooltip, r.minimum, r.maximum,
                                 SettingField(ctx.data, r.id, 0, r.offset), r.type));
    }
    add_widget_row(view, model, nullptr, box);
    finish(view, 700, true);
}

// A hexadecimal identifier (key or sensor) with its "Удалить" button.
QWidget *identifier_row(const SettingsPageContext &ctx, const QString &label, const SettingField &field, bool editable)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(40);
    layout->setContentsMargins(1, 1, 1, 1);
    // The mask asks for sixteen hexadecimal digits and turns letters into capitals; two digits per
    // byte give the 8 bytes of the field.
    line_edit_widget *code = line(ctx, row, label, field, 8, TLineEditParams::HexBytes,
                                  QStringLiteral(">HHHHHHHHHHHHHHHH"));
    // Wide enough for the label and all sixteen digits in the font of the day.
    const QFontMetrics digits(code->editor()->font());
    // Measured with the editor's own font, so a larger system font does not cut off the last
    // digits; the extra 16 pixels leave room for the frame and margins.
    code->editor()->setMinimumWidth(digits.horizontalAdvance(QStringLiteral("0000000000000000")) + 16);
    // Read after the editor's minimum width is set, so that the hint includes it. The floor of 320
    // keeps rows with short labels equally wide.
    code->setFixedWidth(qMax(320, code->sizeHint().width()));
    // Applies to typing only; the button beside it can clear the field in either case.
    code->set_editable(editable);
    auto *remove = new QPushButton(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Удалить")), row);
    // Clearing goes through the line widget rather than through the field, so the display and the
    // stored identifier are handled in one place.
    QObject::connect(remove, &QPushButton::clicked, code, &line_edit_widget::Clear);
    layout->addWidget(code);
    layout->addWidget(remove);
    layout->addStretch();
    return row;
}

// The button has no parent; the caller adds it to a cell or, as the CAN page does, gives it one.
QPushButton *window_button(const SettingsPageContext &ctx, const char *text, const char *slot_signature)
{
    auto *button = new QPushButton(tr_main(text));
    button->setAutoFillBackground(true);
    // A dynamic property marks the button, so it can be recognised without a list of such buttons.
    // It is separate from connect_to_window, which disables the button when the slot is absent.
    button->setProperty(kNeedsDeviceProperty, true);
    connect_to_window(ctx, button, slot_signature);
    return button;
}

// Item lists of the inputs and sensors page: the position is the stored value.
#define INPUT_TYPES                                                                                   \
    {QT_TRANSLATE_NOOP("MainWindow", "Цифровой"), QT_TRANSLATE_NOOP("MainWindow", "Частотный"),      \
     QT_TRANSLATE_NOOP("MainWindow", "Импульсный"), QT_TRANSLATE_NOOP("MainWindow", "Аналоговый")}
// A macro because a braced list can be passed directly as choice()'s initializer_list. Low is item
// 0 and high is item 1; swapping them would reverse the meaning of stored settings.
#define ACTIVE_LEVELS {QT_TRANSLATE_NOOP("MainWindow", "Низкий"), QT_TRANSLATE_NOOP("MainWindow", "Высокий")}
// Shared by the camera and the extension board, whose names are feminine in Russian. The scales
// need a plural "off" and so spell out their own list, in the same order.
#define INTERFACES_FEMININE                                                                            \
    {QT_TRANSLATE_NOOP("MainWindow", "Выключена"), QT_TRANSLATE_NOOP("MainWindow", "RS-232"),          \
     QT_TRANSLATE_NOOP("MainWindow", "RS-485")}

// These texts are used by more than one row or kept apart for length; they stay untranslated until
// number() or choice() receives them.
const char *const kUseInput = QT_TRANSLATE_NOOP("MainWindow", "Использовать для этого датчика цифровой вход №:");
const char *const kUseOutput = QT_TRANSLATE_NOOP("MainWindow", "Использовать для этого датчика цифровой выход №:");
const char *const kInputType = QT_TRANSLATE_NOOP("MainWindow", "Тип входа:");
const char *const kInputTypeTip = QT_TRANSLATE_NOOP("MainWindow", "Выберите тип входа");
const char *const kActiveLevel = QT_TRANSLATE_NOOP("MainWindow", "Активный уровень:");
const char *const kActiveLevelTip = QT_TRANSLATE_NOOP(
    "MainWindow", "При подаче на вход активного уровня состояние датчика станет равно 1");
const char *const kInterface = QT_TRANSLATE_NOOP("MainWindow", "Интерфейс подключения");
const char *const kStopTime = QT_TRANSLATE_NOOP("MainWindow", "Время, через которое фиксируется остановка, с:");

} // namespace

namespace settings_pages {

// Record 3101 holds three limits side by side: time in bytes 0 and 1, distance in 2 and 3, course
// in byte 4. The course limit is one byte, which is why its range stops at 255 while the others
// reach 65535. The flags that follow have records of their own.
void build_track_page(QTreeView *view, const SettingsPageContext &ctx)
{
    static const NumberRow rows[] = {
        {CheckSpin, QT_TRANSLATE_NOOP("MainWindow", "Записывать трек по времени, сек:"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то точки трека будут\nзаписываться через заданный промежуток времени"),
         1, 65535, 3101, 0, PARAM_U16, nullptr},
        {CheckSpin, QT_TRANSLATE_NOOP("MainWindow", "Записывать трек по расстоянию, м:"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то точки трека будут\nзаписываться при прохождении заданного расстояния"),
         1, 65535, 3101, 2, PARAM_U16, nullptr},
        {CheckSpin, QT_TRANSLATE_NOOP("MainWindow", "Записывать трек по курсу, град:"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то точки трека будут\nзаписываться при изменении курса на заданную величину"),
         1, 255, 3101, 4, PARAM_U8, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Фильтровать трек при остановках"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то на остановках\nвыбросы трека будут игнорироваться"),
         0, 0, 3102, 0, PARAM_FLAG, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Использовать инерциальную навигацию"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то блок будет пытаться достроить трек даже при отсутствии спутников"),
         0, 0, 3103, 0, PARAM_FLAG, &TDeviceCaps::has_inertial_navigation},
        {CheckSpin, QT_TRANSLATE_NOOP("MainWindow", "Фильтровать трек по HDOP:"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то при превышении HDOP\nзаданного значения трек записываться не будет"),
         1, 255, 3104, 0, PARAM_U8, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Сбрасывать одометр на стоянках"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то при фиксации остановки\nвстроенный одометр будет сброшен"),
         0, 0, 3105, 0, PARAM_FLAG, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Запоминать последние координаты"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то при невозможности решения навигационной задачи будет использоваться последняя валидная координата"),
         0, 0, 3106, 0, PARAM_FLAG, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Считать пробег только при включенном зажигании"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то показания встроенного одометра будут увеличиваться только при подключенном зажигании"),
         0, 0, 3107, 0, PARAM_FLAG, nullptr},
    };
    build_number_page(view, ctx, rows, int(sizeof rows / sizeof rows[0]));
}

// Most rows share record 3201, packed without gaps: u8 at 0 and 1, u16 at 2, flags at 4, 5 and 6,
// u16 at 7. Without an accelerometer the rows at 1 and 6 are not shown, but the others keep their
// offsets.
void build_power_page(QTreeView *view, const SettingsPageContext &ctx)
{
    static const NumberRow rows[] = {
        {CheckSpin, QT_TRANSLATE_NOOP("MainWindow", "Засыпать после выключения зажигания через, мин:"), nullptr,
         1, 255, 3201, 0, PARAM_U8, nullptr},
        {CheckSpin, QT_TRANSLATE_NOOP("MainWindow", "Засыпать после остановки через, мин:"), nullptr,
         1, 255, 3201, 1, PARAM_U8, &TDeviceCaps::has_accelerometer},
        {CheckSpin, QT_TRANSLATE_NOOP("MainWindow", "Засыпать после пробуждения через, мин:"), nullptr,
         1, 65535, 3201, 2, PARAM_U16, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Засыпать при выполнении всех выбранных условий"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то устройство перейдет в спящий режим\nтолько при одновременном выполнении всех выбранных выше условий.\nЕсли галочка сброшена, то срабатывание любого из условий приведет к\nпереходу в спящий режим"),
         0, 0, 3201, 4, PARAM_FLAG, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Просыпаться по включению зажигания"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то устройство проснется при включении зажигания"),
         0, 0, 3201, 5, PARAM_FLAG, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Просыпаться по движению"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то устройство проснется при наличии движения"),
         0, 0, 3201, 6, PARAM_FLAG, &TDeviceCaps::has_accelerometer},
        {CheckSpin, QT_TRANSLATE_NOOP("MainWindow", "Просыпаться по времени, мин:"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то устройство проснется через заданное количество\nминут после перехода в спящий режим, даже если отсутствует движение и зажигание выключено"),
         1, 65535, 3201, 7, PARAM_U16, nullptr},
        {CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Просыпаться по активности на CAN-шине"),
         QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, то устройство проснется при наличии активности на CAN-шине автомобиля"),
         0, 0, 3202, 0, PARAM_FLAG, &TDeviceCaps::has_can},
    };
    build_number_page(view, ctx, rows, int(sizeof rows / sizeof rows[0]));
}

// The one tree page with a widget in several cells of a row. Each zone is a sub-record of 3301,
// with two 4-byte floats at 0 and 4 and a 32-bit radius at 8.
void build_geozones_page(QTreeView *view, const SettingsPageContext &ctx)
{
    QStandardItemModel *model = new_model(view, ctx, 4);
    QList<QStandardItem *> heading;
    heading << new QStandardItem(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Наименование геозоны")));
    for (const char *text : {QT_TRANSLATE_NOOP("MainWindow", "Широта"), QT_TRANSLATE_NOOP("MainWindow", "Долгота"),
                             QT_TRANSLATE_NOOP("MainWindow", "Радиус, м.")}) {
        auto *item = new QStandardItem(tr_main(text));
        item->setTextAlignment(Qt::AlignCenter);
        heading << item;
    }
    heading.first()->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QStandardItem *item : heading)
        item->setEditable(false);
    // The titles are an ordinary first row of the model, as finish hides the view's real header.
    // Zone k is therefore in row k + 1.
    model->appendRow(heading);

    // An optional minus, digits, an optional point and up to five decimals: "-55.75123" passes,
    // while an exponent or a sixth decimal does not. The 5 passed to line() as `decimals` has to
    // agree with this limit.
    const QString coordinate = QStringLiteral("[-]?\\d*[\\.]?\\d{0,5}");
    for (int k = 0; k < ctx.caps.geozone_count; ++k) {
        const QList<QStandardItem *> row =
            blank_row(4, tr_main(QT_TRANSLATE_NOOP("MainWindow", "Геозона %1:")).arg(k + 1));
        // The row joins the model before its widgets are made, because row[n]->index() is valid
        // only from then on.
        model->appendRow(row);
        const quint16 sub = quint16(k);
        // Shown as the validator takes them, so that a value from the device
        // ("-1e-05", "nan") never leaves the field unchecked.
        view->setIndexWidget(row[1]->index(), line(ctx, nullptr, QString(), SettingField(ctx.data, 3301, sub, 0), 10,
                                                   TLineEditParams::Float32, QString(), coordinate, 5));
        view->setIndexWidget(row[2]->index(), line(ctx, nullptr, QString(), SettingField(ctx.data, 3301, sub, 4), 10,
                                                   TLineEditParams::Float32, QString(), coordinate, 5));
        // Stored in four bytes although the range ends at 65535; writing it as u16 would leave the
        // upper two bytes of the old value in place.
        view->setIndexWidget(row[3]->index(), number(ctx, nullptr, SpinOnly, nullptr, nullptr, 0, 65535,
                                                     SettingField(ctx.data, 3301, sub, 8), PARAM_I32));
    }
    finish(view, 400, true);
    // The heading row names the columns; each is as wide as its field needs.
    view->setColumnWidth(1, 150);
    // Set after finish, which gives a width to the first column only.
    view->setColumnWidth(2, 150);
    view->setColumnWidth(3, 110);
}

// The device PIN and its flag share one container at the top. Phones and keys follow as sections,
// each shown only when the device supports authorisation and has room for at least one.
void build_security_page(QTreeView *view, const SettingsPageContext &ctx)
{
    QStandardItemModel *model = new_model(view, ctx, 2);
    QVBoxLayout *layout = nullptr;
    QWidget *box = column_container(&layout);
    // In the mask, 0 permits a digit without requiring one, and the part after the semicolon shows
    // empty places as "-". A PIN shorter than four digits can therefore be entered.
    layout->addWidget(line(ctx, box, tr_main(QT_TRANSLATE_NOOP("MainWindow", "Пин-код доступа к устройству:")),
                           SettingField(ctx.data, 3251), 4, TLineEditParams::Text, QStringLiteral("0000;-")));
    layout->addWidget(number(ctx, box, CheckOnly,
                             QT_TRANSLATE_NOOP("MainWindow", "Защитить устройство пин-кодом при использовании USB, Bluetooth, SMS-команд:"),
                             nullptr, 0, 0, SettingField(ctx.data, 3252), PARAM_FLAG));
    add_widget_row(view, model, nullptr, box);

    if (ctx.caps.has_authorisation) {
        // Tested separately from the loop so that a device with no phones does not get an empty
        // section title.
        if (ctx.caps.phone_count > 0) {
            QStandardItem *phones = add_section(model, tr_main(QT_TRANSLATE_NOOP("MainWindow", "Авторизованные телефоны")));
            // The sub-id counts from 0 and the label from 1, so phone 1 is sub-record 0 of 3253.
            // In the mask the leading "+" is a fixed character.
            for (int k = 0; k < ctx.caps.phone_count; ++k)
                add_widget_row(view, model, phones,
                               line(ctx, nullptr, tr_main(QT_TRANSLATE_NOOP("MainWindow", "Номер телефона %1:")).arg(k + 1),
                                    SettingField(ctx.data, 3253, quint16(k)), 12, TLineEditParams::Text,
                                    QStringLiteral("+99999999999999999999")));
        }
        if (ctx.caps.key_count > 0) {
            QStandardItem *keys = add_section(model, tr_main(QT_TRANSLATE_NOOP("MainWindow", "Авторизованные ключи")));
            // Keys can be typed in, unlike the temperature sensors' identifiers, which
            // identifier_row gets as not editable.
            for (int k = 0; k < ctx.caps.key_count; ++k)
                add_widget_row(view, model, keys,
                               identifier_row(ctx, tr_main(QT_TRANSLATE_NOOP("MainWindow", "Ключ %1")).arg(k + 1),
                                              SettingField(ctx.data, 3254, quint16(k)), true));
            // The button is the last row inside the section, below all the key rows, and folds
            // away with them.
            add_widget_row(view, model, keys,
                           window_button(ctx, QT_TRANSLATE_NOOP("MainWindow", "Добавить ключи"), "add_key()"));
        }
    }
    finish(view, 800, true);
}

// Each block tests its own capability and adds a section with its rows, so the order of the blocks
// is the order on the page. Most records are per sensor, with the sensor's index as sub-id; where
// a sensor has several settings they lie at different offsets.
void build_sensors_page(QTreeView *view, const SettingsPageContext &ctx)
{
    const TDeviceCaps &caps = ctx.caps;
    QStandardItemModel *model = new_model(view, ctx, 2);
    // `k` counts from 0 and is shown from 1. Left at -1, it skips arg(), which would warn about a
    // title without a place for a number.
    auto section = [&](const char *title, int k = -1) {
        QString text = tr_main(title);
        if (k >= 0)
            text = text.arg(k + 1);
        return add_section(model, text);
    };
    auto put = [&](QStandardItem *in, QWidget *w) { add_widget_row(view, model, in, w); };
    // Sub-id and offset default to 0, which suits the records that hold a single value for the
    // whole device.
    auto field = [&](quint16 id, int sub = 0, int offset = 0) {
        return SettingField(ctx.data, id, quint16(sub), offset);
    };
    // On devices with multifunctional inputs, the kind of each input is chosen in its own section.
    // The separate pulse, frequency and digital input sections are then left out.
    const bool multi = caps.multi_input_count > 0;

    if (caps.pulse_input_count > 0 && !multi)
        for (int k = 0; k < caps.pulse_input_count; ++k)
            put(section(QT_TRANSLATE_NOOP("MainWindow", "Импульсный вход %1"), k),
                number(ctx, nullptr, CheckSpin, kUseInput,
                       QT_TRANSLATE_NOOP("MainWindow", "Если галочка снята, импульсный датчик выключен"), 1,
                       caps.digital_input_count, field(3351, k), PARAM_U8));
    if (caps.frequency_input_count > 0 && !multi)
        for (int k = 0; k < caps.frequency_input_count; ++k)
            put(section(QT_TRANSLATE_NOOP("MainWindow", "Частотный вход %1"), k),
                number(ctx, nullptr, CheckSpin, kUseInput,
                       QT_TRANSLATE_NOOP("MainWindow", "Если галочка снята, частотный вход выключен"), 1,
                       caps.digital_input_count, field(3352, k), PARAM_U8));
    // Record 3371 has one sub-record per input: the type in byte 0 and the active level in byte 1.
    for (int k = 0; k < caps.multi_input_count; ++k) {
        QStandardItem *s = section(QT_TRANSLATE_NOOP("MainWindow", "Мультифункциональный вход %1"), k);
        put(s, choice(ctx, nullptr, kInputType, kInputTypeTip, INPUT_TYPES, field(3371, k, 0)));
        put(s, choice(ctx, nullptr, kActiveLevel, kActiveLevelTip, ACTIVE_LEVELS, field(3371, k, 1)));
    }
    for (int k = 0; k < caps.frequency_output_count; ++k)
        put(section(QT_TRANSLATE_NOOP("MainWindow", "Частотный выход %1"), k),
            number(ctx, nullptr, CheckSpin, kUseOutput,
                   QT_TRANSLATE_NOOP("MainWindow", "Если галочка снята, частотный выход выключен"), 1,
                   caps.digital_output_count, field(3353, k), PARAM_U8));
    // Byte 0 of the sub-record switches the sensor on and byte 1 is its bus address. The address
    // stays editable when the sensor is off, as the two widgets are not linked.
    for (int k = 0; k < caps.fuel_sensor_count; ++k) {
        QStandardItem *s = section(QT_TRANSLATE_NOOP("MainWindow", "Датчик уровня топлива %1"), k);
        put(s, choice(ctx, nullptr, QT_TRANSLATE_NOOP("MainWindow", "Тип датчика:"),
                      QT_TRANSLATE_NOOP("MainWindow", "выберите тип подключенного датчика"),
                      {QT_TRANSLATE_NOOP("MainWindow", "Выключен"), QT_TRANSLATE_NOOP("MainWindow", "RS-485")},
                      field(3354, k, 0)));
        put(s, number(ctx, nullptr, SpinOnly, QT_TRANSLATE_NOOP("MainWindow", "Адрес на шине RS-485:"),
                      QT_TRANSLATE_NOOP("MainWindow", "Настройка используется только для варианта датчика \"RS-485\""),
                      0, 100, field(3354, k, 1), PARAM_U8));
    }
    if (caps.temp_sensor_count > 0) {
        QStandardItem *s = section(QT_TRANSLATE_NOOP("MainWindow", "Внешние датчики температуры"));
        // The codes are read-only here: a sensor is removed with the button in its row and added
        // with the one below the list.
        for (int k = 0; k < caps.temp_sensor_count; ++k)
            put(s, identifier_row(ctx, tr_main(QT_TRANSLATE_NOOP("MainWindow", "Датчик температуры %1")).arg(k + 1),
                                  field(3356, k), false));
        put(s, window_button(ctx, QT_TRANSLATE_NOOP("MainWindow", "Добавить датчики"), "add_temp_sensor()"));
    }
    // The outer test is the union of the two inner ones, so the section does not appear empty when
    // the ignition input is fixed and there is no CAN.
    if (!caps.fixed_ignition_input || caps.has_can) {
        QStandardItem *s = section(QT_TRANSLATE_NOOP("MainWindow", "Датчик зажигания"));
        if (!caps.fixed_ignition_input)
            put(s, number(ctx, nullptr, CheckSpin, kUseInput,
                          QT_TRANSLATE_NOOP("MainWindow", "Если галочка снята, датчик выключен"), 1, 4, field(3357),
                          PARAM_U8));
        if (caps.has_can)
            put(s, number(ctx, nullptr, CheckOnly,
                          QT_TRANSLATE_NOOP("MainWindow", "Использовать для этого датчика показания CAN-шины автомобиля:"),
                          QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, для определения подключенного зажигания будут\n использованы данные CAN-шины"),
                          0, 0, field(3362), PARAM_FLAG));
    }
    if (caps.has_accelerometer)
        put(section(QT_TRANSLATE_NOOP("MainWindow", "Датчик движения акселерометра")),
            number(ctx, nullptr, SpinOnly, kStopTime, nullptr, 10, 65535, field(3359), PARAM_U16));
    // Not tied to a capability, so every device gets this section. Its limit is in record 3360,
    // apart from the accelerometer's in 3359.
    put(section(QT_TRANSLATE_NOOP("MainWindow", "Датчик движения GPS")),
        number(ctx, nullptr, SpinOnly, kStopTime, nullptr, 10, 65535, field(3360), PARAM_U16));
    if (caps.has_alarm_button)
        put(section(QT_TRANSLATE_NOOP("MainWindow", "Тревожная кнопка")),
            number(ctx, nullptr, CheckSpin, kUseInput, nullptr, 1, caps.digital_input_count, field(3361), PARAM_U8));
    // Both settings share record 3363: the delay in byte 0 and the flag in byte 1.
    if (caps.has_authorisation) {
        QStandardItem *s = section(QT_TRANSLATE_NOOP("MainWindow", "Датчик авторизации"));
        put(s, number(ctx, nullptr, CheckSpin,
                      QT_TRANSLATE_NOOP("MainWindow", "Сбрасывать авторизацию после остановки через, мин.:"), nullptr, 0,
                      255, field(3363, 0, 0), PARAM_U8));
        put(s, number(ctx, nullptr, CheckOnly,
                      QT_TRANSLATE_NOOP("MainWindow", "Сбрасывать авторизацию при выключении зажигания"), nullptr, 0, 0,
                      field(3363, 0, 1), PARAM_FLAG));
    }
    if (caps.has_motohours)
        put(section(QT_TRANSLATE_NOOP("MainWindow", "Датчик моточасов")),
            number(ctx, nullptr, CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Работать по напряжению бортовой сети"),
                   QT_TRANSLATE_NOOP("MainWindow", "Если галочка снята, датчик работает по зажиганию"), 0, 0,
                   field(3364), PARAM_FLAG));
    // Record 3365 holds the interval in bytes 0 and 1, the interface in byte 2 and the resolution
    // in byte 3, while the camera type has record 3366. The page shows them in another order, so
    // the offsets, not the positions, tie rows to fields.
    if (caps.has_camera) {
        QStandardItem *s = section(QT_TRANSLATE_NOOP("MainWindow", "Фотокамера"));
        put(s, choice(ctx, nullptr, kInterface,
                      QT_TRANSLATE_NOOP("MainWindow", "Если выбрано Выключена - камера не используется"),
                      INTERFACES_FEMININE, field(3365, 0, 2)));
        put(s, choice(ctx, nullptr, QT_TRANSLATE_NOOP("MainWindow", "Тип камеры"), nullptr,
                      {QT_TRANSLATE_NOOP("MainWindow", "OV528"), QT_TRANSLATE_NOOP("MainWindow", "QQZM"),
                       QT_TRANSLATE_NOOP("MainWindow", "QQZM 2")},
                      field(3366)));
        put(s, number(ctx, nullptr, CheckSpin,
                      QT_TRANSLATE_NOOP("MainWindow", "Делать снимки через промежуток времени, мин:"),
                      QT_TRANSLATE_NOOP("MainWindow", "Если галочка снята, снимки по времени делаться не будут"), 0,
                      255, field(3365, 0, 0), PARAM_U16));
        put(s, choice(ctx, nullptr, QT_TRANSLATE_NOOP("MainWindow", "Разрешение камеры"), nullptr,
                      {QT_TRANSLATE_NOOP("MainWindow", "320x240"), QT_TRANSLATE_NOOP("MainWindow", "640x480"),
                       QT_TRANSLATE_NOOP("MainWindow", "1024x768"), QT_TRANSLATE_NOOP("MainWindow", "1280x1024")},
                      field(3365, 0, 3)));
    }
    // The same test as for pulse and frequency inputs: inversion is offered here only where no
    // active level can be chosen per input.
    if (caps.digital_input_count > 0 && !multi)
        for (int k = 0; k < caps.digital_input_count; ++k)
            put(section(QT_TRANSLATE_NOOP("MainWindow", "Цифровой вход %1"), k),
                number(ctx, nullptr, CheckOnly, QT_TRANSLATE_NOOP("MainWindow", "Инвертировать"),
                       QT_TRANSLATE_NOOP("MainWindow", "Если галочка установлена, показания входа инвертируются"), 0, 0,
                       field(3367, k), PARAM_FLAG));
    if (caps.has_extension_board) {
        put(section(QT_TRANSLATE_NOOP("MainWindow", "Внешняя плата расширения")),
            choice(ctx, nullptr, kInterface,
                   QT_TRANSLATE_NOOP("MainWindow", "Если выбрано Выключена - внешняя плата расширения не используется"),
                   INTERFACES_FEMININE, field(5031)));
        // Here each input has its own record id instead of a sub-id: types from 5001 and levels
        // from 5016. The scheme holds up to 15 inputs, which end at 5015 and 5030, just below the
        // board's interface at 5031; a sixteenth type would land on 5016.
        for (int k = 0; k < caps.ext_input_count; ++k) {
            QStandardItem *s = section(QT_TRANSLATE_NOOP("MainWindow", "Внешний мультифункциональный вход %1"), k);
            put(s, choice(ctx, nullptr, kInputType, kInputTypeTip, INPUT_TYPES, field(quint16(5001 + k))));
            put(s, choice(ctx, nullptr, kActiveLevel, nullptr, ACTIVE_LEVELS, field(quint16(5016 + k))));
        }
    }
    // The interface is one choice in record 5036 and the address a separate number in 5037;
    // neither row reacts to the other.
    if (caps.has_scales) {
        QStandardItem *s = section(QT_TRANSLATE_NOOP("MainWindow", "Автомобильные весы Тензо-М"));
        put(s, choice(ctx, nullptr, kInterface,
                      QT_TRANSLATE_NOOP("MainWindow", "Если выбрано Выключена - весы не используются"),
                      {QT_TRANSLATE_NOOP("MainWindow", "Выключены"), QT_TRANSLATE_NOOP("MainWindow", "RS-232"),
                       QT_TRANSLATE_NOOP("MainWindow", "RS-485")},
                      field(5036)));
        put(s, number(ctx, nullptr, SpinOnly, QT_TRANSLATE_NOOP("MainWindow", "Адрес весов на интерфейсе"), nullptr, 1,
                      159, field(5037), PARAM_U8));
    }
    finish(view, 800, true);
}

// Returns a page without a parent for the caller to place. If `info` is given, it receives the
// label for the processor's details, which stays owned by the page.
QWidget *build_can_page(const SettingsPageContext &ctx, QLabel **info)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(9, 9, 9, 9);
    // Record 3370 keeps the program number in bytes 0 and 1 and the frame interval in byte 2.
    layout->addWidget(number(ctx, page, SpinOnly, QT_TRANSLATE_NOOP("MainWindow", "Номер программы CAN:"), nullptr, 0,
                             65535, SettingField(ctx.data, 3370, 0, 0), PARAM_U16),
                      0, Qt::AlignLeft);
    layout->addWidget(number(ctx, page, SpinOnly,
                             QT_TRANSLATE_NOOP("MainWindow", "Интервал времени между кадрами CAN, сек.:"),
                             QT_TRANSLATE_NOOP("MainWindow", "Данные с CAN-шины автомобиля будут выдаваться с этим интервалом"),
                             0, 255, SettingField(ctx.data, 3370, 0, 2), PARAM_U8),
                      0, Qt::AlignLeft);
    QPushButton *update = window_button(ctx, QT_TRANSLATE_NOOP("MainWindow", "Обновить ПО CAN-процессора"),
                                        "update_can_fw()");
    // window_button makes the button without a parent and with a filled background meant for tree
    // cells; here it sits on a plain page, so both are changed.
    update->setParent(page);
    update->setAutoFillBackground(false);
    layout->addWidget(update, 0, Qt::AlignLeft);
    auto *label = new QLabel(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Информация о CAN-процессоре:\n")), page);
    layout->addWidget(label, 0, Qt::AlignLeft);
    // Takes up the spare height, so the controls stay together at the top.
    layout->addStretch();
    if (info)
        *info = label;
    return page;
}

} // namespace settings_pages
