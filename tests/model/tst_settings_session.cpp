// The settings worked on, without a window: what arrives is brought into the
// pages' ranges with the changes kept apart, changes count from the arrival,
// and unsaved work is the user's edits alone.
#include "device_data.h"
#include "settings_session.h"

#include <QtTest>

namespace {

constexpr quint16 kGpsStop = 3360;   // a number of at least 10
constexpr quint16 kFilter = 3102;    // a 0/1 flag
constexpr quint16 kAlarm = 3361;     // an input number up to the type's inputs

QByteArray u16(int v)
{
    return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8));
}

} // namespace

class TestSettingsSession : public QObject
{
    Q_OBJECT

private slots:
    void arrival_adjusts_and_counts_from_what_arrived();
    void unsaved_work_is_the_users_edits();
    void a_baseline_of_what_was_sent();
    void another_device_type();
    void settings_from_nothing();
    void settings_go_to_their_tracker_data();
    void settings_go_to_their_tracker();
};

void TestSettingsSession::arrival_adjusts_and_counts_from_what_arrived()
{
    DeviceData data;
    data.apply_device_type(36);
    SettingsSession session(data);
    QVERIFY(!session.document().has_baseline());
    QVERIFY(data.set_setting(kGpsStop, 0, u16(0)));
    QVERIFY(data.set_setting(kFilter, 0, QByteArray(1, '\x05')));
    const SettingRecords arrived = image_records(data);

    const TNormalised n = session.arrive();
    // The image as the pages show it; the baseline as it arrived.
    QCOMPARE(data.setting(kGpsStop, 0), u16(10));
    QCOMPARE(data.setting(kFilter, 0), QByteArray(1, '\x01'));
    QVERIFY(session.document().baseline() == arrived);
    QVERIFY(n.records == image_records(data));
    bool gps = false, filter = false;
    for (const TSettingAdjustment &a : session.document().adjustments()) {
        gps = gps || (a.id == kGpsStop && a.before == u16(0) && a.after == u16(10));
        filter = filter || (a.id == kFilter && a.before == QByteArray(1, '\x05') && a.after == QByteArray(1, '\x01'));
    }
    QVERIFY(gps && filter);
    const int held = session.held_adjustments();
    QCOMPARE(held, session.document().adjustments().size());
    // An adjusted value changed again is the user's, no longer an adjustment.
    QVERIFY(data.set_setting(kGpsStop, 0, u16(60)));
    QCOMPARE(session.held_adjustments(), held - 1);

    // Taken as they stand (an upload's end): nothing adjusted, nothing changed.
    session.take_as_is();
    QVERIFY(session.document().adjustments().isEmpty());
    QVERIFY(session.document().baseline() == image_records(data));
    QVERIFY(!session.has_unsaved_changes());
}

void TestSettingsSession::unsaved_work_is_the_users_edits()
{
    DeviceData data;
    data.apply_device_type(36);
    SettingsSession session(data);
    QVERIFY(!session.has_kept());
    QVERIFY(!session.has_unsaved_changes());  // nothing kept yet: nothing to lose
    QVERIFY(data.set_setting(kGpsStop, 0, u16(3)));
    session.arrive();
    // What arrival adjusted is not unsaved work.
    QVERIFY(session.has_kept());
    QVERIFY(!session.has_unsaved_changes());
    QVERIFY(data.set_setting(kFilter, 0, QByteArray(1, '\x01')));
    QVERIFY(session.has_unsaved_changes());
    // Saved or sent: kept.
    session.keep_image();
    QVERIFY(!session.has_unsaved_changes());
    QVERIFY(data.set_setting(kFilter, 0, QByteArray(1, '\x00')));
    QVERIFY(session.has_unsaved_changes());
    session.forget();
    QVERIFY(!session.document().has_baseline());
    QVERIFY(session.has_unsaved_changes());  // forgetting the baseline is no save
}

void TestSettingsSession::a_baseline_of_what_was_sent()
{
    // After an upload the device holds one value otherwise than sent: the
    // differences name it, the image takes what the device holds, and the
    // changes count from what was sent, so that field is the one marked.
    DeviceData data;
    data.apply_device_type(36);
    SettingsSession session(data);
    session.arrive();
    session.begin_upload();
    QVERIFY(session.backup().isEmpty() && session.device_copy().isEmpty());
    session.send_image();
    const SettingRecords sent = image_records(data);
    QVERIFY(setting_records(session.sent()) == sent);

    DeviceData device;
    device.apply_device_type(36);
    device.apply_setting_records(session.sent());
    QVERIFY(device.set_setting(kGpsStop, 0, u16(77)));
    session.set_device_copy(device.build_settings_blob().mid(24));
    const QList<TSettingDifference> diffs = session.upload_differences(true);
    QCOMPARE(diffs.size(), 1);
    QCOMPARE(format_setting_difference(diffs.first()), QStringLiteral("3360 0 gps.gps_stop_time_s: sent 10, read 77"));

    session.take_device_copy();
    QCOMPARE(data.setting(kGpsStop, 0), u16(77));
    QVERIFY(session.document().baseline() == sent);
    const SettingRecords now = image_records(data);
    int differing = 0;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        differing += sent.value(it.key()) != *it ? 1 : 0;
    QCOMPARE(differing, 1);
    QVERIFY(!session.has_unsaved_changes());  // what the device holds is no unsaved work

    // To send it again: the settings sent, in the image once more.
    session.restore_sent();
    QVERIFY(image_records(data) == sent);
}

void TestSettingsSession::another_device_type()
{
    // Kept edits shown on the pages of a type with fewer inputs: brought into
    // its range, the image writing only what changes.
    DeviceData data;
    data.apply_device_type(41);
    SettingsSession session(data);
    QVERIFY(data.caps().has_alarm_button && data.caps().digital_input_count == 4);
    QVERIFY(data.set_setting(kAlarm, 0, QByteArray(1, '\x04')));
    session.arrive();
    QCOMPARE(data.setting(kAlarm, 0), QByteArray(1, '\x04'));
    QVERIFY(data.apply_device_type(36));
    QCOMPARE(int(data.caps().digital_input_count), 2);
    const TNormalised n = session.normalise();
    QCOMPARE(data.setting(kAlarm, 0), QByteArray(1, '\x02'));
    bool alarm = false;
    for (const TSettingAdjustment &a : n.adjustments)
        alarm = alarm || (a.id == kAlarm && a.before == QByteArray(1, '\x04') && a.after == QByteArray(1, '\x02'));
    QVERIFY(alarm);
    QVERIFY(session.normalise().adjustments.isEmpty());
}

void TestSettingsSession::settings_from_nothing()
{
    // Whatever a device left in the image goes; what remains is zero but where
    // a range starts above it.
    DeviceData data;
    data.apply_device_type(36);
    SettingsSession session(data);
    QVERIFY(data.set_setting(kFilter, 0, QByteArray(1, '\x01')));
    QVERIFY(data.set_setting(kGpsStop, 0, u16(600)));
    session.arrive();
    session.start_empty(45);
    QCOMPARE(int(data.caps().server_count), 4);
    QVERIFY(!session.document().has_baseline());
    QCOMPARE(data.setting(kFilter, 0), QByteArray(1, '\0'));
    QCOMPARE(data.setting(kGpsStop, 0), u16(10));
    QVERIFY(session.normalise().adjustments.isEmpty());
    session.take_as_is();
    QVERIFY(session.document().adjustments().isEmpty());
}

// Which tracker settings may go to as they are, by where they came from.
void TestSettingsSession::settings_go_to_their_tracker_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("source_imei");
    QTest::addColumn<int>("source_type");
    QTest::addColumn<QString>("target_imei");
    QTest::addColumn<int>("target_type");
    QTest::addColumn<int>("fit");
    const QString a = QStringLiteral("356938035643801");
    const QString b = QStringLiteral("869311000001036");
    using S = TSettingsSource;
    using F = UploadFit;
    QTest::newRow("its own tracker") << int(S::Tracker) << a << 36 << a << 36 << int(F::Fits);
    QTest::newRow("another tracker of its type") << int(S::Tracker) << a << 36 << b << 36 << int(F::Ask);
    QTest::newRow("a tracker's, the target not read yet") << int(S::Tracker) << a << 36 << QString() << 36
                                                          << int(F::AskLater);
    QTest::newRow("read before its IMEI, its type") << int(S::Tracker) << QString() << 36 << b << 36 << int(F::Fits);
    QTest::newRow("a richer type's over a poorer one") << int(S::Tracker) << a << 36 << b << 40 << int(F::Ask);
    QTest::newRow("a poorer type's over a richer one") << int(S::Tracker) << b << 40 << a << 36 << int(F::Refused);
    QTest::newRow("its own backup") << int(S::Backup) << a << 36 << a << 36 << int(F::Fits);
    QTest::newRow("another tracker's backup") << int(S::Backup) << a << 36 << b << 36 << int(F::Ask);
    QTest::newRow("a file of its type") << int(S::File) << QString() << 36 << b << 36 << int(F::Fits);
    QTest::newRow("a file of a richer type") << int(S::File) << QString() << 36 << b << 40 << int(F::Ask);
    QTest::newRow("a file of a poorer type") << int(S::File) << QString() << 40 << a << 36 << int(F::Refused);
    QTest::newRow("new settings of its type") << int(S::Fresh) << QString() << 40 << b << 40 << int(F::Fits);
    QTest::newRow("nothing read yet") << int(S::None) << QString() << 0 << a << 36 << int(F::Fits);
}

void TestSettingsSession::settings_go_to_their_tracker()
{
    QFETCH(int, kind);
    QFETCH(QString, source_imei);
    QFETCH(int, source_type);
    QFETCH(QString, target_imei);
    QFETCH(int, target_type);
    QFETCH(int, fit);
    TSettingsSource source;
    source.kind = TSettingsSource::Kind(kind);
    source.imei = source_imei;
    source.device_type = quint8(source_type);
    QCOMPARE(int(upload_fit(source, target_imei, quint8(target_type))), fit);
}

QTEST_MAIN(TestSettingsSession)
#include "tst_settings_session.moc"
