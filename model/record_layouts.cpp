/*
 * Describes the byte layout of fixed-size records in constant tables and turns single fields of a
 * raw record into display text. Text tables feed field tables, and field tables feed the layout
 * rows, which are keyed by id range. A caller finds a row by id or walks them all, then hands each
 * of its fields with the record bytes to the decoder. The decoder never sees the id or the layout
 * row, so pairing a record with the right row is up to the caller. Nothing here changes at run
 * time.
 */
#include "record_layouts.h"

#include "text_codec.h"

#include <cstring>

namespace {

// Expands to two initialisers, the array pointer and its element count, so a table and its length
// cannot drift apart. The argument must be a real array, since sizeof on a pointer gives a wrong
// count, and the quint8 count limits a table to 255 entries.
#define TEXTS(arr) arr, quint8(sizeof(arr) / sizeof(arr[0]))
#define FIELDS(arr) arr, quint8(sizeof(arr) / sizeof(arr[0]))

// The position in an enum table is the byte stored in the record: 0 is off, 1 is EGTS, 5 is WIALON
// COMBINE. Inserting or reordering entries changes the meaning of existing records; new values go
// at the end.
const TEnumText kProtocols[] = {{"Выключен", "off"}, {"EGTS", "EGTS"},
                                {"WIALON IPS", "WIALON IPS"}, {"PEXO", "PEXO"},
                                {"NDTP", "NDTP"}, {"WIALON COMBINE", "WIALON COMBINE"}};
// This table and the next two differ only in the Russian word for off, which agrees in gender and
// number with the device described. Merging them would leave the English output alone but break
// the Russian grammar.
const TEnumText kInterfaceF[] = {{"Выключена", "off"}, {"RS-232", "RS-232"}, {"RS-485", "RS-485"}};
const TEnumText kInterfaceM[] = {{"Выключен", "off"}, {"RS-232", "RS-232"}, {"RS-485", "RS-485"}};
const TEnumText kInterfaceP[] = {{"Выключены", "off"}, {"RS-232", "RS-232"}, {"RS-485", "RS-485"}};
const TEnumText kResolutions[] = {{"320x240", "320x240"}, {"640x480", "640x480"},
                                  {"1024x768", "1024x768"}, {"1280x1024", "1280x1024"}};
const TEnumText kCameraTypes[] = {{"OV528", "OV528"}, {"QQZM", "QQZM"}, {"QQZM 2", "QQZM 2"}};
// Shared by the extension inputs and the multi-function input, so an edit here changes how both
// are shown.
const TEnumText kInputTypes[] = {{"Цифровой", "digital"}, {"Частотный", "frequency"},
                                 {"Импульсный", "pulse"}, {"Аналоговый", "analog"}};
const TEnumText kActiveLevels[] = {{"Низкий", "low"}, {"Высокий", "high"}};
const TEnumText kFuelTypes[] = {{"Выключен", "off"}, {"RS-485", "RS-485"}};
const TEnumText kConditions[] = {{"Стали меньше", "became less"}, {"Стали больше", "became greater"},
                                 {"Изменились", "changed"}, {"Стали равны", "became equal"}};

using K = FieldKind;

// Each entry gives byte offset, width, kind and name, plus a text table for enums. Fields follow
// one another without padding: address takes bytes 0 to 31, period_s 32 and 33, protocol 34, which
// makes the 35 bytes stated in the layout row.
const TRecordField kServer[] = {{0, 32, K::Text, "address"},
                                {32, 2, K::UInt, "period_s"},
                                {34, 1, K::Enum, "protocol", TEXTS(kProtocols)}};
const TRecordField kTerminalId[] = {{0, 4, K::UInt, "terminal_id"}};
const TRecordField kPinUse[] = {{0, 1, K::PinUse, "pin_use"}};
const TRecordField kServerPin[] = {{0, 5, K::Text, "pin"}};
const TRecordField kTrack[] = {{0, 2, K::UInt, "every_s"}, {2, 2, K::UInt, "every_m"},
                               {4, 1, K::UInt, "course_change_deg"}};
const TRecordField kFilterStops[] = {{0, 1, K::Flag, "filter_at_stops"}};
const TRecordField kInertial[] = {{0, 1, K::Flag, "inertial_navigation"}};
const TRecordField kHdop[] = {{0, 1, K::UInt, "hdop_threshold"}};
const TRecordField kOdoReset[] = {{0, 1, K::Flag, "reset_odometer_at_stops"}};
const TRecordField kRemember[] = {{0, 1, K::Flag, "remember_last_coordinates"}};
const TRecordField kMileageIgn[] = {{0, 1, K::Flag, "mileage_with_ignition_only"}};
// The two-byte value at offset 7 is unaligned. Fields are read byte by byte, so this works, but a
// plain struct laid over the record would normally be padded and not match.
const TRecordField kPower[] = {{0, 1, K::UInt, "sleep_after_ignition_off_min"},
                               {1, 1, K::UInt, "sleep_after_stop_min"},
                               {2, 2, K::UInt, "sleep_after_wakeup_min"},
                               {4, 1, K::Flag, "all_conditions"},
                               {5, 1, K::Flag, "wake_on_ignition"},
                               {6, 1, K::Flag, "wake_on_motion"},
                               {7, 2, K::UInt, "wake_after_min"}};
const TRecordField kDevicePin[] = {{0, 5, K::Text, "device_pin"}};
const TRecordField kPinProtect[] = {{0, 1, K::Flag, "pin_protects_commands"}};
const TRecordField kIgnInput[] = {{0, 1, K::UInt, "ignition_input"}};
const TRecordField kAccelStop[] = {{0, 2, K::UInt, "accel_stop_time_s"}};
const TRecordField kGpsStop[] = {{0, 2, K::UInt, "gps_stop_time_s"}};
const TRecordField kAlarmInput[] = {{0, 1, K::UInt, "alarm_input"}};
// Raw shows the byte as hex with no meaning attached to it.
const TRecordField kOpaque1[] = {{0, 1, K::Raw, "value"}};
const TRecordField kAuthReset[] = {{0, 1, K::UInt, "reset_after_stop_min"},
                                   {1, 1, K::Flag, "reset_on_ignition_off"}};
const TRecordField kMotohours[] = {{0, 1, K::Flag, "from_onboard_voltage"}};
const TRecordField kKeyLearning[] = {{0, 1, K::Flag, "key_learning"}};
const TRecordField kCamera[] = {{0, 2, K::UInt, "photo_every_min"},
                                {2, 1, K::Enum, "interface", TEXTS(kInterfaceF)},
                                {3, 1, K::Enum, "resolution", TEXTS(kResolutions)}};
const TRecordField kCameraType[] = {{0, 1, K::Enum, "camera_type", TEXTS(kCameraTypes)}};
const TRecordField kSensorSearch[] = {{0, 1, K::Flag, "sensor_search"}};
const TRecordField kCan[] = {{0, 2, K::UInt, "can_program"}, {2, 1, K::UInt, "frame_interval_s"}};
const TRecordField kCanWake[] = {{0, 1, K::Flag, "wake_on_can"}};
const TRecordField kCanIgn[] = {{0, 1, K::Flag, "ignition_from_can"}};
// One field table serves a whole range of ids, because each of those records has the same single
// byte.
const TRecordField kExtType[] = {{0, 1, K::Enum, "input_type", TEXTS(kInputTypes)}};
const TRecordField kExtLevel[] = {{0, 1, K::Enum, "active_level", TEXTS(kActiveLevels)}};
const TRecordField kExtIface[] = {{0, 1, K::Enum, "interface", TEXTS(kInterfaceF)}};
const TRecordField kTagIface[] = {{0, 1, K::Enum, "interface", TEXTS(kInterfaceM)}};
const TRecordField kScaleIface[] = {{0, 1, K::Enum, "interface", TEXTS(kInterfaceP)}};
const TRecordField kScaleAddr[] = {{0, 1, K::UInt, "address"}};
const TRecordField kSim[] = {{0, 30, K::Text, "apn"}, {30, 16, K::Text, "user"},
                             {46, 16, K::Text, "password"}};
const TRecordField kBalance[] = {{0, 8, K::Text, "balance_code"}};
const TRecordField kTransmit[] = {{0, 1, K::Flag, "with_track_point"},
                                  {1, 2, K::UInt, "every_s"},
                                  {3, 1, K::UInt, "on_change_by"}};
const TRecordField kInvert[] = {{0, 1, K::Flag, "invert"}};
// Used by both the pulse input and the frequency input rows.
const TRecordField kUsesInput[] = {{0, 1, K::UInt, "digital_input"}};
const TRecordField kUsesOutput[] = {{0, 1, K::UInt, "digital_output"}};
const TRecordField kFuel[] = {{0, 1, K::Enum, "sensor_type", TEXTS(kFuelTypes)},
                              {1, 1, K::UInt, "address"},
                              {2, 1, K::Raw, "reserved"}};
const TRecordField kTempId[] = {{0, 8, K::Identifier, "sensor_id"}};
const TRecordField kGeozone[] = {{0, 4, K::Float, "latitude"}, {4, 4, K::Float, "longitude"},
                                 {8, 4, K::UInt, "radius_m"}};
const TRecordField kPhone[] = {{0, 13, K::Text, "phone"}};
const TRecordField kKey[] = {{0, 8, K::Identifier, "key_code"}};
// Two sensor conditions come first, at offsets 0 to 6 and 8 to 14, with and_second between them;
// the actions fill the rest. The text at 21 is 20 bytes wide, so photo starts at 41, and the last
// byte, 48, closes the 49-byte record. Widening any field means moving every later offset and the
// size in the layout row.
const TRecordField kScenario[] = {
    {0, 2, K::UInt, "sensor1"},          {2, 4, K::Float, "value1"},
    {6, 1, K::Enum, "condition1", TEXTS(kConditions)},
    {7, 1, K::Flag, "and_second"},       {8, 2, K::UInt, "sensor2"},
    {10, 4, K::Float, "value2"},         {14, 1, K::Enum, "condition2", TEXTS(kConditions)},
    {15, 1, K::UInt, "call_phone"},      {16, 1, K::UInt, "output_on"},
    {17, 1, K::UInt, "output_on_s"},     {18, 1, K::UInt, "output_off"},
    {19, 1, K::UInt, "output_off_s"},    {20, 1, K::UInt, "sms_phone"},
    {21, 20, K::Text, "sms_text"},       {41, 1, K::Flag, "photo"},
    {42, 1, K::Flag, "blinkers"},        {43, 1, K::Flag, "open_doors"},
    {44, 1, K::Flag, "close_doors"},     {45, 1, K::UInt, "ext_output_on"},
    {46, 1, K::UInt, "ext_output_on_s"}, {47, 1, K::UInt, "ext_output_off"},
    {48, 1, K::UInt, "ext_output_off_s"}};
const TRecordField kMultiInput[] = {{0, 1, K::Enum, "input_type", TEXTS(kInputTypes)},
                                    {1, 1, K::Enum, "active_level", TEXTS(kActiveLevels)}};
const TRecordField kRadioTag[] = {{0, 4, K::Identifier, "tag_id"}};

// Columns are first id, last id, record size in bytes, title and fields. In each row the size
// equals the end of the last field, and no two id ranges overlap. Rows are not sorted by id, so a
// binary search would not work here.
const TRecordLayout kLayouts[] = {
    {3001, 3001, 35, "monitoring server", FIELDS(kServer)},
    {3005, 3005, 4, "terminal identifier", FIELDS(kTerminalId)},
    {3006, 3006, 1, "server PIN use", FIELDS(kPinUse)},
    {3007, 3007, 5, "server PIN", FIELDS(kServerPin)},
    {3101, 3101, 5, "track recording", FIELDS(kTrack)},
    {3102, 3102, 1, "track filter at stops", FIELDS(kFilterStops)},
    {3103, 3103, 1, "inertial navigation", FIELDS(kInertial)},
    {3104, 3104, 1, "HDOP filter", FIELDS(kHdop)},
    {3105, 3105, 1, "odometer reset at stops", FIELDS(kOdoReset)},
    {3106, 3106, 1, "remember last coordinates", FIELDS(kRemember)},
    {3107, 3107, 1, "mileage with ignition only", FIELDS(kMileageIgn)},
    {3201, 3201, 9, "power saving", FIELDS(kPower)},
    {3251, 3251, 5, "device access PIN", FIELDS(kDevicePin)},
    {3252, 3252, 1, "PIN protects commands", FIELDS(kPinProtect)},
    {3357, 3357, 1, "ignition sensor input", FIELDS(kIgnInput)},
    {3359, 3359, 2, "accelerometer motion sensor", FIELDS(kAccelStop)},
    {3360, 3360, 2, "GPS motion sensor", FIELDS(kGpsStop)},
    {3361, 3361, 1, "alarm button input", FIELDS(kAlarmInput)},
    {3372, 3372, 1, "carried as received", FIELDS(kOpaque1)},
    {3363, 3363, 2, "authorisation reset", FIELDS(kAuthReset)},
    {3364, 3364, 1, "machine-hours source", FIELDS(kMotohours)},
    {3369, 3369, 1, "key learning mode", FIELDS(kKeyLearning)},
    {3365, 3365, 4, "camera", FIELDS(kCamera)},
    {3366, 3366, 1, "camera type", FIELDS(kCameraType)},
    {3368, 3368, 1, "temperature sensor search", FIELDS(kSensorSearch)},
    {3370, 3370, 3, "CAN interface", FIELDS(kCan)},
    {3202, 3202, 1, "wake on CAN activity", FIELDS(kCanWake)},
    {3362, 3362, 1, "ignition from CAN", FIELDS(kCanIgn)},
    {5001, 5015, 1, "extension input type", FIELDS(kExtType)},
    {5016, 5030, 1, "extension input active level", FIELDS(kExtLevel)},
    {5031, 5031, 1, "extension board interface", FIELDS(kExtIface)},
    {5034, 5034, 1, "radio tag reader interface", FIELDS(kTagIface)},
    {5036, 5036, 1, "truck scales interface", FIELDS(kScaleIface)},
    {5037, 5037, 1, "truck scales address", FIELDS(kScaleAddr)},
    {3002, 3002, 62, "SIM card access", FIELDS(kSim)},
    {3003, 3003, 8, "SIM balance request", FIELDS(kBalance)},
    {3004, 3004, 4, "parameter transmission", FIELDS(kTransmit)},
    {3367, 3367, 1, "digital input inversion", FIELDS(kInvert)},
    {3351, 3351, 1, "pulse input", FIELDS(kUsesInput)},
    {3352, 3352, 1, "frequency input", FIELDS(kUsesInput)},
    {3353, 3353, 1, "frequency output", FIELDS(kUsesOutput)},
    {3354, 3354, 3, "fuel level sensor", FIELDS(kFuel)},
    {3356, 3356, 8, "temperature sensor", FIELDS(kTempId)},
    {3301, 3301, 12, "geozone", FIELDS(kGeozone)},
    {3253, 3253, 13, "authorised phone", FIELDS(kPhone)},
    {3254, 3254, 8, "authorised key", FIELDS(kKey)},
    {4001, 4001, 49, "scenario", FIELDS(kScenario)},
    {3371, 3371, 2, "multi-function input", FIELDS(kMultiInput)},
    {5035, 5035, 4, "radio tag", FIELDS(kRadioTag)},
};

// Starts at the last byte and shifts towards the first, so the result does not depend on the host
// byte order: bytes 10 27 (hex) give 0x27, then 0x2710, which is 10000. Widths above 8 would lose
// the high bytes.
quint64 read_le(const char *p, int width)
{
    quint64 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    // The quint8 cast above keeps bytes from 0x80 up from being sign-extended where char is
    // signed, which would set all the higher bits.
    return v;
}

} // namespace

// Writes the count unconditionally, so the pointer must not be null. The array is static: callers
// must not free it.
const TRecordLayout *record_layouts(int *count)
{
    *count = int(sizeof(kLayouts) / sizeof(kLayouts[0]));
    return kLayouts;
}

const TRecordLayout *record_layout(quint16 id)
{
    // Both range ends are inclusive: 5007 finds the row for 5001 to 5015, while 5032 lies in no
    // row and gives nullptr, which callers must check for.
    for (const TRecordLayout &l : kLayouts)
        if (id >= l.first_id && id <= l.last_id)
            return &l;
    return nullptr;
}

// The english flag selects only the enum names; words such as on, yes, unknown and (missing) are
// the same either way.
QString decode_field(const TRecordField &field, const QByteArray &record, bool english)
{
    // Checked per field, so a short record still shows what it holds: with 34 bytes of a server
    // record, period_s ends at 34 and decodes, while protocol needs byte 35 and is reported
    // missing.
    if (field.offset + field.width > record.size())
        return QStringLiteral("(missing)");
    const char *p = record.constData() + field.offset;
    switch (field.kind) {
    case FieldKind::UInt:
        return QString::number(read_le(p, field.width));
    case FieldKind::Float: {
        // Always reads four bytes whatever the declared width, so a Float field must be declared
        // with width 4 for the bounds check to cover it.
        const quint32 bits = quint32(read_le(p, 4));
        float f;
        // Copying the bits reinterprets them as a float without breaking the aliasing rules that a
        // pointer cast would.
        std::memcpy(&f, &bits, sizeof f);
        // Nine significant digits are enough to tell any two 32-bit floats apart.
        return QString::number(double(f), 'g', 9);
    }
    case FieldKind::Flag:
        return *p ? QStringLiteral("on") : QStringLiteral("off");
    // Unlike Flag, a byte of 1 counts as no here; only 2 and above give yes.
    case FieldKind::PinUse:
        return quint8(*p) > 1 ? QStringLiteral("yes") : QStringLiteral("no");
    case FieldKind::Text: {
        const QByteArray raw(p, field.width);
        // Text shorter than its field ends at the first NUL, and text filling the whole width has
        // none, so both cases are handled. A field starting with NUL shows as empty quotes.
        const int nul = raw.indexOf('\0');
        // Line breaks are shown escaped: a value is one line, whatever the record holds.
        QString text = decode_cp1251(nul < 0 ? raw : raw.left(nul));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    case FieldKind::Enum: {
        const quint8 v = quint8(*p);
        // A value past the end of the table keeps its number: protocol 2 shows as 2 (WIALON IPS),
        // and 6 as 6 (unknown).
        const QString name = v < field.text_count
            ? QString::fromUtf8(english ? field.texts[v].en : field.texts[v].ru)
            : QStringLiteral("unknown");
        return QStringLiteral("%1 (%2)").arg(v).arg(name);
    }
    case FieldKind::Identifier: {
        QString hex;
        // Prints the last byte first, two digits each with zeros kept, so bytes 01 02 0A FF become
        // FF0A0201.
        for (int i = field.width - 1; i >= 0; --i)
            hex += QStringLiteral("%1").arg(quint8(p[i]), 2, 16, QLatin1Char('0')).toUpper();
        return hex;
    }
    case FieldKind::Raw:
        // Keeps the record's byte order, in lower case with spaces between bytes, unlike
        // Identifier.
        return QString::fromLatin1(QByteArray(p, field.width).toHex(' '));
    }
    // Reached only when the kind matches no case above; the result is then a null string.
    return QString();
}
