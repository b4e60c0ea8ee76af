/*
 * Holds a constant table that ties settings records to pages, names and byte fields, and offers
 * lookups over it. Field arrays are built with small constexpr helpers and chained modifiers, then
 * gathered into kLayouts, where a row joins an id range to one array. The lookups scan that table
 * by record id, by a textual name such as server[0].address, or by a record and field name given
 * in code. Labels are kept as untranslated source strings and are translated when asked for. The
 * table is read-only, so the lookups need no set-up and no order of calls.
 */
#include "settings_schema.h"

#include "param_dictionary.h"
#include "settings_catalogue.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Expands to two arguments, the array and its element count. It has to be given a true array,
// because sizeof on a pointer would yield a wrong count, and one of at most 255 elements, because
// the cast to quint8 would silently cut a larger count.
#define TEXTS(arr) arr, quint8(sizeof(arr) / sizeof(arr[0]))
#define FIELDS(arr) arr, quint8(sizeof(arr) / sizeof(arr[0]))
// A condition on the device type and the record's instance number.
#define IF(expr) [](const TDeviceCaps &c, int k) { (void)c; (void)k; return bool(expr); }
// Reads the limit from the device type at the moment it is asked for, so one table serves device
// types with different numbers of inputs, outputs or phones.
#define COUNT(member) [](const TDeviceCaps &c) { return int(c.member); }

using K = FieldKind;
using E = FieldEditor;

// The other helpers end here. The five arguments that describe the editor are assigned after
// construction, so whatever is not named, such as the visibility test or the tip, keeps the
// default of TRecordField until a chained modifier sets it.
constexpr TRecordField field(quint16 offset, quint8 width, FieldKind kind, const char *name, FieldEditor editor,
                             int minimum, int maximum, const char *label)
{
    TRecordField f{offset, width, kind, name};
    f.editor = editor;
    f.minimum = minimum;
    f.maximum = maximum;
    f.label = label;
    return f;
}
// A stored 0 means that the box is unticked, which is why the minimum is usually 1. Rows that pass
// 0 as the maximum also call up_to, so that their limit comes from the device type.
constexpr TRecordField check_spin(quint16 offset, quint8 width, const char *name, int minimum, int maximum,
                                  const char *label)
{
    return field(offset, width, K::UInt, name, E::CheckSpin, minimum, maximum, label);
}
// The flag takes a whole byte and a nonzero value counts as ticked, so normalisation rewrites a
// stored 5 as 1.
constexpr TRecordField check(quint16 offset, const char *name, const char *label)
{
    return field(offset, 1, K::Flag, name, E::CheckOnly, 0, 1, label);
}
// There is no off state here: a value below the minimum is raised to it. With the range 10 to
// 65535, a stored 0 becomes 10, whereas check_spin would have kept the 0.
constexpr TRecordField spin(quint16 offset, quint8 width, const char *name, int minimum, int maximum,
                            const char *label)
{
    return field(offset, width, K::UInt, name, E::SpinOnly, minimum, maximum, label);
}
// The stored byte is a position in `texts`, hence the range 0 to count - 1. Normalisation does not
// clamp this editor, so a byte beyond the last text passes through it unchanged.
constexpr TRecordField choice(quint16 offset, const char *name, const TEnumText *texts, quint8 count,
                              const char *label)
{
    return field(offset, 1, K::Enum, name, E::Choice, 0, count - 1, label).with_texts(texts, count);
}
// The zero limits have no effect in normalisation, which skips this editor. What may be typed is
// narrowed by masked, matching or required where a row adds them.
constexpr TRecordField line(quint16 offset, quint8 width, FieldKind kind, const char *name, const char *label)
{
    return field(offset, width, kind, name, E::Line, 0, 0, label);
}
// For bytes that belong to the record but get no editor. Normalisation leaves them alone, and the
// null label makes place_label return an empty string.
constexpr TRecordField carried(quint16 offset, quint8 width, FieldKind kind, const char *name)
{
    return field(offset, width, kind, name, E::None, 0, 0, nullptr);
}
// Marks a field that belongs to a scenario's condition. These fields depend on one another, so
// normalisation hands them over as a block to scenario_condition_as_shown instead of treating them
// one at a time.
constexpr TRecordField condition(quint16 offset, quint8 width, FieldKind kind, const char *name, const char *label)
{
    return field(offset, width, kind, name, E::Scenario, 0, 0, label);
}

// In these arrays the position is the stored value: here off is 0, EGTS is 1 and WIALON COMBINE is
// 5. Add new entries at the end, since reordering would change the meaning of settings already
// stored in devices and files. The first string of a pair is for the page, the second is its fixed
// English or technical form.
const TEnumText kProtocols[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Выключен"), "off"}, {"EGTS", "EGTS"},
                                {"WIALON IPS", "WIALON IPS"}, {"PEXO", "PEXO"},
                                {"NDTP", "NDTP"}, {"WIALON COMBINE", "WIALON COMBINE"}};
// This array and the next two hold the same values in the same order. They differ in the ending of
// the Russian word for "off", which has to agree with the noun it describes: the camera or board,
// the reader, and the scales. A new interface belongs in each of them.
const TEnumText kInterfaceF[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Выключена"), "off"}, {"RS-232", "RS-232"}, {"RS-485", "RS-485"}};
const TEnumText kInterfaceM[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Выключен"), "off"}, {"RS-232", "RS-232"}, {"RS-485", "RS-485"}};
const TEnumText kInterfaceP[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Выключены"), "off"}, {"RS-232", "RS-232"}, {"RS-485", "RS-485"}};
const TEnumText kResolutions[] = {{"320x240", "320x240"}, {"640x480", "640x480"},
                                  {"1024x768", "1024x768"}, {"1280x1024", "1280x1024"}};
const TEnumText kCameraTypes[] = {{"OV528", "OV528"}, {"QQZM", "QQZM"}, {"QQZM 2", "QQZM 2"}};
// Shared by the extension inputs and the multi-function inputs, as kActiveLevels is, so a change
// here alters the meaning of both kinds of record.
const TEnumText kInputTypes[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Цифровой"), "digital"}, {QT_TRANSLATE_NOOP("SettingsSchema", "Частотный"), "frequency"},
                                 {QT_TRANSLATE_NOOP("SettingsSchema", "Импульсный"), "pulse"}, {QT_TRANSLATE_NOOP("SettingsSchema", "Аналоговый"), "analog"}};
const TEnumText kActiveLevels[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Низкий"), "low"}, {QT_TRANSLATE_NOOP("SettingsSchema", "Высокий"), "high"}};
const TEnumText kFuelTypes[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Выключен"), "off"}, {"RS-485", "RS-485"}};
// Serves both conditions of a scenario, condition1 and condition2.
const TEnumText kConditions[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Стали меньше"), "became less"}, {QT_TRANSLATE_NOOP("SettingsSchema", "Стали больше"), "became greater"},
                                 {QT_TRANSLATE_NOOP("SettingsSchema", "Изменились"), "changed"}, {QT_TRANSLATE_NOOP("SettingsSchema", "Стали равны"), "became equal"}};

// QT_TRANSLATE_NOOP only marks a string for extraction and leaves it untranslated; the lookup
// takes place in schema_text. The context written in the macro has to equal kSchemaContext,
// otherwise Qt finds no entry and the Russian source text is shown in each language.
const char *const kUseInput = QT_TRANSLATE_NOOP("SettingsSchema", "Использовать для этого датчика цифровой вход №:");
const char *const kUseOutput = QT_TRANSLATE_NOOP("SettingsSchema", "Использовать для этого датчика цифровой выход №:");
const char *const kInputType = QT_TRANSLATE_NOOP("SettingsSchema", "Тип входа:");
const char *const kInputTypeTip = QT_TRANSLATE_NOOP("SettingsSchema", "Выберите тип входа");
const char *const kActiveLevel = QT_TRANSLATE_NOOP("SettingsSchema", "Активный уровень:");
const char *const kInterface = QT_TRANSLATE_NOOP("SettingsSchema", "Интерфейс подключения");
const char *const kStopTime = QT_TRANSLATE_NOOP("SettingsSchema", "Время, через которое фиксируется остановка, с:");
const char *const kForTime = QT_TRANSLATE_NOOP("SettingsSchema", "На время, с:");
const char *const kCanOnly = QT_TRANSLATE_NOOP("SettingsSchema", "Данная функция поддерживается только на моделях 13 и 32");
const char *const kUsePin = QT_TRANSLATE_NOOP("SettingsSchema", "Использовать PIN для этого сервера:");

// This test and the two after it look at the device type alone and ignore the instance, so they
// hide or show a field in all instances of a record at once.
constexpr CapsTest kAuthorisation = IF(c.has_authorisation);
constexpr CapsTest kHasCamera = IF(c.has_camera);
constexpr CapsTest kHasCan = IF(c.has_can);

// Servers beyond the device type's count are carried but not shown.
constexpr CapsTest kOwnServer = IF(k < c.server_count);

// The instance is the sub-id counted from 0: with server_count 2, records 0 and 1 are shown and
// record 2 is not. The widths 32, 2 and 1 add up to the 35 bytes given in kLayouts. Keep the two
// in step, because normalisation ignores a record whose size differs from its layout.
const TRecordField kServer[] = {
    line(0, 32, K::Text, "address", QT_TRANSLATE_NOOP("SettingsSchema", "Адрес сервера:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "IP-адрес и порт через двоеточие, например 192.168.1.10:20100,\n"
               "или имя сервера и порт через двоеточие, например gps.example.ru:20100"))
        .when(kOwnServer),
    check_spin(32, 2, "period_s", 1, 65000, QT_TRANSLATE_NOOP("SettingsSchema", "Выходить на связь с периодом, мин."))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, устройство будет связываться\nс сервером с заданным периодом в секундах, "
               "если снята,\nсоединение будет поддерживаться постоянно"))
        .when(kOwnServer),
    choice(34, "protocol", TEXTS(kProtocols), QT_TRANSLATE_NOOP("SettingsSchema", "Протокол обмена данными с сервером"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Описание"))
        .when(kOwnServer),
};
// The limit stays within a signed 32-bit int although the field is four unsigned bytes.
// Normalisation works in qint64, so a stored 4000000000 is seen as a large number, not a negative
// one, and is lowered to 2000000000.
const TRecordField kTerminalId[] = {
    spin(0, 4, "terminal_id", 0, 2000000000, QT_TRANSLATE_NOOP("SettingsSchema", "Идентификатор терминала на сервере"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Данный идентификатор используется в протоколах EGTS, NDTP и WIALON COMBINE (если не 0)"))
        .when(kOwnServer),
};
// The flag and the PIN itself travel in separate records, 3006 and 3007, with the same sub-id for
// the same server, and share one label. The UsePin editor is not among those that normalisation
// adjusts, so this byte is kept as it came.
const TRecordField kPinUse[] = {field(0, 1, K::PinUse, "pin_use", E::UsePin, 0, 0, kUsePin).when(kOwnServer)};
// The pattern admits one to four digits, which leaves at least one of the five bytes unused.
const TRecordField kServerPin[] = {line(0, 5, K::Text, "pin", kUsePin).matching("[0-9]{1,4}").when(kOwnServer)};

// The three triggers are independent and 0 switches one off. Each maximum is the largest value its
// width can hold, so normalisation has nothing to change here: two bytes reach 65535 and one byte
// reaches 255.
const TRecordField kTrack[] = {
    check_spin(0, 2, "every_s", 1, 65535, QT_TRANSLATE_NOOP("SettingsSchema", "Записывать трек по времени, сек:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то точки трека будут\nзаписываться через заданный промежуток времени")),
    check_spin(2, 2, "every_m", 1, 65535, QT_TRANSLATE_NOOP("SettingsSchema", "Записывать трек по расстоянию, м:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то точки трека будут\nзаписываться при прохождении заданного расстояния")),
    check_spin(4, 1, "course_change_deg", 1, 255, QT_TRANSLATE_NOOP("SettingsSchema", "Записывать трек по курсу, град:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то точки трека будут\nзаписываться при изменении курса на заданную "
               "величину")),
};
const TRecordField kFilterStops[] = {
    check(0, "filter_at_stops", QT_TRANSLATE_NOOP("SettingsSchema", "Фильтровать трек при остановках"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то на остановках\nвыбросы трека будут игнорироваться")),
};
const TRecordField kInertial[] = {
    check(0, "inertial_navigation", QT_TRANSLATE_NOOP("SettingsSchema", "Использовать инерциальную навигацию"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то блок будет пытаться достроить трек даже при отсутствии спутников"))
        .when(IF(c.has_inertial_navigation)),
};
const TRecordField kHdop[] = {
    check_spin(0, 1, "hdop_threshold", 1, 255, QT_TRANSLATE_NOOP("SettingsSchema", "Фильтровать трек по HDOP:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то при превышении HDOP\nзаданного значения трек записываться не будет")),
};
const TRecordField kOdoReset[] = {
    check(0, "reset_odometer_at_stops", QT_TRANSLATE_NOOP("SettingsSchema", "Сбрасывать одометр на стоянках"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то при фиксации остановки\nвстроенный одометр будет сброшен")),
};
const TRecordField kRemember[] = {
    check(0, "remember_last_coordinates", QT_TRANSLATE_NOOP("SettingsSchema", "Запоминать последние координаты"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то при невозможности решения навигационной задачи будет использоваться "
               "последняя валидная координата")),
};
const TRecordField kMileageIgn[] = {
    check(0, "mileage_with_ignition_only", QT_TRANSLATE_NOOP("SettingsSchema", "Считать пробег только при включенном зажигании"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то показания встроенного одометра будут увеличиваться только при "
               "подключенном зажигании")),
};
// Fields are packed without padding: the last one is two bytes wide and starts at the odd offset
// 7, which makes the record 9 bytes long. A C++ struct laid over it would usually not match, so go
// through the offsets. Without an accelerometer bytes 1 and 6 are hidden, yet they stay in the
// record with their values.
const TRecordField kPower[] = {
    check_spin(0, 1, "sleep_after_ignition_off_min", 1, 255, QT_TRANSLATE_NOOP("SettingsSchema", "Засыпать после выключения зажигания через, мин:")),
    check_spin(1, 1, "sleep_after_stop_min", 1, 255, QT_TRANSLATE_NOOP("SettingsSchema", "Засыпать после остановки через, мин:"))
        .when(IF(c.has_accelerometer)),
    check_spin(2, 2, "sleep_after_wakeup_min", 1, 65535, QT_TRANSLATE_NOOP("SettingsSchema", "Засыпать после пробуждения через, мин:")),
    check(4, "all_conditions", QT_TRANSLATE_NOOP("SettingsSchema", "Засыпать при выполнении всех выбранных условий"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то устройство перейдет в спящий режим\nтолько при одновременном "
               "выполнении всех выбранных выше условий.\nЕсли галочка сброшена, то срабатывание любого из условий "
               "приведет к\nпереходу в спящий режим")),
    check(5, "wake_on_ignition", QT_TRANSLATE_NOOP("SettingsSchema", "Просыпаться по включению зажигания"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то устройство проснется при включении зажигания")),
    check(6, "wake_on_motion", QT_TRANSLATE_NOOP("SettingsSchema", "Просыпаться по движению"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то устройство проснется при наличии движения"))
        .when(IF(c.has_accelerometer)),
    check_spin(7, 2, "wake_after_min", 1, 65535, QT_TRANSLATE_NOOP("SettingsSchema", "Просыпаться по времени, мин:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то устройство проснется через заданное количество\nминут после перехода "
               "в спящий режим, даже если отсутствует движение и зажигание выключено")),
};
// In a Qt input mask, 0 permits a digit without demanding it, and the character after the
// semicolon is shown for a blank. The mask alone would therefore accept a shorter PIN, hence the
// separate required(4).
const TRecordField kDevicePin[] = {
    // Without it the tracker's settings count as empty, and nothing sends them.
    line(0, 5, K::Text, "device_pin", QT_TRANSLATE_NOOP("SettingsSchema", "Пин-код доступа к устройству:"))
        .masked("0000;-")
        .required(4),
};
const TRecordField kPinProtect[] = {
    check(0, "pin_protects_commands", QT_TRANSLATE_NOOP("SettingsSchema", "Защитить устройство пин-кодом при использовании USB, Bluetooth, SMS-команд:")),
};
// Hidden on device types whose ignition input is fixed. The limit of 4 is written here, whereas
// the alarm button below takes its limit from digital_input_count.
const TRecordField kIgnInput[] = {
    check_spin(0, 1, "ignition_input", 1, 4, kUseInput)
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка снята, датчик выключен"))
        .when(IF(!c.fixed_ignition_input)),
};
// The minimum of 10 applies to stored values too: anything from 0 to 9 seconds becomes 10 in
// normalisation.
const TRecordField kAccelStop[] = {spin(0, 2, "accel_stop_time_s", 10, 65535, kStopTime).when(IF(c.has_accelerometer))};
const TRecordField kGpsStop[] = {spin(0, 2, "gps_stop_time_s", 10, 65535, kStopTime)};
const TRecordField kAlarmInput[] = {check_spin(0, 1, "alarm_input", 1, 0, kUseInput).up_to(COUNT(digital_input_count)).when(IF(c.has_alarm_button)),
};
// The byte is kept in the table so that record 3372 has a known size and a name, but it gets no
// editor and its value is passed on as it is.
const TRecordField kOpaque1[] = {carried(0, 1, K::Raw, "value")};
const TRecordField kAuthReset[] = {
    check_spin(0, 1, "reset_after_stop_min", 0, 255, QT_TRANSLATE_NOOP("SettingsSchema", "Сбрасывать авторизацию после остановки через, мин.:"))
        .when(kAuthorisation),
    check(1, "reset_on_ignition_off", QT_TRANSLATE_NOOP("SettingsSchema", "Сбрасывать авторизацию при выключении зажигания")).when(kAuthorisation),
};
const TRecordField kMotohours[] = {
    check(0, "from_onboard_voltage", QT_TRANSLATE_NOOP("SettingsSchema", "Работать по напряжению бортовой сети"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка снята, датчик работает по зажиганию"))
        .when(IF(c.has_motohours)),
};
// Carried without an editor, so a nonzero byte other than 1 is not reduced to 1 as it would be for
// a field made with check.
const TRecordField kKeyLearning[] = {carried(0, 1, K::Flag, "key_learning")};
// The photo period takes two bytes but its editor stops at 255, so a stored 300 becomes 255. The
// interface and resolution bytes are choices and are not clamped. On a device type without a
// camera the four bytes stay untouched.
const TRecordField kCamera[] = {
    check_spin(0, 2, "photo_every_min", 0, 255, QT_TRANSLATE_NOOP("SettingsSchema", "Делать снимки через промежуток времени, мин:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка снята, снимки по времени делаться не будут"))
        .when(kHasCamera),
    choice(2, "interface", TEXTS(kInterfaceF), kInterface)
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если выбрано Выключена - камера не используется"))
        .when(kHasCamera),
    choice(3, "resolution", TEXTS(kResolutions), QT_TRANSLATE_NOOP("SettingsSchema", "Разрешение камеры")).when(kHasCamera),
};
const TRecordField kCameraType[] = {choice(0, "camera_type", TEXTS(kCameraTypes), QT_TRANSLATE_NOOP("SettingsSchema", "Тип камеры")).when(kHasCamera)};
const TRecordField kSensorSearch[] = {carried(0, 1, K::Flag, "sensor_search")};
const TRecordField kCan[] = {
    spin(0, 2, "can_program", 0, 65535, QT_TRANSLATE_NOOP("SettingsSchema", "Номер программы CAN:")).when(kHasCan),
    spin(2, 1, "frame_interval_s", 0, 255, QT_TRANSLATE_NOOP("SettingsSchema", "Интервал времени между кадрами CAN, сек.:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Данные с CAN-шины автомобиля будут выдаваться с этим интервалом"))
        .when(kHasCan),
};
const TRecordField kCanWake[] = {
    check(0, "wake_on_can", QT_TRANSLATE_NOOP("SettingsSchema", "Просыпаться по активности на CAN-шине"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, то устройство проснется при наличии активности на CAN-шине автомобиля"))
        .when(kHasCan),
};
const TRecordField kCanIgn[] = {
    check(0, "ignition_from_can", QT_TRANSLATE_NOOP("SettingsSchema", "Использовать для этого датчика показания CAN-шины автомобиля:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, для определения подключенного зажигания будут\n использованы данные "
               "CAN-шины"))
        .when(kHasCan),
};
// Extension inputs have one record id per input, and k is the distance from the first id of the
// range. With ext_input_count 8, ids 5001 to 5008 are shown for the type and 5016 to 5023 for the
// level. Both the board and the count are tested, so a count alone does not bring the fields up.
constexpr CapsTest kOwnExtInput = IF(c.has_extension_board && k < c.ext_input_count);
const TRecordField kExtType[] = {
    choice(0, "input_type", TEXTS(kInputTypes), kInputType).tip(kInputTypeTip).when(kOwnExtInput),
};
const TRecordField kExtLevel[] = {
    choice(0, "active_level", TEXTS(kActiveLevels), kActiveLevel).when(kOwnExtInput),
};
// Depends on the board alone and not on the number of its inputs, since this one record sets the
// interface for the whole board.
const TRecordField kExtIface[] = {
    choice(0, "interface", TEXTS(kInterfaceF), kInterface)
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если выбрано Выключена - внешняя плата расширения не используется"))
        .when(IF(c.has_extension_board)),
};
const TRecordField kTagIface[] = {
    choice(0, "interface", TEXTS(kInterfaceM), QT_TRANSLATE_NOOP("SettingsSchema", "Интерфейс подключения считывателя радиометок"))
        .when(IF(c.has_radio_tags)),
};
const TRecordField kScaleIface[] = {
    choice(0, "interface", TEXTS(kInterfaceP), kInterface)
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если выбрано Выключена - весы не используются"))
        .when(IF(c.has_scales)),
};
// Zero is not kept as an "off" value here: spin raises it to 1. Switching the scales off is done
// by the interface in record 5036.
const TRecordField kScaleAddr[] = {spin(0, 1, "address", 1, 159, QT_TRANSLATE_NOOP("SettingsSchema", "Адрес весов на интерфейсе")).when(IF(c.has_scales))};
// Three texts of fixed width follow one another, 30 + 16 + 16 = 62 bytes. The APN label is a plain
// literal, not marked for translation, so it reads the same in each language.
const TRecordField kSim[] = {
    line(0, 30, K::Text, "apn", "APN:"),
    line(30, 16, K::Text, "user", QT_TRANSLATE_NOOP("SettingsSchema", "Имя пользователя:")),
    line(46, 16, K::Text, "password", QT_TRANSLATE_NOOP("SettingsSchema", "Пароль:")),
};
const TRecordField kBalance[] = {line(0, 8, K::Text, "balance_code", QT_TRANSLATE_NOOP("SettingsSchema", "Код запроса баланса SIM:"))};

// Transmission rows: every parameter the device type has, but for position,
// speed, course and altitude (always sent with the track); uptime, current time
// and the black box counts have no "on change" column; a text only changes.
bool transmitted(const TDeviceCaps &caps, int id)
{
    // The instance of a transmission record is a parameter id, so `id` comes from a 16-bit sub-id
    // and the cast loses nothing. The exclusions are tested first: 103 gives false even if the
    // device type has that parameter.
    return id != kParamDeviceType && !(id >= 101 && id <= 105) && parameter_applicable(caps, quint16(id));
}
bool without_change_column(int id)
{
    // These ids belong to the parameter dictionary and are repeated here as numbers, so
    // renumbering a parameter there means changing this line as well.
    return id == 9 || id == 10 || (id >= 13 && id <= 16);
}
bool text_parameter(int id)
{
    // An id that the dictionary does not know gives false, so its row would keep the number
    // editor.
    const TParamInfo *p = find_param(quint16(id));
    return p && p->type == PARAM_TEXT;
}
// The third field changes its editor with the parameter. For a number it is a box with a
// threshold, and a stored 20 stays 20. For a text there is no amount to compare, so a box alone
// remains and normalisation turns the 20 into 1. Parameters without a change column hide the
// field, and its byte is left as received.
const TRecordField kTransmit[] = {
    field(0, 1, K::Flag, "with_track_point", E::CheckOnly, 0, 1, QT_TRANSLATE_NOOP("SettingsSchema", "Передача с треком"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, показания датчика будут передаваться с каждой новой точкой трека"))
        .when(IF(transmitted(c, k))),
    check_spin(1, 2, "every_s", 1, 65535, QT_TRANSLATE_NOOP("SettingsSchema", "Передача с периодом"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, показания датчика будут передаваться с фиксированным периодом, в секундах"))
        .when(IF(transmitted(c, k))),
    check_spin(3, 1, "on_change_by", 1, 255, QT_TRANSLATE_NOOP("SettingsSchema", "Передача при изменении"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, показания датчика будут передаваться при изменении более чем на "
               "указанную величину"))
        .when(IF(transmitted(c, k) && !without_change_column(k)))
        .box_only_when(IF(text_parameter(k))),
};
// Used by the inversion, pulse and frequency records, which are shown only where there are no
// multi-function inputs. With such inputs, the type and active level of an input are set in record
// 3371.
constexpr CapsTest kSeparateInputs = IF(c.multi_input_count == 0);
const TRecordField kInvert[] = {
    check(0, "invert", QT_TRANSLATE_NOOP("SettingsSchema", "Инвертировать"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка установлена, показания входа инвертируются"))
        .when(kSeparateInputs),
};
// The limit follows the device type: with four digital inputs, a stored 6 becomes 4, while 0 stays
// 0 and keeps the sensor off.
const TRecordField kPulse[] = {
    check_spin(0, 1, "digital_input", 1, 0, kUseInput)
        .up_to(COUNT(digital_input_count))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка снята, импульсный датчик выключен"))
        .when(kSeparateInputs),
};
const TRecordField kFrequency[] = {
    check_spin(0, 1, "digital_input", 1, 0, kUseInput)
        .up_to(COUNT(digital_input_count))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка снята, частотный вход выключен"))
        .when(kSeparateInputs),
};
const TRecordField kFrequencyOut[] = {
    check_spin(0, 1, "digital_output", 1, 0, kUseOutput)
        .up_to(COUNT(digital_output_count))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Если галочка снята, частотный выход выключен")),
};
// The last byte has no editor but is listed all the same, so that the fields account for the full
// 3 bytes of the record.
const TRecordField kFuel[] = {
    choice(0, "sensor_type", TEXTS(kFuelTypes), QT_TRANSLATE_NOOP("SettingsSchema", "Тип датчика:")).tip(QT_TRANSLATE_NOOP("SettingsSchema", "выберите тип подключенного датчика")),
    spin(1, 1, "address", 0, 100, QT_TRANSLATE_NOOP("SettingsSchema", "Адрес на шине RS-485:"))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Настройка используется только для варианта датчика \"RS-485\"")),
    carried(2, 1, K::Raw, "reserved"),
};
// Eight bytes are typed as sixteen hexadecimal digits. In a Qt mask, H demands such a digit and
// the leading > turns letters into capitals. The %1 in the label becomes the instance plus one, so
// the record with sub-id 0 is labelled 1.
const TRecordField kTempId[] = {
    line(0, 8, K::Identifier, "sensor_id", QT_TRANSLATE_NOOP("SettingsSchema", "Датчик температуры %1"))
        .masked(">HHHHHHHHHHHHHHHH"),
};
// An optional minus, digits, an optional point and up to five decimals. It takes -55.75581 but not
// 1e-05. Each part is optional, so an empty string fits as well.
const char *const kCoordinate = "[-]?\\d*[\\.]?\\d{0,5}";
// The radius takes four bytes but is limited to 65535, so a stored 100000 is lowered to that. The
// coordinates are floats in Line editors, which normalisation does not touch: clamping their bits
// as integers would make no sense.
const TRecordField kGeozone[] = {
    // Shown as the pattern takes them, so that a value from the device
    // ("-1e-05", "nan") never leaves the field unchecked.
    line(0, 4, K::Float, "latitude", QT_TRANSLATE_NOOP("SettingsSchema", "Широта")).matching(kCoordinate, 5),
    line(4, 4, K::Float, "longitude", QT_TRANSLATE_NOOP("SettingsSchema", "Долгота")).matching(kCoordinate, 5),
    spin(8, 4, "radius_m", 0, 65535, QT_TRANSLATE_NOOP("SettingsSchema", "Радиус, м.")),
};
const TRecordField kPhone[] = {
    line(0, 13, K::Text, "phone", QT_TRANSLATE_NOOP("SettingsSchema", "Номер телефона %1:"))
        .masked("+99999999999999999999")
        .when(kAuthorisation),
};
const TRecordField kKey[] = {
    line(0, 8, K::Identifier, "key_code", QT_TRANSLATE_NOOP("SettingsSchema", "Ключ %1"))
        .masked(">HHHHHHHHHHHHHHHH")
        .when(kAuthorisation),
};
// Hiding the output fields when the count is 0 does more than tidy the page. Their range would
// then run from 1 to 0, and qBound needs a minimum that does not exceed the maximum; normalisation
// checks visibility before it clamps, so it does not get that far.
constexpr CapsTest kOutputs = IF(c.digital_output_count > 0);
constexpr CapsTest kExtOutputs = IF(c.ext_output_count > 0);
constexpr CapsTest kPhones = IF(c.phone_count > 0);
// Then the authorised phones' numbers.
const TEnumText kNoSms[] = {{QT_TRANSLATE_NOOP("SettingsSchema", "Не отправлять"), "none"}};
// Bytes 0 to 14 hold the condition, and bytes 15 to 48 hold the actions. In the output actions a
// one-byte output number is followed by a one-byte time, at most 255 seconds. In sms_phone 0 means
// that nothing is sent; it is a choice, so normalisation does not clamp it to the phone count.
// Fields for equipment that the device type lacks are hidden but keep their place, so the offsets
// are the same for each device type and the record is 49 bytes long.
const TRecordField kScenario[] = {
    condition(0, 2, K::Parameter, "sensor1", QT_TRANSLATE_NOOP("SettingsSchema", "Датчик 1:")),
    condition(2, 4, K::Float, "value1", QT_TRANSLATE_NOOP("SettingsSchema", "Показания:")),
    condition(6, 1, K::Enum, "condition1", QT_TRANSLATE_NOOP("SettingsSchema", "Показания:")).with_texts(TEXTS(kConditions)),
    condition(7, 1, K::Flag, "and_second", QT_TRANSLATE_NOOP("SettingsSchema", "И")),
    condition(8, 2, K::Parameter, "sensor2", QT_TRANSLATE_NOOP("SettingsSchema", "Датчик 2:")),
    condition(10, 4, K::Float, "value2", QT_TRANSLATE_NOOP("SettingsSchema", "Показания:")),
    condition(14, 1, K::Enum, "condition2", QT_TRANSLATE_NOOP("SettingsSchema", "Показания:")).with_texts(TEXTS(kConditions)),
    check_spin(15, 1, "call_phone", 1, 10, QT_TRANSLATE_NOOP("SettingsSchema", "Звонок на авторизованный номер")).when(IF(c.has_voice_call)),
    check_spin(16, 1, "output_on", 1, 0, QT_TRANSLATE_NOOP("SettingsSchema", "Включить цифровой выход:"))
        .up_to(COUNT(digital_output_count))
        .when(kOutputs),
    check_spin(17, 1, "output_on_s", 1, 255, kForTime).when(kOutputs),
    check_spin(18, 1, "output_off", 1, 0, QT_TRANSLATE_NOOP("SettingsSchema", "Выключить цифровой выход:"))
        .up_to(COUNT(digital_output_count))
        .when(kOutputs),
    check_spin(19, 1, "output_off_s", 1, 255, kForTime).when(kOutputs),
    field(20, 1, K::UInt, "sms_phone", E::Choice, 0, 0, QT_TRANSLATE_NOOP("SettingsSchema", "Отправить СМС на номер"))
        .with_texts(TEXTS(kNoSms))
        .up_to(COUNT(phone_count))
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "Отправка СМС на один из авторизованных телефонных номеров"))
        .when(kPhones),
    line(21, 20, K::Text, "sms_text", QT_TRANSLATE_NOOP("SettingsSchema", "Текст СМС:")).when(kPhones),
    check(41, "photo", QT_TRANSLATE_NOOP("SettingsSchema", "Сделать фото")).when(IF(c.has_camera)),
    check(42, "blinkers", QT_TRANSLATE_NOOP("SettingsSchema", "Вспышка поворотников")).tip(kCanOnly).when(kHasCan),
    check(43, "open_doors", QT_TRANSLATE_NOOP("SettingsSchema", "Открыть двери")).tip(kCanOnly).when(kHasCan),
    check(44, "close_doors", QT_TRANSLATE_NOOP("SettingsSchema", "Закрыть двери")).tip(kCanOnly).when(kHasCan),
    check_spin(45, 1, "ext_output_on", 1, 0, QT_TRANSLATE_NOOP("SettingsSchema", "Включить внешний цифровой выход:"))
        .up_to(COUNT(ext_output_count))
        .when(kExtOutputs),
    check_spin(46, 1, "ext_output_on_s", 1, 255, kForTime).when(kExtOutputs),
    check_spin(47, 1, "ext_output_off", 1, 0, QT_TRANSLATE_NOOP("SettingsSchema", "Выключить внешний цифровой выход:"))
        .up_to(COUNT(ext_output_count))
        .when(kExtOutputs),
    check_spin(48, 1, "ext_output_off_s", 1, 255, kForTime).when(kExtOutputs),
};
// Type and level share one record here, unlike the extension inputs, where they sit in two
// separate id ranges.
const TRecordField kMultiInput[] = {
    choice(0, "input_type", TEXTS(kInputTypes), kInputType).tip(kInputTypeTip),
    choice(1, "active_level", TEXTS(kActiveLevels), kActiveLevel)
        .tip(QT_TRANSLATE_NOOP("SettingsSchema", "При подаче на вход активного уровня состояние датчика станет равно 1")),
};
// Four bytes, so eight hexadecimal digits in the mask, half as many as for keys and temperature
// sensors.
const TRecordField kRadioTag[] = {
    line(0, 4, K::Identifier, "tag_id", QT_TRANSLATE_NOOP("SettingsSchema", "Радиометка %1"))
        .masked(">HHHHHHHH")
        .when(IF(c.has_radio_tags)),
};

using P = SettingsPage;
using I = RecordIndex;

// Each page's records in the order the page shows them (the search lists them
// so); the catalogue keeps the order they are sent in.
constexpr TRecordLayout kLayouts[] = {
    {3001, 3001, 35, "monitoring server", FIELDS(kServer), "server", I::Sub, P::Connection, QT_TRANSLATE_NOOP("SettingsSchema", "Настройки сервера %1")},
    {3005, 3005, 4, "terminal identifier", FIELDS(kTerminalId), "server", I::Sub, P::Connection,
     QT_TRANSLATE_NOOP("SettingsSchema", "Настройки сервера %1")},
    {3006, 3006, 1, "server PIN use", FIELDS(kPinUse), "server", I::Sub, P::Connection, QT_TRANSLATE_NOOP("SettingsSchema", "Настройки сервера %1")},
    {3007, 3007, 5, "server PIN", FIELDS(kServerPin), "server", I::Sub, P::Connection, QT_TRANSLATE_NOOP("SettingsSchema", "Настройки сервера %1")},
    {3002, 3002, 62, "SIM card access", FIELDS(kSim), "sim", I::Sub, P::Connection, QT_TRANSLATE_NOOP("SettingsSchema", "Настройки SIM-карты %1")},
    {3003, 3003, 8, "SIM balance request", FIELDS(kBalance), "sim", I::Sub, P::Connection,
     QT_TRANSLATE_NOOP("SettingsSchema", "Настройки SIM-карты %1")},
    {3004, 3004, 4, "parameter transmission", FIELDS(kTransmit), "transmit", I::Parameter, P::Transmission},
    {3101, 3101, 5, "track recording", FIELDS(kTrack), "track", I::None, P::Track},
    {3102, 3102, 1, "track filter at stops", FIELDS(kFilterStops), "track", I::None, P::Track},
    {3103, 3103, 1, "inertial navigation", FIELDS(kInertial), "track", I::None, P::Track},
    {3104, 3104, 1, "HDOP filter", FIELDS(kHdop), "track", I::None, P::Track},
    {3105, 3105, 1, "odometer reset at stops", FIELDS(kOdoReset), "track", I::None, P::Track},
    {3106, 3106, 1, "remember last coordinates", FIELDS(kRemember), "track", I::None, P::Track},
    {3107, 3107, 1, "mileage with ignition only", FIELDS(kMileageIgn), "track", I::None, P::Track},
    {3201, 3201, 9, "power saving", FIELDS(kPower), "power", I::None, P::Power},
    {3202, 3202, 1, "wake on CAN activity", FIELDS(kCanWake), "power", I::None, P::Power},
    {3251, 3251, 5, "device access PIN", FIELDS(kDevicePin), "security", I::None, P::Security},
    {3252, 3252, 1, "PIN protects commands", FIELDS(kPinProtect), "security", I::None, P::Security},
    {3253, 3253, 13, "authorised phone", FIELDS(kPhone), "phone", I::Sub, P::Security, QT_TRANSLATE_NOOP("SettingsSchema", "Авторизованные телефоны")},
    {3254, 3254, 8, "authorised key", FIELDS(kKey), "key", I::Sub, P::Security, QT_TRANSLATE_NOOP("SettingsSchema", "Авторизованные ключи")},
    {3369, 3369, 1, "key learning mode", FIELDS(kKeyLearning), "security"},
    {3301, 3301, 12, "geozone", FIELDS(kGeozone), "geozone", I::Sub, P::Geozones, QT_TRANSLATE_NOOP("SettingsSchema", "Геозона %1:")},
    {3351, 3351, 1, "pulse input", FIELDS(kPulse), "pulse_input", I::Sub, P::Sensors, QT_TRANSLATE_NOOP("SettingsSchema", "Импульсный вход %1")},
    {3352, 3352, 1, "frequency input", FIELDS(kFrequency), "frequency_input", I::Sub, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Частотный вход %1")},
    {3371, 3371, 2, "multi-function input", FIELDS(kMultiInput), "multi_input", I::Sub, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Мультифункциональный вход %1")},
    {3353, 3353, 1, "frequency output", FIELDS(kFrequencyOut), "frequency_output", I::Sub, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Частотный выход %1")},
    {3354, 3354, 3, "fuel level sensor", FIELDS(kFuel), "fuel_sensor", I::Sub, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Датчик уровня топлива %1")},
    {3356, 3356, 8, "temperature sensor", FIELDS(kTempId), "temp_sensor", I::Sub, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Внешние датчики температуры")},
    {3368, 3368, 1, "temperature sensor search", FIELDS(kSensorSearch), "temp_sensors"},
    {3357, 3357, 1, "ignition sensor input", FIELDS(kIgnInput), "ignition", I::None, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Датчик зажигания")},
    {3362, 3362, 1, "ignition from CAN", FIELDS(kCanIgn), "ignition", I::None, P::Sensors, QT_TRANSLATE_NOOP("SettingsSchema", "Датчик зажигания")},
    {3359, 3359, 2, "accelerometer motion sensor", FIELDS(kAccelStop), "accelerometer", I::None, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Датчик движения акселерометра")},
    {3360, 3360, 2, "GPS motion sensor", FIELDS(kGpsStop), "gps", I::None, P::Sensors, QT_TRANSLATE_NOOP("SettingsSchema", "Датчик движения GPS")},
    {3361, 3361, 1, "alarm button input", FIELDS(kAlarmInput), "alarm_button", I::None, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Тревожная кнопка")},
    {3363, 3363, 2, "authorisation reset", FIELDS(kAuthReset), "authorisation", I::None, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Датчик авторизации")},
    {3364, 3364, 1, "machine-hours source", FIELDS(kMotohours), "motohours", I::None, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Датчик моточасов")},
    {3365, 3365, 4, "camera", FIELDS(kCamera), "camera", I::None, P::Sensors, QT_TRANSLATE_NOOP("SettingsSchema", "Фотокамера")},
    {3366, 3366, 1, "camera type", FIELDS(kCameraType), "camera", I::None, P::Sensors, QT_TRANSLATE_NOOP("SettingsSchema", "Фотокамера")},
    {3367, 3367, 1, "digital input inversion", FIELDS(kInvert), "digital_input", I::Sub, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Цифровой вход %1")},
    {5031, 5031, 1, "extension board interface", FIELDS(kExtIface), "extension_board", I::None, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Внешняя плата расширения")},
    {5001, 5015, 1, "extension input type", FIELDS(kExtType), "ext_input", I::Id, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Внешний мультифункциональный вход %1")},
    {5016, 5030, 1, "extension input active level", FIELDS(kExtLevel), "ext_input", I::Id, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Внешний мультифункциональный вход %1")},
    {5036, 5036, 1, "truck scales interface", FIELDS(kScaleIface), "scales", I::None, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Автомобильные весы Тензо-М")},
    {5037, 5037, 1, "truck scales address", FIELDS(kScaleAddr), "scales", I::None, P::Sensors,
     QT_TRANSLATE_NOOP("SettingsSchema", "Автомобильные весы Тензо-М")},
    {4001, 4001, 49, "scenario", FIELDS(kScenario), "scenario", I::Sub, P::Scenarios, QT_TRANSLATE_NOOP("SettingsSchema", "Сценарий %1")},
    {3370, 3370, 3, "CAN interface", FIELDS(kCan), "can", I::None, P::Can},
    {5034, 5034, 1, "radio tag reader interface", FIELDS(kTagIface), "radio_tags", I::None, P::RadioTags},
    {5035, 5035, 4, "radio tag", FIELDS(kRadioTag), "radio_tag", I::Sub, P::RadioTags},
    {3372, 3372, 1, "carried as received", FIELDS(kOpaque1), "record_3372"},
};

} // namespace

// Gives out the static table itself: the pointer stays valid for the life of the program and is
// not to be freed. `count` is written without a check and must not be null.
const TRecordLayout *record_layouts(int *count)
{
    *count = int(sizeof(kLayouts) / sizeof(kLayouts[0]));
    return kLayouts;
}

// Returns the row whose id range holds `id`, or null for an unknown id, which callers have to
// test. For 5007 that is the row from 5001 to 5015.
const TRecordLayout *record_layout(quint16 id)
{
    // The first match is also the only one, because the id ranges in the table do not overlap. A
    // new row has to keep it so, or it would be hidden by an earlier one.
    for (const TRecordLayout &l : kLayouts)
        if (id >= l.first_id && id <= l.last_id)
            return &l;
    return nullptr;
}

// Gives the zero-based number that the visibility tests receive as k and that names carry in
// brackets. For a range of ids it is the distance from the first: 5003 and 5018 both give 2, which
// is how the type and the level of one extension input come together. The id has to lie within the
// row's range, as it does when the row came from record_layout.
int record_instance(const TRecordLayout &record, quint16 id, quint16 sub)
{
    switch (record.index) {
    case RecordIndex::None: return 0;
    case RecordIndex::Sub:
    case RecordIndex::Parameter: return sub;
    case RecordIndex::Id: return id - record.first_id;
    }
    // Reached only if the index holds a value that none of the cases names.
    return 0;
}

// Builds the spelling that find_setting_name reads back. Id 3001 with sub-id 1 gives
// server[1].address, id 5018 gives ext_input[2].active_level, and a record without an index gives
// track.every_s. The number counts from 0, while the labels on the pages count from 1.
QString setting_name(const TRecordLayout &record, const TRecordField &field, quint16 id, quint16 sub)
{
    QString name = QString::fromLatin1(record.name);
    if (record.index != RecordIndex::None)
        name += QStringLiteral("[%1]").arg(record_instance(record, id, sub));
    return name + QLatin1Char('.') + QString::fromLatin1(field.name);
}

// Turns a name into its table entries and its record key. The four outputs are written together
// just before success, so they keep their old values when false is returned; none of them may be
// null. Whether the connected device type has that instance is not checked here.
bool find_setting_name(const QString &name, const TRecordLayout **record, const TRecordField **field, quint16 *id,
                       quint16 *sub)
{
    // One spelling a setting: an index without leading zeros ("server[01]" names none).
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z0-9_]+)(?:\\[(0|[1-9]\\d{0,4})\\])?\\.([a-z0-9_]+)$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return false;
    const QString prefix = m.captured(1), part = m.captured(3);
    // Tells server.address from server[0].address: without the brackets the second group captures
    // nothing, and the instance would be 0 in both cases.
    const bool indexed = m.capturedLength(2) > 0;
    // The pattern allows five digits at most, so the number cannot exceed 99999 and the conversion
    // cannot overflow.
    const uint instance = indexed ? m.captured(2).toUInt() : 0;
    for (const TRecordLayout &l : kLayouts) {
        // Brackets must be present exactly when the record has an index, so neither
        // track[0].every_s nor server.address names a setting.
        if (QLatin1String(l.name) != prefix || (l.index != RecordIndex::None) != indexed)
            continue;
        // Several rows can share a record name: "server" stands for 3001, 3005, 3006 and 3007. If
        // the field is not in this row, the outer loop goes on to the next one.
        for (int i = 0; i < l.field_count; ++i) {
            if (QLatin1String(l.fields[i].name) != part)
                continue;
            quint16 the_id = l.first_id, the_sub = 0;
            switch (l.index) {
            case RecordIndex::None: break;
            case RecordIndex::Sub:
            case RecordIndex::Parameter:
                // The pattern lets 70000 through, but a sub-id has 16 bits; without this test the
                // cast would turn it into 4464 and name another record.
                if (instance > 0xFFFF)
                    return false;
                the_sub = quint16(instance);
                break;
            case RecordIndex::Id:
                // Keeps the id inside its own range. For ext_input the largest instance is 14; 15
                // would give 5016, which is the active level of the first input and not an input
                // type.
                if (instance > uint(l.last_id - l.first_id))
                    return false;
                the_id = quint16(l.first_id + instance);
                break;
            }
            *record = &l;
            *field = &l.fields[i];
            *id = the_id;
            *sub = the_sub;
            return true;
        }
    }
    return false;
}

// The counterpart of find_setting_name for names written in code: the parts come separately and an
// unknown pair gives a default place instead of false. The instance is taken as given and not
// checked against the id range or the device type, so the caller has to pass a valid one.
TSettingPlace setting_place(const char *record, const char *field, int instance)
{
    TSettingPlace p;
    for (const TRecordLayout &l : kLayouts) {
        if (qstrcmp(l.name, record) != 0)
            continue;
        for (int i = 0; i < l.field_count; ++i) {
            if (qstrcmp(l.fields[i].name, field) != 0)
                continue;
            p.record = &l;
            p.field = &l.fields[i];
            // Kept even for records without an index, where it has no part in the id, because the
            // label and section texts are numbered from it.
            p.instance = instance;
            switch (l.index) {
            case RecordIndex::None: p.id = l.first_id; break;
            case RecordIndex::Sub:
            case RecordIndex::Parameter: p.id = l.first_id, p.sub = quint16(instance); break;
            case RecordIndex::Id: p.id = quint16(l.first_id + instance); break;
            }
            return p;
        }
    }
    // No row matched, so record and field were never set; place_label and place_section test these
    // pointers before using them.
    return p;
}

namespace {

// Translates first and fills in the number afterwards, so a translation has to keep the %1 to show
// it. Instance 0 is shown as 1. Texts without the marker skip arg, which would otherwise print a
// warning about the missing place.
QString numbered(const char *source, int instance)
{
    if (!source)
        return QString();
    const QString text = schema_text(source);
    return text.contains(QLatin1String("%1")) ? text.arg(instance + 1) : text;
}

} // namespace

// Gives the field's own label, or an empty string for a place that was not found or a field that
// is carried without a label.
QString place_label(const TSettingPlace &place)
{
    return place.field ? numbered(place.field->label, place.instance) : QString();
}

// Gives the heading of the group the record belongs to. Records with the same section text and
// instance yield the same heading, as 3001 and 3005 do for one server.
QString place_section(const TSettingPlace &place)
{
    return place.record ? numbered(place.record->section, place.instance) : QString();
}

// Looks the text up at each call, so it follows the translators installed at that moment. Without
// a translation Qt returns the source text itself. Null is filtered out by numbered, not here.
QString schema_text(const char *source)
{
    return QCoreApplication::translate(kSchemaContext, source);
}
