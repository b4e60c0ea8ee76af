/*
 * Checks how a device type decides which settings exist, where their bytes live and how they
 * travel as a signed blob. A type code first fills a TDeviceCaps; find_setting, setting_at and
 * parameter_applicable then answer from those capabilities, and DeviceData applies the same rules
 * to its own storage. Lookups made before a known code is applied see zero counts and clear flags.
 * The tests follow the data outwards through build_settings_blob and settings_signature, and
 * inwards through apply_setting_records. The last two check the field layouts against the
 * catalogue and copying under concurrent writes.
 */
#include "device_data.h"
#include "param_dictionary.h"
#include "field_text.h"
#include "settings_blob.h"
#include "settings_signature.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

struct Rec {
    quint16 id, sub;
    QByteArray data;
};

// Parses a built blob back into records, skipping the header first because the walker expects a
// bare record stream. The caller may pass a flag to learn whether the stream ended inside a
// record.
QVector<Rec> records_of(const QByteArray &blob, bool *truncated = nullptr)
{
    QVector<Rec> out;
    for_each_setting_record(blob.mid(kSettingsHeaderSize), truncated,
                            [&](quint16 id, quint16 sub, const QByteArray &d) { out.append({id, sub, d}); });
    return out;
}

int count_id(const QVector<Rec> &recs, quint16 id)
{
    return int(std::count_if(recs.begin(), recs.end(), [id](const Rec &r) { return r.id == id; }));
}

// The size stored in the record is that of the given data, not the catalogue's, so a test can make
// a well-formed record with a misfitting payload.
QByteArray record(quint16 id, quint16 sub, const QByteArray &data)
{
    QByteArray out;
    append_setting_record(out, id, sub, data.constData(), data.size());
    return out;
}

// A key of the tests' own keeps the expected tags independent of the key that the one-argument
// settings_signature uses.
const quint32 kTestKey[4] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};

} // namespace

// The class holds no state; a test builds the objects it needs as locals, so the slots can run
// singly or in any order. Qt Test feeds each slot the rows of the slot with the same name plus
// _data.
class TestSettingsImage : public QObject
{
    Q_OBJECT

private slots:
    void device_types_data();
    void device_types();
    void unknown_type_keeps_caps();
    void find_setting_rules_data();
    void find_setting_rules();
    void storage_is_distinct();
    void setting_at_sequence();
    void parameter_applicable_rules_data();
    void parameter_applicable_rules();
    void blob_per_device_type_data();
    void blob_per_device_type();
    void blob_without_anything();
    void signature_vectors_data();
    void signature_vectors();
    void signature_covers_long_input();
    void apply_records_with_misfits();
    void apply_records_truncated();
    void layouts_match_catalogue();
    void concurrent_copies_are_whole();
};

void TestSettingsImage::device_types_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("sims");
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("can");
    QTest::addColumn<bool>("tags");
    QTest::addColumn<bool>("fixed_ignition");
    QTest::newRow("36") << 36 << 1 << 10 << true << true << true;
    QTest::newRow("37") << 37 << 1 << 10 << false << true << true;
    QTest::newRow("38") << 38 << 2 << 0 << true << true << true;
    // The one row without a fixed ignition input, so this type does send record 3357.
    QTest::newRow("39") << 39 << 2 << 10 << true << true << false;
    QTest::newRow("40") << 40 << 1 << 0 << false << false << true;
    QTest::newRow("41") << 41 << 2 << 10 << true << true << true;
    QTest::newRow("42") << 42 << 2 << 10 << false << true << true;
    QTest::newRow("45") << 45 << 2 << 0 << true << false << true;
}

void TestSettingsImage::device_types()
{
    QFETCH(int, code);
    TDeviceCaps caps;
    QVERIFY(apply_device_type(caps, code));
    // QTEST looks the expected value up by column name and needs the same type as the column,
    // hence the casts.
    QTEST(int(caps.sim_count), "sims");
    QTEST(int(caps.key_count), "keys");
    QTEST(bool(caps.has_can), "can");
    QTEST(bool(caps.has_radio_tags), "tags");
    QTEST(bool(caps.fixed_ignition_input), "fixed_ignition");
    // These values are the same for each type in the table, so they are checked here instead of
    // having columns.
    QCOMPARE(int(caps.geozone_count), 50);
    QCOMPARE(int(caps.scenario_count), 25);
    QCOMPARE(int(caps.aux_input_count), 0);
    QCOMPARE(int(caps.has_battery_charge), 0);
    // The CAN ranges follow the bus itself on every known type.
    QCOMPARE(caps.has_can_values, caps.has_can);
    QCOMPARE(caps.has_can_special, caps.has_can);
}

void TestSettingsImage::unknown_type_keeps_caps()
{
    DeviceData data;
    QCOMPARE(int(data.caps().sim_count), 0);  // zero until a known code arrives
    QVERIFY(data.apply_device_type(39));
    // 43 is not a known code: the call returns false and the capabilities of type 39 stay, two
    // tampers and the CAN lamps among them.
    QVERIFY(!data.apply_device_type(43));
    QCOMPARE(int(data.caps().tamper_count), 2);
    QVERIFY(data.caps().has_can_lamps);
    QVERIFY(data.apply_device_type(40));
    const TDeviceCaps c = data.caps();
    // Changing to a type without CAN has to clear the flags left by type 39, not merely leave them
    // unset.
    QVERIFY(!c.has_can && !c.has_can_values && !c.has_can_lamps && !c.has_can_states && !c.has_can_special);
}

void TestSettingsImage::find_setting_rules_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("area");  // SpanArea
    // Rows that expect None also expect size 0, so a failed lookup yields an empty span.
    const int img = int(SpanArea::Image), store = int(SpanArea::Store), none = int(SpanArea::None);
    QTest::newRow("server 3") << 36 << 3001 << 3 << 35 << img;
    QTest::newRow("server 4 absent") << 36 << 3001 << 4 << 0 << none;
    // Ids kept in the Store area ignore the sub-id: 9 is accepted here, as is 7 for digital output
    // 4 below.
    QTest::newRow("odometer any sub") << 36 << 113 << 9 << 4 << store;
    QTest::newRow("traffic counter") << 36 << 2015 << 0 << 4 << store;
    QTest::newRow("motohours") << 40 << 1258 << 0 << 4 << store;
    // The sub-id must be below the count in the capabilities: with one SIM only sub-id 0 exists,
    // with two also 1.
    QTest::newRow("second SIM on one-SIM type") << 36 << 3002 << 1 << 0 << none;
    QTest::newRow("second SIM on two-SIM type") << 38 << 3002 << 1 << 62 << img;
    QTest::newRow("balance code") << 38 << 3003 << 1 << 8 << img;
    // For 3004 the sub-id is a parameter id. It only has to be known, not applicable: 2101 is a
    // CAN value, yet type 40 without CAN has the record.
    QTest::newRow("transmission of any known param") << 40 << 3004 << 2101 << 4 << img;
    // The lookup finds this record although setting_at marks it Skip, so what can be addressed is
    // wider than what is sent.
    QTest::newRow("transmission of device type") << 36 << 3004 << 1 << 4 << img;
    QTest::newRow("transmission of unknown param") << 36 << 3004 << 3000 << 0 << none;
    // Sub-ids count from zero, so 49 is the last of 50 geozones and 50 is the first one refused.
    QTest::newRow("geozone 50") << 36 << 3301 << 49 << 12 << img;
    QTest::newRow("geozone 51") << 36 << 3301 << 50 << 0 << none;
    QTest::newRow("key on keyless type") << 38 << 3254 << 0 << 0 << none;
    QTest::newRow("scenario") << 45 << 4001 << 24 << 49 << img;
    QTest::newRow("CAN interface") << 36 << 3370 << 0 << 3 << img;
    QTest::newRow("CAN interface without CAN") << 37 << 3370 << 0 << 0 << none;
    QTest::newRow("digital output 2") << 36 << 1062 << 0 << 1 << store;
    QTest::newRow("digital output 3 on two-output type") << 36 << 1063 << 0 << 0 << none;
    QTest::newRow("digital output 4 on four-output type") << 45 << 1064 << 7 << 1 << store;
    // The output number is in the id: 1341 is the first extension output, so 1355 is the
    // fifteenth.
    QTest::newRow("ext output 15") << 36 << 1355 << 0 << 1 << store;
    QTest::newRow("ext output without board") << 40 << 1341 << 0 << 0 << none;
    QTest::newRow("radio tag 96") << 36 << 5035 << 95 << 4 << img;
    QTest::newRow("radio tag 97") << 36 << 5035 << 96 << 0 << none;
    QTest::newRow("radio tag without reader") << 40 << 5035 << 0 << 0 << none;
    // A fixed Image record exists only under its listed sub-id, unlike the Store ids, which take
    // any.
    QTest::newRow("fixed needs exact sub") << 36 << 3101 << 1 << 0 << none;
    QTest::newRow("ext input type 15") << 36 << 5015 << 0 << 1 << img;
    QTest::newRow("scales address") << 36 << 5037 << 0 << 1 << img;
    QTest::newRow("unknown id") << 36 << 4002 << 0 << 0 << none;
}

void TestSettingsImage::find_setting_rules()
{
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(int, sub);
    TDeviceCaps caps;
    QVERIFY(apply_device_type(caps, type));
    const TSettingSpan span = find_setting(caps, quint16(id), quint16(sub));
    QTEST(int(span.size), "size");
    QTEST(int(span.area), "area");
}

void TestSettingsImage::storage_is_distinct()
{
    // Every record of every sub-id has bytes of its own, and the writable
    // parameters write the very slot the state pages read.
    DeviceData data;
    // Type 41 has two SIMs, keys, CAN and radio tags, so the walk covers many kinds of record.
    data.apply_device_type(41);
    // First write everything, then read everything in a second loop: overlapping records show only
    // once the later writes have had their chance to overwrite the earlier ones. The fill byte is
    // the index modulo 128, so neighbours differ; index 130 writes 0x02.
    for (int index = 0;; ++index) {
        const TSettingAt at = data.setting_at(quint16(index));
        if (at.kind == SettingAtKind::End)
            break;
        // A Skip position is passed over without ending the walk; only End does that.
        if (at.kind == SettingAtKind::Record)
            QVERIFY(data.write_setting(at.span, QByteArray(at.span.size, char(index & 0x7F))));
    }
    for (int index = 0;; ++index) {
        const TSettingAt at = data.setting_at(quint16(index));
        if (at.kind == SettingAtKind::End)
            break;
        if (at.kind == SettingAtKind::Record)
            QCOMPARE(data.read_setting(at.span), QByteArray(at.span.size, char(index & 0x7F)));
    }
    QVERIFY(data.set_setting(1062, 0, QByteArray(1, '\1')));
    QCOMPARE(data.param_value(1062), QByteArray(1, '\1'));
    // The value is 10000, 0x2710, low byte first. Written as a setting, it must come back through
    // param_value, which shows that both use one slot.
    QVERIFY(data.set_setting(113, 0, QByteArray("\x10\x27\0\0", 4)));
    QCOMPARE(data.param_value(113), QByteArray("\x10\x27\0\0", 4));
    QVERIFY(!data.set_setting(113, 0, QByteArray("\x10", 1)));  // wrong size writes nothing
}

void TestSettingsImage::setting_at_sequence()
{
    TDeviceCaps caps;
    apply_device_type(caps, 36);
    // Fixed part: 74 indexes, servers first with sub-ids 0..3.
    TSettingAt at = setting_at(caps, 0);
    QCOMPARE(int(at.id), 3001);
    QCOMPARE(int(at.sub), 0);
    at = setting_at(caps, 15);
    QCOMPARE(int(at.id), 3007);
    QCOMPARE(int(at.sub), 3);
    // A skipped record keeps its index, so the positions after it do not move with the
    // capabilities.
    at = setting_at(caps, 26);
    QCOMPARE(int(at.id), 3357);
    QCOMPARE(at.kind, SettingAtKind::Skip);  // fixed ignition input on type 36
    at = setting_at(caps, 73);
    QCOMPARE(int(at.id), 5037);
    // Then one SIM, its balance code, and 366 transmission indexes in dictionary order.
    at = setting_at(caps, 74);
    QCOMPARE(int(at.id), 3002);
    at = setting_at(caps, 75);
    QCOMPARE(int(at.id), 3003);
    at = setting_at(caps, 76);
    QCOMPARE(int(at.id), 3004);
    QCOMPARE(int(at.sub), 1);
    QCOMPARE(at.kind, SettingAtKind::Skip);  // the device type is never sent
    at = setting_at(caps, 77);
    QCOMPARE(int(at.sub), 2);
    QCOMPARE(at.kind, SettingAtKind::Record);
    // The last of the 366 transmissions is at 76 + 365 = 441. Dictionary order is not numeric
    // order: it ends at 1672 although higher ids such as 2101 are known.
    at = setting_at(caps, 76 + 365);
    QCOMPARE(int(at.sub), 1672);
    at = setting_at(caps, 76 + 366);
    QCOMPARE(int(at.id), 3367);
    QCOMPARE(int(at.sub), 0);
    // The end comes once, and stays.
    int end = 0;
    // Counts positions, Skip included, up to the first End.
    while (setting_at(caps, quint16(end)).kind != SettingAtKind::End)
        ++end;
    // The sum is 656. The blob for type 36 holds 635 records; the other 21 positions are skipped,
    // one in the fixed part (74 to 73) and 20 transmissions (366 to 346).
    QCOMPARE(end, 74 + 2 + 366 + 2 + 2 + 2 + 1 + 4 + 10 + 50 + 10 + 10 + 25 + 2 + 96);
    QCOMPARE(setting_at(caps, quint16(end + 1)).kind, SettingAtKind::End);
    QCOMPARE(setting_at(caps, 1023).kind, SettingAtKind::End);
}

void TestSettingsImage::parameter_applicable_rules_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("applicable");
    QTest::newRow("device type") << 36 << 1 << false;
    // A known parameter may still be inapplicable; these rows are refused whatever the device can
    // do, not for lack of a capability.
    QTest::newRow("proto_ver") << 36 << 12 << false;
    QTest::newRow("serial") << 36 << 6 << false;
    QTest::newRow("buff_size") << 36 << 7 << false;
    QTest::newRow("total_inview") << 36 << 111 << false;
    QTest::newRow("firmware version") << 40 << 2 << true;
    QTest::newRow("ignition") << 40 << 1241 << true;
    QTest::newRow("geozone 50") << 36 << 166 << true;
    // The last digit of the id is the input number, checked against the type's input count: type
    // 36 has two, type 41 has four.
    QTest::newRow("digital input 2 of 2") << 36 << 1042 << true;
    QTest::newRow("digital input 3 of 2") << 36 << 1043 << false;
    QTest::newRow("digital input 4 of 4") << 41 << 1044 << true;
    QTest::newRow("tamper without tamper") << 36 << 1201 << false;
    QTest::newRow("tamper 2") << 39 << 1202 << true;
    QTest::newRow("battery voltage") << 36 << 1253 << true;
    QTest::newRow("battery voltage absent") << 40 << 1253 << false;
    // No known type sets has_battery_charge, so this stays false even where the battery voltage
    // applies.
    QTest::newRow("battery charge") << 36 << 1255 << false;
    QTest::newRow("key sensor") << 36 << 1257 << true;
    QTest::newRow("key sensor absent") << 45 << 1257 << false;
    QTest::newRow("green driving") << 36 << 1246 << false;
    QTest::newRow("ext analog 15") << 36 << 1275 << true;
    QTest::newRow("ext analog without board") << 40 << 1261 << false;
    QTest::newRow("CAN value") << 36 << 2134 << true;
    QTest::newRow("CAN value without CAN") << 37 << 2101 << false;
    QTest::newRow("CAN special") << 45 << 2294 << true;
    QTest::newRow("SIM balance") << 36 << 2006 << false;
    QTest::newRow("traffic") << 40 << 2008 << true;
    // This applies on type 40 although the type has no radio tag reader and find_setting refuses
    // its 5035 records. The two answers must not be derived from each other.
    QTest::newRow("radio tags") << 40 << 1657 << true;
    QTest::newRow("scales") << 40 << 1672 << true;
    QTest::newRow("bootloader") << 36 << 2998 << false;
    QTest::newRow("update percent") << 36 << 2999 << false;
}

void TestSettingsImage::parameter_applicable_rules()
{
    QFETCH(int, type);
    QFETCH(int, id);
    TDeviceCaps caps;
    apply_device_type(caps, type);
    QTEST(parameter_applicable(caps, quint16(id)), "applicable");
}

void TestSettingsImage::blob_per_device_type_data()
{
    // Counts worked out by hand from the capability table.
    QTest::addColumn<int>("type");
    // Records ahead of the first 3002, which opens the part whose length depends on the
    // capabilities.
    QTest::addColumn<int>("fixed");
    QTest::addColumn<int>("transmissions");
    QTest::addColumn<int>("total");
    // 73 fixed, 2 for the SIM and its balance code, 346 transmissions and 214 in the remaining
    // groups make 635.
    QTest::newRow("36") << 36 << 73 << 346 << 635;
    // Three fixed records fewer than type 36: the CAN records 3370, 3202 and 3362.
    QTest::newRow("37") << 37 << 70 << 217 << 503;
    QTest::newRow("38") << 38 << 71 << 331 << 596;
    // One fixed record more than type 36, because 3357 is sent here.
    QTest::newRow("39") << 39 << 74 << 347 << 639;
    QTest::newRow("40") << 40 << 64 << 124 << 284;
    QTest::newRow("41") << 41 << 73 << 352 << 651;
    QTest::newRow("42") << 42 << 70 << 218 << 506;
    QTest::newRow("45") << 45 << 68 << 328 << 483;
}

void TestSettingsImage::blob_per_device_type()
{
    QFETCH(int, type);
    DeviceData data;
    data.apply_device_type(type);
    const TDeviceCaps caps = data.caps();
    const QByteArray blob = data.build_settings_blob();
    QCOMPARE(blob.mid(8, 16), QByteArray("SETTINGS\0\0\0\0\0\0\0\0", 16));
    // The signature fills the first 8 bytes and covers everything behind them, the SETTINGS header
    // included, so it has to be computed last.
    QCOMPARE(blob.left(8), settings_signature(blob.mid(8)));
    // Starts as true so that the check below passes only if the walker really clears it.
    bool truncated = true;
    const QVector<Rec> recs = records_of(blob, &truncated);
    QVERIFY(!truncated);
    QTEST(int(recs.size()), "total");
    QTEST(count_id(recs, 3004), "transmissions");

    int fixed = 0;
    // The first SIM record ends the fixed part; this relies on each type in the table having at
    // least one SIM.
    while (fixed < recs.size() && recs[fixed].id != 3002)
        ++fixed;
    QTEST(fixed, "fixed");
    QCOMPARE(count_id(recs, 3357), caps.fixed_ignition_input ? 0 : 1);
    QCOMPARE(count_id(recs, 3370) + count_id(recs, 3202) + count_id(recs, 3362), caps.has_can ? 3 : 0);
    QCOMPARE(count_id(recs, 3002), int(caps.sim_count));
    QCOMPARE(count_id(recs, 5035), int(caps.radio_tag_count));

    // Groups in their order, sub-ids ascending, each record its catalogue size.
    const quint16 group_order[] = {3002, 3003, 3004, 3367, 3351, 3352, 3353, 3354,
                                   3356, 3301, 3253, 3254, 4001, 3371, 5035};
    int g = 0;
    int last_sub = -1;
    for (int i = fixed; i < recs.size(); ++i) {
        // The group index only moves forward. Groups the device lacks are stepped over, while a
        // record out of order runs the index to 15 and fails the check before the array is read
        // past its end.
        while (recs[i].id != group_order[g]) {
            ++g;
            last_sub = -1;
            QVERIFY(g < 15);
        }
        // Other groups must count 0, 1, 2 without gaps, starting from the reset to -1.
        // Transmissions are exempt because their sub-ids are parameter ids, which jump.
        if (recs[i].id != 3004)
            QCOMPARE(int(recs[i].sub), last_sub + 1);
        last_sub = recs[i].sub;
        QCOMPARE(recs[i].data.size(), int(find_setting(caps, recs[i].id, recs[i].sub).size));
    }
}

void TestSettingsImage::blob_without_anything()
{
    // Every count zero, every flag clear: the always-sent fixed records and the
    // always-accepted transmissions.
    DeviceData data;
    // No device type is applied, so the blob is built from the zero capabilities of a new object.
    const QVector<Rec> recs = records_of(data.build_settings_blob());
    // The terms add up to 58 transmissions that need no capability.
    QCOMPARE(count_id(recs, 3004), 16 + 10 + 5 + 1 + 1 + 1 + 5 + 8 + 8 + 3);
    // Together 122 records. 3357 is among them because a clear fixed_ignition_input flag means
    // that the record is sent; there is no SIM record.
    QCOMPARE(int(recs.size()), 29 + 30 + 4 + count_id(recs, 3004) + 1 /*3357*/);
}

void TestSettingsImage::signature_vectors_data()
{
    // Worked out with an independent implementation.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("tag");
    // Empty input is valid and gives eight zero bytes; signature_vectors checks the same for the
    // default key.
    QTest::newRow("empty") << QByteArray() << QByteArray("0000000000000000");
    QTest::newRow("one byte") << QByteArray("A") << QByteArray("10a6aa4989c7056d");
    QTest::newRow("one block") << QByteArray("SETTINGS") << QByteArray("58637884a3f2f5fe");
    QTest::newRow("header") << QByteArray("SETTINGS\0\0\0\0\0\0\0\0", 16) << QByteArray("c798028c03c31925");
    // Two full 8-byte blocks and one byte over, so the tail has to be taken in without reading
    // past the input. The explicit length is needed because the data begins with a zero byte.
    QTest::newRow("17 bytes: partial last block")
        << QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 17)
        << QByteArray("779014167f287f74");
    QTest::newRow("text") << QByteArray("The quick brown fox jumps over the lazy dog")
                          << QByteArray("939d7ec994d65dbe");
}

void TestSettingsImage::signature_vectors()
{
    QFETCH(QByteArray, input);
    // Compared as lower-case hex, which is also how a mismatch will be printed.
    QTEST(settings_signature(input, kTestKey).toHex(), "tag");
    if (input.isEmpty())
        QCOMPARE(settings_signature(input), QByteArray(8, '\0'));
}

void TestSettingsImage::signature_covers_long_input()
{
    // A CAN co-processor image can exceed 64 KiB: every byte counts.
    QByteArray big(70000, '\0');
    // The pattern runs 3, 10, 17 and so on modulo 256, so it can be rebuilt exactly when the
    // expected tag is recomputed.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 7 + 3) & 0xFF);
    QCOMPARE(settings_signature(big, kTestKey).toHex(), QByteArray("3621fbaf40dd5f91"));
    QByteArray changed = big;
    // Flipping one bit of the very last byte must change the tag, which shows that the end of the
    // input is covered.
    changed[69999] = char(changed[69999] ^ 1);
    QVERIFY(settings_signature(changed) != settings_signature(big));
}

void TestSettingsImage::apply_records_with_misfits()
{
    DeviceData data;
    data.apply_device_type(36);
    const QByteArray server = QByteArray("pexo.example:5000").leftJustified(32, '\0') + QByteArray("\x3C\x00\x03", 3);
    // Two good records with three misfits between them: the good one at the end proves that a
    // rejected record does not stop the walk.
    QByteArray records = record(3001, 1, server);
    records += record(4002, 0, QByteArray(2, 'x'));          // not in the catalogue
    records += record(3101, 0, QByteArray(4, 'y'));          // wrong size
    records += record(3002, 1, QByteArray(62, 'z'));         // second SIM on a one-SIM type
    records += record(3104, 0, QByteArray(1, '\x05'));
    const TApplyReport r = data.apply_setting_records(records);
    // A record counts either as applied or as rejected, and a rejection alone does not set the
    // truncated flag.
    QCOMPARE(r.applied, 2);
    QCOMPARE(r.rejected, 3);
    QVERIFY(!r.truncated);
    // The log keeps the order of the input and has a line for each rejected record only. An absent
    // sub-id reads as not found, just like an unknown id; only a wrong size gets the other
    // message.
    QCOMPARE(r.log, QStringList({QStringLiteral("Setting id=4002, subid=0 not found\n"),
                                 QStringLiteral("Error setting 3101 recv size: 4, while real_size is: 5\n"),
                                 QStringLiteral("Setting id=3002, subid=1 not found\n")}));
    QCOMPARE(data.setting(3001, 1), server);
    // The wrong-size record left nothing behind, not even the 4 bytes it had; the setting still
    // holds its initial zeros.
    QCOMPARE(data.setting(3101, 0), QByteArray(5, '\0'));
    QCOMPARE(data.setting(3104, 0), QByteArray(1, '\x05'));
}

void TestSettingsImage::apply_records_truncated()
{
    DeviceData data;
    data.apply_device_type(36);
    QByteArray records = record(3104, 0, QByteArray(1, '\x07'));
    records += record(3101, 0, QByteArray("\x01\x02\x03\x04\x05", 5)).left(8);  // runs past the end
    TApplyReport r = data.apply_setting_records(records);
    // Applying is not all or nothing: the whole record before the cut stays applied, while the cut
    // one is reported only through the flag and writes nothing.
    QCOMPARE(r.applied, 1);
    QVERIFY(r.truncated);
    QCOMPARE(data.setting(3101, 0), QByteArray(5, '\0'));
    // Too short even to tell an id, sub-id and size, so there is nothing to apply.
    r = data.apply_setting_records(QByteArray("\x01\x02\x03", 3));  // less than a header
    QCOMPARE(r.applied, 0);
}

void TestSettingsImage::layouts_match_catalogue()
{
    // The field table and the catalogue are two descriptions of one format.
    TDeviceCaps all;
    apply_device_type(all, 41);
    // Switches on the camera as well, so that the walk also reaches records that depend on it.
    all.has_camera = all.has_can = 1;
    QSet<int> ids;
    for (int index = 0;; ++index) {
        // Skip positions are checked too, so a record that is never sent still needs a layout of
        // the right size.
        const TSettingAt at = setting_at(all, quint16(index));
        if (at.kind == SettingAtKind::End)
            break;
        ids.insert(at.id);
        const TRecordLayout *layout = record_layout(at.id);
        QVERIFY2(layout, qPrintable(QString::number(at.id)));
        QCOMPARE(int(layout->size), int(find_setting(all, at.id, at.sub).size));
    }
    int count = 0;
    const TRecordLayout *layouts = record_layouts(&count);
    for (int i = 0; i < count; ++i) {
        const TRecordLayout &l = layouts[i];
        // One flag for each byte of the record, to find both overlaps and gaps.
        QVector<bool> used(l.size, false);
        for (int f = 0; f < l.field_count; ++f) {
            const TRecordField &field = l.fields[f];
            // Has to come before the marking loop, which would otherwise index past the end of the
            // flags.
            QVERIFY(field.offset + field.width <= l.size);
            for (int b = field.offset; b < field.offset + field.width; ++b) {
                // A field at offset 2 with width 2 marks bytes 2 and 3; another field starting at
                // 3 would fail here.
                QVERIFY2(!used[b], l.title);
                used[b] = true;
            }
        }
        QVERIFY2(!used.contains(false), l.title);  // every byte belongs to a field
    }
}

void TestSettingsImage::concurrent_copies_are_whole()
{
    // The engine writes while the interface reads: a copy is never half old, half new.
    DeviceData data;
    data.apply_device_type(36);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            // Each write repeats a single byte value, so a copy that mixes two writes shows up as
            // unequal bytes. The zeros before the first write are uniform as well and do not count
            // as torn.
            data.set_setting(3001, 0, QByteArray(35, char(i & 1 ? 0x55 : 0xAA)));
            data.store_param_value(101, QByteArray(4, char(i & 1 ? 0x11 : 0x22)));
        }
        // Set after the last write, so the reader keeps copying for as long as the writer runs.
        stop = true;
    });
    // Touched by this thread alone, so it needs no atomic. Torn copies are counted, not asserted,
    // inside the loop, because a failing check would return while the writer is still running.
    int torn = 0;
    while (!stop) {
        const QByteArray s = data.setting(3001, 0);
        if (s.count(s.at(0)) != s.size())
            ++torn;
        const QByteArray v = data.param_value(101);
        if (v.count(v.at(0)) != v.size())
            ++torn;
    }
    // Must come before the check: a failed QCOMPARE returns from the function, and destroying a
    // std::thread that is still joinable ends the program.
    writer.join();
    QCOMPARE(torn, 0);
}

QTEST_GUILESS_MAIN(TestSettingsImage)
#include "tst_settings_image.moc"
