// The four fixed state pages: system, navigation, inputs/outputs and network.
#include "state_page_rows.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "usb_handler.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtEndian>


using namespace state_pages;

namespace {

// One value row of a page: the dictionary parameter and how it is shown.
struct ValueRowDef {
    const char *label;
    quint16 id;
    qint32 kind;
    const char *on_text;
    const char *off_text;
    quint16 text_length;
    const char *unit;        // translated when built; untranslatable units are not marked
    bool command;            // the request's button in the fourth cell
    ERequest request;
};

// Appends value rows; a row with a command gets a fourth cell for its button.
void append_value_rows(PageBuilder &page, const StatePageContext &ctx, const ValueRowDef *rows, int count)
{
    for (int i = 0; i < count; ++i) {
        const ValueRowDef &r = rows[i];
        QList<QStandardItem *> row = value_row(tr_main(r.label),
                                               param_item(ctx, r.id, r.kind, r.on_text, r.off_text, r.text_length),
                                               tr_main(r.unit));
        if (r.command) {
            row.append(label_item(QString()));
            page.place(row.last(), command_button(ctx, r.request, 0, ctx.page_parent, tr_main(r.label)));
        }
        page.append(row);
    }
}

// Takes the count from the array type, so a row added to a table is shown without a number to
// update elsewhere.
template <int N>
void append_value_rows(PageBuilder &page, const StatePageContext &ctx, const ValueRowDef (&rows)[N])
{
    append_value_rows(page, ctx, rows, N);
}

// A geozone is shown only once it is configured: a zero radius in the settings
// image means the zone is not set up and its in/out state means nothing.
class GeozoneItem : public State_item
{
public:
    // zone counts from 1, as in the row labels. data is kept as a plain pointer and has to outlive
    // the item.
    GeozoneItem(const DeviceData *data, const TStateItemDescr &descr, int zone)
        : State_item(data, descr), data_(data), zone_(zone)
    {
    }

    // Replaces the shown and edited text alone; other roles still come from State_item. The radius
    // is looked up at each such call, so a change in the settings takes effect the next time the
    // view asks.
    QVariant data(int role) const override
    {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && radius() == 0)
            return QString::fromLatin1(kNoData);
        return State_item::data(role);
    }

private:
    quint32 radius() const
    {
        // Zones count from 1 and records from 0, so zone 1 is record 0 of setting 3301.
        const QByteArray record = data_->setting(3301, quint16(zone_ - 1));
        // The radius fills bytes 8 to 11, so a shorter or empty record cannot hold one and counts
        // as not configured.
        if (record.size() < 12)
            return 0;
        // Low byte first whatever the host's own order: 2C 01 00 00 reads as 300.
        return qFromLittleEndian<quint32>(record.constData() + 8);
    }

    const DeviceData *data_;
    int zone_;
};

// The space before the number is part of the stem and thus of its translation key: "Сервер " and 2
// give "Сервер 2" when untranslated. The suffix is added as it is.
QString numbered(const char *stem, int n, const char *suffix = "")
{
    return tr_main(stem) + QString::number(n) + QLatin1String(suffix);
}

} // namespace

void build_system_page(QTreeView *view, const StatePageContext &ctx)
{
    static const ValueRowDef kRows[] = {
        {"IMEI:", 5, STATE_TEXT, nullptr, nullptr, 15, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Версия прошивки:"), 2, STATE_TEXT, nullptr, nullptr, 49, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Версия прошивки модема:"), 3, STATE_TEXT, nullptr, nullptr, 35, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Версия прошивки GPS приемника:"), 4, STATE_TEXT, nullptr, nullptr, 49, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Текущее время:"), 10, STATE_DATETIME, nullptr, nullptr, 0, "UTC", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Время с последней перезагрузки:"), 9, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "сек."), false, {}},
    };
    // The one-shot commands' buttons, in sections.
    struct Command {
        const char *section;  // starts a new section when set
        ERequest request;
    };
    static const Command kCommands[] = {
        {QT_TRANSLATE_NOOP("MainWindow", "Управление блоком:"), ERequest::ResetDevice},
        {nullptr, ERequest::CleanBb},
        {nullptr, ERequest::Tofactory},
        {QT_TRANSLATE_NOOP("MainWindow", "Управление фотокамерой:"), ERequest::TakePhoto},
        {QT_TRANSLATE_NOOP("MainWindow", "Управление по CAN-шине:"), ERequest::BlinkerFlash},
        {nullptr, ERequest::OpenDoors},
        {nullptr, ERequest::CloseDoors},
        {nullptr, ERequest::OpenDriverdoor},
    };

    PageBuilder page(view, ctx);
    append_value_rows(page, ctx, kRows);
    const int servers = ctx.data->caps().server_count;

    QList<QStandardItem *> records = section_row(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Количество записей в черных ящиках:")));
    for (int n = 1; n <= servers; ++n)
        page.append(value_row(numbered(QT_TRANSLATE_NOOP("MainWindow", "Сервер "), n), param_item(ctx, quint16(12 + n), STATE_NUMBER),
                              tr_main(QT_TRANSLATE_NOOP("MainWindow", "шт."))),
                    records.first());
    page.append(records);

    QList<QStandardItem *> links = section_row(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Состояние соединений:")));
    for (int n = 1; n <= servers; ++n)
        page.append(value_row(numbered(QT_TRANSLATE_NOOP("MainWindow", "Сервер "), n),
                              param_item(ctx, quint16(16 + n), STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "на связи"), QT_TRANSLATE_NOOP("MainWindow", "нет соединения")),
                              QString()),
                    links.first());
    page.append(links);

    QList<QStandardItem *> section;
    for (const Command &c : kCommands) {
        if (c.section) {
            if (!section.isEmpty())
                page.append(section);
            section = section_row(tr_main(c.section));
        }
        QList<QStandardItem *> row = blank_row(3);
        page.append(row, section.first());
        page.place(row.first(), command_button(ctx, c.request, 0, ctx.page_parent));
    }
    page.append(section);
    page.finish(false);
}

void build_navigation_page(QTreeView *view, const StatePageContext &ctx)
{
    static const ValueRowDef kRows[] = {
        {QT_TRANSLATE_NOOP("MainWindow", "Широта:"), 101, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Долгота:"), 102, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Скорость:"), 103, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Курс:"), 104, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "град."), false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Высота:"), 105, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "м."), false, {}},
        {"HDOP:", 106, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {"PDOP:", 107, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {"VDOP:", 108, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Видимых спутников GPS:"), 109, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "шт."), false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Видимых спутников ГЛОНАСС:"), 110, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "шт."), false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Используемых спутников:"), 112, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "шт."), false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Одометр GPS:"), 113, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "км."), true, ERequest::ResetOdo},
        {QT_TRANSLATE_NOOP("MainWindow", "Датчик движения GPS:"), 114, STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "движение"), QT_TRANSLATE_NOOP("MainWindow", "стоянка"), 0, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Счетчик поездок:"), 115, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "шт."), true,
         ERequest::ResetTripcounter},
        {QT_TRANSLATE_NOOP("MainWindow", "Датчик глушения GPS:"), 116, STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "глушение"), QT_TRANSLATE_NOOP("MainWindow", "норма"), 0, "", false, {}},
    };

    PageBuilder page(view, ctx);
    append_value_rows(page, ctx, kRows);

    QList<QStandardItem *> zones = section_row(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Геозоны:")));
    const TParamInfo *first = find_param(117);
    for (int n = 1; n <= ctx.data->caps().geozone_count; ++n) {
        TStateItemDescr d;
        d.kind = STATE_TWO_STATE;
        d.slot = family_slot(117, n);
        d.valid = ctx.device_online;
        d.on_text = tr_main(QT_TRANSLATE_NOOP("MainWindow", "внутри"));
        d.off_text = tr_main(QT_TRANSLATE_NOOP("MainWindow", "снаружи"));
        d.no_data_text = QString::fromLatin1(kNoData);
        d.type = first->type;
        auto *value = new GeozoneItem(ctx.data, d, n);
        value->setFlags(Qt::ItemIsEnabled);
        page.append(value_row(numbered(QT_TRANSLATE_NOOP("MainWindow", "Геозона "), n), value, QString()), zones.first());
    }
    page.append(zones);
    page.finish(false);
}

namespace {

using Count = quint8 TDeviceCaps::*;

// A numbered family of the inputs/outputs page: `count` rows, member n shown from
// `slot(n)`; members the store has no slot for are not shown.
struct FamilyDef {
    const char *section;  // heading of the section holding the rows, or null
    const char *stem;
    // A pointer to member, so that a static table can name the field while its value is read from
    // the caps at hand when the page is built.
    Count count;
    // Gives the store slot of member n, counted from 1, or a negative number, which ends the
    // family.
    int (*slot)(int n);
    // Handed to slot_item together with the slot; no parameter id is passed there from which the
    // type could be looked up.
    quint8 type;
    qint32 kind;
    const char *on_text;
    const char *off_text;
    const char *unit;
    bool switchable;      // "Вкл." / "Выкл." in the fourth cell
};

// The first id is a template argument so that each family gets a plain function that fits
// FamilyDef::slot. member_slot<1041>(3) checks id 1043 and then asks for the slot of member 3.
template <quint16 First>
int member_slot(int n)
{
    // Only members with a dictionary record of their own have a slot.
    return find_param(quint16(First + n - 1)) ? family_slot(First, n) : -1;
}

// A single row shown when its feature flag is set (null: always).
struct FeatureRowDef {
    // Points to a field of the caps; any value but 0 shows the row.
    Count present;
    ValueRowDef row;
};

} // namespace

void build_io_page(QTreeView *view, const StatePageContext &ctx)
{
    static const FamilyDef kFamilies[] = {
        {nullptr, QT_TRANSLATE_NOOP("MainWindow", "Аналоговый вход "), &TDeviceCaps::analog_input_count, member_slot<1001>, PARAM_FLOAT,
         STATE_NUMBER, nullptr, nullptr, QT_TRANSLATE_NOOP("MainWindow", "В"), false},
        {nullptr, QT_TRANSLATE_NOOP("MainWindow", "Аналоговый выход "), &TDeviceCaps::aux_input_count, analog_output_slot, PARAM_FLOAT,
         STATE_NUMBER, nullptr, nullptr, QT_TRANSLATE_NOOP("MainWindow", "В"), false},
        {nullptr, QT_TRANSLATE_NOOP("MainWindow", "Цифровой вход "), &TDeviceCaps::digital_input_count, member_slot<1041>, PARAM_FLAG,
         STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "вкл."), QT_TRANSLATE_NOOP("MainWindow", "выкл."), "", false},
        {nullptr, QT_TRANSLATE_NOOP("MainWindow", "Цифровой выход "), &TDeviceCaps::digital_output_count, digital_output_slot, PARAM_FLAG,
         STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "вкл."), QT_TRANSLATE_NOOP("MainWindow", "выкл."), "", true},
        {nullptr, QT_TRANSLATE_NOOP("MainWindow", "Импульсный вход "), &TDeviceCaps::pulse_input_count, member_slot<1081>, PARAM_I32,
         STATE_NUMBER, nullptr, nullptr, QT_TRANSLATE_NOOP("MainWindow", "имп."), false},
        {nullptr, QT_TRANSLATE_NOOP("MainWindow", "Частотный вход "), &TDeviceCaps::frequency_input_count, member_slot<1101>, PARAM_FLOAT,
         STATE_NUMBER, nullptr, nullptr, QT_TRANSLATE_NOOP("MainWindow", "Гц"), false},
        {nullptr, QT_TRANSLATE_NOOP("MainWindow", "Частотный выход "), &TDeviceCaps::frequency_output_count, member_slot<1121>, PARAM_U16,
         STATE_NUMBER, nullptr, nullptr, QT_TRANSLATE_NOOP("MainWindow", "Гц"), false},
        {QT_TRANSLATE_NOOP("MainWindow", "Датчики уровня топлива:"), QT_TRANSLATE_NOOP("MainWindow", "Датчик уровня топлива "), &TDeviceCaps::fuel_sensor_count,
         member_slot<1141>, PARAM_FLOAT, STATE_NUMBER, nullptr, nullptr, QT_TRANSLATE_NOOP("MainWindow", "польз. код"), false},
        {QT_TRANSLATE_NOOP("MainWindow", "Датчики температуры 1-Wire:"), QT_TRANSLATE_NOOP("MainWindow", "Датчик температуры "), &TDeviceCaps::temp_sensor_count,
         member_slot<1181>, PARAM_FLOAT, STATE_NUMBER, nullptr, nullptr, QT_TRANSLATE_NOOP("MainWindow", "град."), false},
        {QT_TRANSLATE_NOOP("MainWindow", "Датчики вскрытия корпуса:"), QT_TRANSLATE_NOOP("MainWindow", "Датчик вскрытия "), &TDeviceCaps::tamper_count, member_slot<1201>,
         PARAM_FLAG, STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "вскрытие"), QT_TRANSLATE_NOOP("MainWindow", "норма"), "", false},
    };
    static const FeatureRowDef kFeatures[] = {
        {nullptr, {QT_TRANSLATE_NOOP("MainWindow", "Зажигание:"), 1241, STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "вкл."), QT_TRANSLATE_NOOP("MainWindow", "выкл."), 0, "", false, {}}},
        {&TDeviceCaps::has_accelerometer,
         {QT_TRANSLATE_NOOP("MainWindow", "Ось акселерометра Х:"), 1243, STATE_NUMBER, nullptr, nullptr, 0, "g", false, {}}},
        {&TDeviceCaps::has_accelerometer,
         {QT_TRANSLATE_NOOP("MainWindow", "Ось акселерометра Y:"), 1244, STATE_NUMBER, nullptr, nullptr, 0, "g", false, {}}},
        {&TDeviceCaps::has_accelerometer,
         {QT_TRANSLATE_NOOP("MainWindow", "Ось акселерометра Z:"), 1245, STATE_NUMBER, nullptr, nullptr, 0, "g", false, {}}},
        {&TDeviceCaps::has_accelerometer,
         {QT_TRANSLATE_NOOP("MainWindow", "Датчик движения акселерометра:"), 1249, STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "движение"), QT_TRANSLATE_NOOP("MainWindow", "стоянка"), 0, "",
          false, {}}},
        {nullptr,
         {QT_TRANSLATE_NOOP("MainWindow", "Датчик температуры внутренний:"), 1250, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "град."), false,
          {}}},
        {&TDeviceCaps::has_alarm_button,
         {QT_TRANSLATE_NOOP("MainWindow", "Тревожная кнопка:"), 1251, STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "тревога"), QT_TRANSLATE_NOOP("MainWindow", "норма"), 0, "", false, {}}},
        {nullptr, {QT_TRANSLATE_NOOP("MainWindow", "Напряжение бортовой сети:"), 1252, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "В"), false, {}}},
        {&TDeviceCaps::has_battery_voltage,
         {QT_TRANSLATE_NOOP("MainWindow", "Напряжение встроенного аккумулятора:"), 1253, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "В"), false,
          {}}},
        {&TDeviceCaps::has_battery_charge,
         {QT_TRANSLATE_NOOP("MainWindow", "Заряд встроенного аккумулятора:"), 1255, STATE_NUMBER, nullptr, nullptr, 0, "%", false, {}}},
        {&TDeviceCaps::has_authorisation,
         {QT_TRANSLATE_NOOP("MainWindow", "Датчик авторизации:"), 1256, STATE_TWO_STATE, QT_TRANSLATE_NOOP("MainWindow", "пройдена"), QT_TRANSLATE_NOOP("MainWindow", "не пройдена"), 0, "", false,
          {}}},
        {&TDeviceCaps::has_authorisation,
         {QT_TRANSLATE_NOOP("MainWindow", "Текущий авторизованный ключ:"), 1257, STATE_TEXT, nullptr, nullptr, 17, "", false, {}}},
        {&TDeviceCaps::has_motohours,
         {QT_TRANSLATE_NOOP("MainWindow", "Моточасы:"), 1258, STATE_NUMBER, nullptr, nullptr, 0, QT_TRANSLATE_NOOP("MainWindow", "ч"), true,
          ERequest::ResetMotohours}},
    };

    const TDeviceCaps caps = ctx.data->caps();
    PageBuilder page(view, ctx);
    for (const FamilyDef &f : kFamilies) {
        const int count = caps.*f.count;
        if (count == 0)
            continue;
        QList<QStandardItem *> section;
        if (f.section)
            section = section_row(tr_main(f.section));
        for (int n = 1; n <= count; ++n) {
            const int slot = f.slot(n);
            if (slot < 0)
                break;
            QList<QStandardItem *> row = value_row(numbered(f.stem, n, kFamilySuffix),
                                                   slot_item(ctx, slot, f.type, f.kind, f.on_text, f.off_text),
                                                   tr_main(f.unit));
            if (f.switchable) {
                row.append(label_item(QString()));
                page.place(row.last(), switch_buttons(ctx, ERequest::SetOutput, ERequest::ResetOutput, n));
            }
            page.append(row, f.section ? section.first() : nullptr);
        }
        if (f.section)
            page.append(section);
    }
    for (const FeatureRowDef &f : kFeatures)
        if (!f.present || caps.*f.present)
            append_value_rows(page, ctx, &f.row, 1);
    page.finish(false);
}

void build_network_page(QTreeView *view, const StatePageContext &ctx)
{
    static const ValueRowDef kRows[] = {
        {"MCC:", 2001, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {"MNC:", 2002, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {"LAC:", 2003, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {"CELLID:", 2004, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
        {QT_TRANSLATE_NOOP("MainWindow", "Уровень сигнала:"), 2005, STATE_NUMBER, nullptr, nullptr, 0, "", false, {}},
    };

    PageBuilder page(view, ctx);
    append_value_rows(page, ctx, kRows);
    const int servers = qMin<int>(ctx.data->caps().server_count, request_info(ERequest::ResetTraffic).numbers);
    for (int n = 1; n <= servers; ++n) {
        QList<QStandardItem *> section = section_row(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Трафик сервера %1:")).arg(n));
        page.append(value_row(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Отправлено:")), param_item(ctx, quint16(2007 + n), STATE_NUMBER),
                              tr_main(QT_TRANSLATE_NOOP("MainWindow", "кБ"))),
                    section.first());
        page.append(value_row(tr_main(QT_TRANSLATE_NOOP("MainWindow", "Принято:")), param_item(ctx, quint16(2011 + n), STATE_NUMBER),
                              tr_main(QT_TRANSLATE_NOOP("MainWindow", "кБ"))),
                    section.first());
        QList<QStandardItem *> command = blank_row(3);
        page.append(command, section.first());
        page.place(command.first(),
                   command_button(ctx, ERequest::ResetTraffic, n, ctx.page_parent, section.first()->text()));
        page.append(section);
    }
    page.finish(false);
}
