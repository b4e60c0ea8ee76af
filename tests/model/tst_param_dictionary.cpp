/*
 * Pins down the parameter table and the lookups built on it: the order of the rows, their types
 * and sizes, and the byte slots their values take in the state store. Some tests check chosen
 * rows, families or groups from data tables, and others walk the whole table. Positions and group
 * bounds are table indexes, not ids, and the two must be kept apart because the rows are not
 * sorted by id throughout. The slot test ties the table to the store's size, so a change to a
 * row's size or slot has to keep both in step.
 */
#include "param_dictionary.h"
#include "text_codec.h"

#include <QtTest>

class TestParamDictionary : public QObject
{
    Q_OBJECT

private slots:
    void table_order_data();
    void table_order();
    void each_id_once();
    void lookup();
    void lookup_unknown_leaves_outputs();
    void families_are_consecutive_data();
    void families_are_consecutive();
    void slots_do_not_overlap();
    void group_ranges_data();
    void group_ranges();
};

// The rows chosen include the places where id order breaks: 2294 stands at position 302, before
// 2253 at 310, and 1650 at 355 follows 2999 at 354. Sorting the table by id would fail here.
void TestParamDictionary::table_order_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("aux");
    QTest::newRow("first") << 0 << 1 << 1 << 1 << 0;
    QTest::newRow("firmware version") << 1 << 2 << 5 << 50 << 65535;
    QTest::newRow("proto_ver") << 11 << 12 << 1 << 1 << 6;
    QTest::newRow("server 4 state") << 19 << 20 << 1 << 1 << 138;
    QTest::newRow("latitude") << 20 << 101 << 4 << 4 << 11;
    QTest::newRow("geozone 50") << 85 << 166 << 7 << 1 << 60;
    QTest::newRow("analog input 1") << 86 << 1001 << 4 << 4 << 31;
    QTest::newRow("authorised key") << 132 << 1257 << 5 << 17 << 65535;
    QTest::newRow("between 2252 and 2253") << 302 << 2294 << 7 << 1 << 155;
    QTest::newRow("2253 after the hydraulics") << 310 << 2253 << 7 << 1 << 163;
    QTest::newRow("bootloader record") << 353 << 2998 << 6 << 36 << 65535;
    QTest::newRow("update percent") << 354 << 2999 << 4 << 4 << 185;
    QTest::newRow("radio tags first") << 355 << 1650 << 1 << 1 << 65535;
    QTest::newRow("last") << 365 << 1672 << 3 << 4 << 65535;
}

void TestParamDictionary::table_order()
{
    QFETCH(int, position);
    QFETCH(int, id);
    const TParamInfo &p = param_table()[position];
    QCOMPARE(int(p.id), id);
    QTEST(int(p.type), "type");
    QTEST(int(p.size), "size");
    QTEST(int(p.aux), "aux");
    // The lookup by id must lead back to the same position, so param_index() and the table order
    // are checked against each other.
    QCOMPARE(param_index(quint16(id)), position);
}

void TestParamDictionary::each_id_once()
{
    // Collects the ids met so far. A repeated id fails with its number in the message, and the
    // full set then serves to check the ids that must be absent.
    QSet<int> seen;
    for (int i = 0; i < kParamCount; ++i) {
        const TParamInfo &p = param_table()[i];
        QVERIFY2(!seen.contains(p.id), qPrintable(QString::number(p.id)));
        seen.insert(p.id);
        QVERIFY(p.size > 0);
        QVERIFY(QByteArray(p.name_ru).size() > 0 && QByteArray(p.name_en).size() > 0);
        // Slots hold whole values: numeric sizes follow the type.
        if (p.type == PARAM_U8 || p.type == PARAM_FLAG)
            QCOMPARE(int(p.size), 1);
        if (p.type == PARAM_U16)
            QCOMPARE(int(p.size), 2);
        if (p.type == PARAM_I32 || p.type == PARAM_FLOAT)
            QCOMPARE(int(p.size), 4);
    }
    // Some of these are gaps inside a used range. Without 2164, the 23 ids from 2151 to 2173 leave
    // the 22 records that group_ranges_data() expects for the CAN lamps.
    for (int missing : {1242, 1254, 2164, 3000, 0})
        QVERIFY(!seen.contains(missing));
}

void TestParamDictionary::lookup()
{
    QByteArray name;
    // Starts at -2 so that the -1 expected for the device type can only have been written by the
    // call.
    int slot = -2;
    quint8 type = 0;
    quint16 aux = 0;
    QCOMPARE(int(get_param_ru(1, &name, &slot, &type, &aux)), 1);
    // The name's size counts its closing zero byte, so that byte is cut off before decoding and
    // checked on its own below.
    QCOMPARE(decode_cp1251(name.left(name.size() - 1)), QStringLiteral("Тип устройства"));
    QCOMPARE(name.at(name.size() - 1), '\0');
    QCOMPARE(slot, -1);  // the device type has its own byte
    QCOMPARE(int(aux), 0);

    QCOMPARE(int(get_param_en(1041, &name, &slot, &type)), 1);
    // Here the closing zero is relied on instead: fromLatin1() on a plain char pointer stops at
    // it.
    QCOMPARE(QString::fromLatin1(name.constData()), QStringLiteral("Dihgital input 1"));
    QCOMPARE(int(type), int(PARAM_FLAG));

    // Slot and type may be null when the caller wants only the name, and aux may be left out.
    QCOMPARE(int(get_param_ru(2201, &name, nullptr, nullptr)), 1);
    // The comparison is exact, so the space at the end belongs to the expected name.
    QCOMPARE(decode_cp1251(name.left(name.size() - 1)), QStringLiteral("CAN: Ключ в замке зажигания "));
    QCOMPARE(int(get_param_ru(2220, &name, nullptr, nullptr)), 1);
    QCOMPARE(decode_cp1251(name.left(name.size() - 1)), QStringLiteral("CAN: CAN-модуль вошел в режим «sleep»"));
    // The result is 4 here and 1 for the ids above, so callers must not treat it as a plain found
    // flag equal to 1. An unknown id gives 0.
    QCOMPARE(int(get_param_en(1190, &name, nullptr, nullptr)), 4);
    QCOMPARE(QString::fromLatin1(name.constData()), QStringLiteral("External temperature sensor 10"));
}

// The outputs are filled with recognisable values first, because a caller's defaults must survive
// a lookup that returns 0.
void TestParamDictionary::lookup_unknown_leaves_outputs()
{
    QByteArray name("untouched");
    int slot = 77;
    quint8 type = 9;
    quint16 aux = 5;
    QCOMPARE(int(get_param_en(3000, &name, &slot, &type, &aux)), 0);
    QCOMPARE(name, QByteArray("untouched"));
    QCOMPARE(slot, 77);
    QCOMPARE(int(type), 9);
    QCOMPARE(int(aux), 5);
}

void TestParamDictionary::families_are_consecutive_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("black box") << 13 << 4;
    QTest::newRow("servers") << 17 << 4;
    QTest::newRow("geozones") << 117 << 50;
    QTest::newRow("analog inputs") << 1001 << 4;
    QTest::newRow("digital inputs") << 1041 << 4;
    QTest::newRow("digital outputs") << 1061 << 2;
    QTest::newRow("pulse inputs") << 1081 << 2;
    QTest::newRow("frequency inputs") << 1101 << 2;
    QTest::newRow("fuel sensors") << 1141 << 5;
    QTest::newRow("temperature sensors") << 1181 << 10;
    QTest::newRow("tamper") << 1201 << 2;
    QTest::newRow("ext analog") << 1261 << 15;
    QTest::newRow("ext frequency") << 1281 << 15;
    QTest::newRow("ext pulse") << 1301 << 15;
    QTest::newRow("ext digital in") << 1321 << 15;
    QTest::newRow("ext digital out") << 1341 << 15;
}

// Members of a family have consecutive ids and slots one value apart, counted from n = 1. For the
// analog inputs, 4 bytes each, member 4 is id 1004 and lies 3 * 4 = 12 bytes after 1001. Code that
// computes a slot from the first member depends on this.
void TestParamDictionary::families_are_consecutive()
{
    QFETCH(int, first);
    QFETCH(int, count);
    const TParamInfo *base = find_param(quint16(first));
    QVERIFY(base);
    for (int n = 1; n <= count; ++n) {
        const TParamInfo *member = find_param(quint16(first + n - 1));
        QVERIFY(member);
        QCOMPARE(member->slot, base->slot + (n - 1) * base->size);
        QCOMPARE(family_slot(quint16(first), n), member->slot);
    }
}

void TestParamDictionary::slots_do_not_overlap()
{
    // One element for each byte of the state store, holding the id that claimed it, or -1 while it
    // is free.
    QVector<int> owner(state_store_size(), -1);
    // QVERIFY returns from the lambda only, so after a failed claim the test is marked as failed
    // but goes on to the next parameter.
    auto claim = [&](int slot, int size, int who) {
        // Checked before the loop, because a slot outside the store would index past the end of
        // owner.
        QVERIFY(slot >= 0 && slot + size <= owner.size());
        for (int i = slot; i < slot + size; ++i) {
            QVERIFY2(owner[i] == -1, qPrintable(QStringLiteral("byte %1 shared by %2 and %3").arg(i).arg(owner[i]).arg(who)));
            owner[i] = who;
        }
    };
    for (int i = 0; i < kParamCount; ++i) {
        const TParamInfo &p = param_table()[i];
        // These two have no place in the store. Their slot of -1 would fail the range check in
        // claim().
        if (p.id == kParamDeviceType || p.id == kParamProtoVer)
            QCOMPARE(p.slot, -1);
        else
            claim(p.slot, p.size, p.id);
    }
    // The analog outputs follow analog input 4; outputs 3 and 4 follow output 2.
    QCOMPARE(analog_output_slot(1), find_param(1004)->slot + 4);
    // The outputs are claimed under made-up numbers above 65535, which no 16-bit parameter id can
    // equal, so a clash message names them unmistakably.
    claim(analog_output_slot(1), 4, 90001);
    claim(analog_output_slot(2), 4, 90002);
    QCOMPARE(digital_output_slot(3), digital_output_slot(2) + 1);
    claim(digital_output_slot(3), 1, 90003);
    claim(digital_output_slot(4), 1, 90004);
    // With overlaps ruled out above, no free byte left means the slots fill the store exactly,
    // without gaps.
    QVERIFY(!owner.contains(-1));
}

// The record count is last index - first index + 1, not a difference of ids. The system group runs
// from position 1 (id 2) to position 19 (id 20), which gives 19 records. Groups 11, 13 and -1 all
// come back as the single device type row.
void TestParamDictionary::group_ranges_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("first_id");
    QTest::addColumn<int>("last_id");
    QTest::addColumn<int>("records");
    QTest::newRow("system") << 0 << 2 << 20 << 19;
    QTest::newRow("navigation") << 1 << 101 << 166 << 66;
    QTest::newRow("inputs/outputs") << 2 << 1001 << 1258 << 48;
    QTest::newRow("network") << 3 << 2001 << 2015 << 15;
    QTest::newRow("CAN values") << 4 << 2101 << 2134 << 34;
    QTest::newRow("CAN lamps") << 5 << 2151 << 2173 << 22;
    QTest::newRow("CAN states") << 6 << 2201 << 2220 << 20;
    QTest::newRow("CAN special") << 7 << 2251 << 2303 << 53;
    QTest::newRow("CAN co-processor") << 8 << 2998 << 2999 << 2;
    QTest::newRow("device type") << 9 << 1 << 1 << 1;
    // Five families of 15 make the 75 records, though the ids from 1261 to 1355 span 95 numbers.
    QTest::newRow("extension unit") << 10 << 1261 << 1355 << 75;
    QTest::newRow("no records") << 11 << 1 << 1 << 1;
    QTest::newRow("radio tags") << 12 << 1650 << 1657 << 8;
    QTest::newRow("outside") << 13 << 1 << 1 << 1;
    QTest::newRow("negative") << -1 << 1 << 1 << 1;
}

void TestParamDictionary::group_ranges()
{
    QFETCH(int, group);
    int first = -1, last = -1;
    // Both bounds are inclusive table indexes, and they are used directly to index the table
    // below.
    state_group_range(group, &first, &last);
    QTEST(int(param_table()[first].id), "first_id");
    QTEST(int(param_table()[last].id), "last_id");
    QTEST(last - first + 1, "records");
}

QTEST_GUILESS_MAIN(TestParamDictionary)
#include "tst_param_dictionary.moc"
