// The settings schema as data: one name for tools per field, found again from
// that name; and the normalisation it drives, case by case, without a widget.
#include "device_caps.h"
#include "device_data.h"
#include "param_dictionary.h"
#include "settings_catalogue.h"
#include "settings_document.h"
#include "settings_normalise.h"
#include "settings_schema.h"

#include <QtTest>

#include <cstring>
#include <functional>

namespace {

// The low width bytes of v, least significant first, which is the order the records hold numbers
// in: le(65000, 2) gives E8 FD. Width must not exceed 4, as a shift of 32 bits or more on a
// quint32 is undefined.
QByteArray le(quint32 v, int width)
{
    QByteArray b(width, '\0');
    for (int i = 0; i < width; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Walks the table from entry 1, so entry 0 is not considered, and returns the first text parameter
// these caps allow. 0 means there is none; normalising() fails on it rather than testing a
// parameter that does not exist.
quint16 first_text_parameter(const TDeviceCaps &caps)
{
    for (int i = 1; i < kParamCount; ++i)
        if (param_table()[i].type == PARAM_TEXT && parameter_applicable(caps, param_table()[i].id))
            return param_table()[i].id;
    return 0;
}

// One field of one record under given caps. normalising() writes stored into width bytes at offset
// and expects to find shown there afterwards.
struct Case {
    const char *name;
    // Applied to a default TDeviceCaps, so a case sets only the capabilities its result depends
    // on.
    std::function<void(TDeviceCaps &)> caps;
    quint16 id;
    int sub;  // -1: the first text parameter the caps have
    int offset, width;
    // Equal values mean more than the same number: normalising() then demands that no adjustment
    // is reported at all.
    quint32 stored, shown;
};

// Several rows are pairs that differ only in caps. Field 3361 holding 9 becomes 2 with two inputs
// but 1 with none, so the minimum wins over a top that falls below it. Byte 6 of record 3201
// holding 5 becomes 1 with an accelerometer and stays 5 without, since a field that is not shown
// must not be altered.
const Case kCases[] = {
    {"spin alone brought up to its least", [](TDeviceCaps &) {}, 3360, 0, 0, 2, 0, 10},
    {"spin alone at its top kept", [](TDeviceCaps &) {}, 3360, 0, 0, 2, 65535, 65535},
    {"box and number off stays off", [](TDeviceCaps &) {}, 3101, 0, 0, 2, 0, 0},
    {"box and number above a count's top",
     [](TDeviceCaps &c) { c.has_alarm_button = 1, c.digital_input_count = 2; }, 3361, 0, 0, 1, 9, 2},
    {"box and number with no count keeps its least",
     [](TDeviceCaps &c) { c.has_alarm_button = 1, c.digital_input_count = 0; }, 3361, 0, 0, 1, 9, 1},
    {"box alone keeps 0 or 1", [](TDeviceCaps &) {}, 3102, 0, 0, 1, 2, 1},
    {"a field the type does not show is untouched", [](TDeviceCaps &c) { c.has_accelerometer = 0; }, 3201, 0, 6,
     1, 5, 5},
    {"the same field shown", [](TDeviceCaps &c) { c.has_accelerometer = 1; }, 3201, 0, 6, 1, 5, 1},
    {"a choice without an item is kept", [](TDeviceCaps &c) { c.has_camera = 1; }, 3365, 0, 2, 1, 7, 7},
    {"a text parameter only changes", [](TDeviceCaps &c) { apply_device_type(c, 36); }, 3004, -1, 3, 1, 9, 1},
    {"uptime has no change column", [](TDeviceCaps &c) { apply_device_type(c, 36); }, 3004, 9, 3, 1, 200, 200},
    {"a server beyond the type's count is untouched", [](TDeviceCaps &c) { c.server_count = 1; }, 3001, 3, 32, 2,
     65535, 65535},
    {"a server of the type is bounded", [](TDeviceCaps &c) { c.server_count = 1; }, 3001, 0, 32, 2, 65535, 65000},
    {"a terminal identifier above its top", [](TDeviceCaps &c) { c.server_count = 1; }, 3005, 0, 0, 4, 0xFFFFFFFF,
     2000000000},
    {"a scenario's sensor that is the device type is none", [](TDeviceCaps &c) { apply_device_type(c, 36); }, 4001, 0,
     0, 2, kParamDeviceType, 0},
    {"a scenario's output above the type's outputs",
     [](TDeviceCaps &c) { apply_device_type(c, 36), c.digital_output_count = 2; }, 4001, 0, 16, 1, 7, 2},
};

} // namespace

// Qt Test runs the private slots in order of declaration and calls the slot named with _data first
// to fill the rows.
class TestSettingsSchema : public QObject
{
    Q_OBJECT

private slots:
    // The catalogue sends every record the schema describes.
    void every_row_is_sent()
    {
        int count = 0;
        const TRecordLayout *layouts = record_layouts(&count);
        // Both ends of a layout's id range belong to it, hence the <= below; a layout for a single
        // record has equal ends.
        for (int l = 0; l < count; ++l) {
            for (int id = layouts[l].first_id; id <= layouts[l].last_id; ++id) {
                bool sent = false;
                // A record may be sent either as a fixed setting or through a group, so both lists
                // are searched before the id is reported as missing.
                for (int i = 0; i < fixed_setting_count(); ++i)
                    sent = sent || fixed_settings()[i].id == id;
                for (int g = 0; g < setting_group_count(); ++g)
                    sent = sent || setting_groups()[g].id == id;
                QVERIFY2(sent, qPrintable(QString::number(id)));
            }
        }
    }
    void names_are_one_per_field_data();
    void names_are_one_per_field();
    // Qt Test finds rows by slot name alone, so this forwards to the other test's rows: both run
    // once for each device type.
    void shown_fields_are_sent_data() { names_are_one_per_field_data(); }
    void shown_fields_are_sent();
    void names_refused_data();
    void names_refused();
    void normalising_data();
    void normalising();
};

void TestSettingsSchema::names_are_one_per_field_data()
{
    QTest::addColumn<int>("type");
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

// Builds the name of each field in the type's image and looks it up again, expecting the same
// record, field, id and sub-id back.
void TestSettingsSchema::names_are_one_per_field()
{
    QFETCH(int, type);
    DeviceData data;
    data.apply_device_type(type);
    // Kept outside the record loop, so a name shared by two records or two instances of one record
    // is caught, not only a clash within a record.
    QSet<QString> names;
    for (const SettingKey &key : image_records(data).keys()) {
        const TRecordLayout *record = record_layout(key.first);
        QVERIFY2(record, qPrintable(QString::number(key.first)));
        // Field offsets count from the layout, the bytes come from the store; if the sizes differ,
        // one of the two describes another record.
        QCOMPARE(int(record->size), int(data.find_setting(key.first, key.second).size));
        for (int i = 0; i < record->field_count; ++i) {
            const TRecordField &f = record->fields[i];
            const QString name = setting_name(*record, f, key.first, key.second);
            QVERIFY2(!names.contains(name), qPrintable(name + " names two fields"));
            names.insert(name);
            const TRecordLayout *r = nullptr;
            const TRecordField *g = nullptr;
            quint16 id = 0, sub = 0;
            QVERIFY2(find_setting_name(name, &r, &g, &id, &sub), qPrintable(name));
            QCOMPARE(r, record);
            // Compares addresses: the lookup must return the entry of the table itself, not a copy
            // with equal contents.
            QCOMPARE(g, &f);
            QCOMPARE(id, key.first);
            QCOMPARE(sub, key.second);
            // A number's range is a range; a shown field has a label.
            if (f.editor == FieldEditor::SpinOnly || f.editor == FieldEditor::CheckSpin)
                QVERIFY(f.minimum <= f.top(data.caps()) && f.width <= 4);
            // The pointer is tested before it is read, so a null label and an empty one both fail
            // with the field's name.
            if (f.editor != FieldEditor::None)
                QVERIFY2(f.label && *f.label, qPrintable(name));
        }
    }
    // The round trip above would accept any consistent spelling. These two pin it, one for a
    // record without a number and one with, and must hold for each device type.
    QVERIFY(names.contains(QStringLiteral("track.every_s")));
    QVERIFY(names.contains(QStringLiteral("server[2].address")));
}

// A field the pages show for a device type is in a record the type sends (of
// the records it has: a group's instances beyond its count are none), so that
// what is edited reaches the device and the files.
void TestSettingsSchema::shown_fields_are_sent()
{
    QFETCH(int, type);
    DeviceData data;
    data.apply_device_type(type);
    const TDeviceCaps caps = data.caps();
    const SettingRecords sent = image_records(data);
    int count = 0;
    const TRecordLayout *layouts = record_layouts(&count);
    for (int i = 0; i < count; ++i) {
        const TRecordLayout &l = layouts[i];
        // Candidate keys, formed by how the record is indexed. They may include keys the data does
        // not hold; the found() check below drops those.
        QVector<QPair<quint16, quint16>> instances;
        switch (l.index) {
        case RecordIndex::None: instances.append({l.first_id, 0}); break;
        case RecordIndex::Id:
            for (int id = l.first_id; id <= l.last_id; ++id)
                instances.append({quint16(id), 0});
            break;
        case RecordIndex::Sub:
            // 100 is a bound for probing, not a count of instances: a sub-id of 100 or more would
            // go unchecked here.
            for (int sub = 0; sub < 100; ++sub)
                instances.append({l.first_id, quint16(sub)});
            break;
        // The sub-id of such a record is a parameter's id, not its position in the table.
        case RecordIndex::Parameter:
            for (int p = 0; p < kParamCount; ++p)
                instances.append({l.first_id, param_table()[p].id});
            break;
        }
        for (const auto &key : instances) {
            if (!data.find_setting(key.first, key.second).found())
                continue;
            // shown_for() takes an instance number rather than a key; with it a field can be shown
            // for one server and not for the next.
            const int instance = record_instance(l, key.first, key.second);
            for (int f = 0; f < l.field_count; ++f)
                if (l.fields[f].shown_for(caps, instance))
                    QVERIFY2(sent.contains(key), qPrintable(setting_name(l, l.fields[f], key.first, key.second)));
        }
    }
}

// Most rows change one thing in a name of a known form: track.every_s is found, so its upper-case
// and trailing-text variants fail for that change alone.
void TestSettingsSchema::names_refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such field") << "track.nothing";
    QTest::newRow("no such record") << "nothing.every_s";
    QTest::newRow("an instance without its number") << "server.address";
    QTest::newRow("a number where none is counted") << "track[0].every_s";
    // Cut to 16 bits, 70000 would turn into 4464, so the range has to be checked before the number
    // is narrowed.
    QTest::newRow("a number beyond 16 bits") << "server[70000].address";
    QTest::newRow("beyond a run of ids") << "ext_input[15].input_type";
    QTest::newRow("upper case") << "Track.every_s";
    QTest::newRow("empty") << "";
    QTest::newRow("text after the name") << "track.every_s x";
}

void TestSettingsSchema::names_refused()
{
    QFETCH(QString, name);
    const TRecordLayout *r = nullptr;
    const TRecordField *f = nullptr;
    quint16 id = 0, sub = 0;
    QVERIFY(!find_setting_name(name, &r, &f, &id, &sub));
}

// A row carries only an index, as a column's type must be known to Qt's metatype system and Case
// is not. The count comes from the array, so a new case is run without a change here.
void TestSettingsSchema::normalising_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(sizeof kCases / sizeof kCases[0]); ++i)
        QTest::newRow(kCases[i].name) << i;
}

void TestSettingsSchema::normalising()
{
    QFETCH(int, index);
    const Case &c = kCases[index];
    TDeviceCaps caps;
    c.caps(caps);
    const quint16 sub = c.sub < 0 ? first_text_parameter(caps) : quint16(c.sub);
    // A sub-id of 0 is valid when the case asks for it, but not as the result of a failed search
    // for a text parameter.
    QVERIFY(sub || c.sub >= 0);
    const TRecordLayout *record = record_layout(c.id);
    QVERIFY(record);
    // The other bytes as a normalised record of zeros holds them.
    SettingRecords zeros{{{c.id, sub}, QByteArray(record->size, '\0')}};
    // Normalised once beforehand because a field with a minimum above 0 would otherwise add its
    // own adjustment, and the count of exactly one below would fail.
    SettingRecords records = normalise_settings(zeros, caps).records;
    // le() returns exactly width bytes, so the replacement keeps the record's size and the fields
    // after it stay in place.
    records[{c.id, sub}].replace(c.offset, c.width, le(c.stored, c.width));
    const TNormalised n = normalise_settings(records, caps);
    QCOMPARE(n.records.value({c.id, sub}).mid(c.offset, c.width), le(c.shown, c.width));
    const SettingRecords before = records;
    if (c.stored == c.shown) {
        QVERIFY(n.adjustments.isEmpty());
        QVERIFY(n.records == before);
    } else {
        // Only the field under test may be reported, even though the whole record was normalised.
        QCOMPARE(n.adjustments.size(), 1);
        const TSettingAdjustment &a = n.adjustments.first();
        QCOMPARE(a.id, c.id);
        QCOMPARE(a.sub, sub);
        QCOMPARE(a.offset, c.offset);
        QCOMPARE(a.before, le(c.stored, c.width));
        // An adjustment holds the field's bytes, not the record's: for 3005 this is 2000000000 in
        // four bytes, 00 94 35 77.
        QCOMPARE(a.after, le(c.shown, c.width));
    }
    // The function leaves its input alone.
    QVERIFY(records == before);
}

// A Q_OBJECT class defined in a .cpp needs moc's output included after it, or its meta-object is
// missing at link time.
QTEST_MAIN(TestSettingsSchema)
#include "tst_settings_schema.moc"
