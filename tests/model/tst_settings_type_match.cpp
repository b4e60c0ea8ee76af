// Telling a settings file's device type from its records alone.
#include "device_data.h"
#include "settings_blob.h"
#include "settings_type_match.h"

#include <QtTest>

#include <algorithm>

namespace {

// The records a file of this type holds (no tag, no header), with a few
// values set so that the records are not all zero.
QByteArray type_records(int code)
{
    DeviceData data;
    data.apply_device_type(code);
    data.set_setting(3251, 0, QByteArray("4321", 5));
    data.set_setting(3104, 0, QByteArray(1, '\5'));
    return data.build_settings_blob().mid(kSettingsHeaderSize);
}

struct Record {
    quint16 id, sub;
    QByteArray data;
};

QVector<Record> split(const QByteArray &records)
{
    QVector<Record> out;
    for_each_setting_record(records, nullptr,
                            [&](quint16 id, quint16 sub, const QByteArray &d) { out.append({id, sub, d}); });
    return out;
}

QByteArray join(const QVector<Record> &records)
{
    QByteArray out;
    for (const Record &r : records)
        append_setting_record(out, r.id, r.sub, r.data.constData(), r.data.size());
    return out;
}

QVector<quint8> exact(const QVector<TTypeFit> &fits)
{
    QVector<quint8> codes;
    for (const TTypeFit &f : fits)
        if (f.missing == 0)
            codes << f.code;
    return codes;
}

QVector<quint8> codes(const QVector<TTypeFit> &fits)
{
    QVector<quint8> out;
    for (const TTypeFit &f : fits)
        out << f.code;
    return out;
}

QString text(const QVector<quint8> &codes)
{
    QStringList t;
    for (quint8 c : codes)
        t << QString::number(c);
    return t.join(QLatin1Char(' '));
}

bool best_first(const QVector<TTypeFit> &fits)
{
    return std::is_sorted(fits.cbegin(), fits.cend(),
                          [](const TTypeFit &a, const TTypeFit &b) { return a.missing < b.missing; });
}

} // namespace

Q_DECLARE_METATYPE(QVector<quint8>)

class TestSettingsTypeMatch : public QObject
{
    Q_OBJECT

private slots:
    void file_of_each_type_data();
    void file_of_each_type();
    void files_of_no_type_data();
    void files_of_no_type();
    void incomplete_file_fits_several();
    void every_cut_of_a_file_is_safe();
};

void TestSettingsTypeMatch::file_of_each_type_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QVector<quint8>>("exactly");  // every type a file of this type fits exactly
    QTest::addColumn<QVector<quint8>>("also");     // types it fits with records to spare, best first

    // No two of the eight types use the same records: each file fits one type
    // exactly. Most types use a part of the records of a larger type, so their
    // files fit that type too, behind the exact fit.
    QTest::newRow("36") << 36 << QVector<quint8>{36} << QVector<quint8>{41};
    QTest::newRow("37") << 37 << QVector<quint8>{37} << QVector<quint8>{36, 41};
    QTest::newRow("38") << 38 << QVector<quint8>{38} << QVector<quint8>{39, 41};
    QTest::newRow("39") << 39 << QVector<quint8>{39} << QVector<quint8>{};
    QTest::newRow("40") << 40 << QVector<quint8>{40} << QVector<quint8>{37, 36, 41};
    QTest::newRow("41") << 41 << QVector<quint8>{41} << QVector<quint8>{};
    QTest::newRow("42") << 42 << QVector<quint8>{42} << QVector<quint8>{39, 41};
    QTest::newRow("45") << 45 << QVector<quint8>{45} << QVector<quint8>{41};
}

void TestSettingsTypeMatch::file_of_each_type()
{
    QFETCH(int, code);
    QFETCH(QVector<quint8>, exactly);
    QFETCH(QVector<quint8>, also);

    const QByteArray records = type_records(code);
    const QVector<TTypeFit> fits = matching_device_types(records);
    QCOMPARE(text(exact(fits)), text(exactly));
    QCOMPARE(text(codes(fits).mid(exactly.size())), text(also));
    QVERIFY(best_first(fits));

    // The order of the records does not matter.
    QVector<Record> reversed = split(records);
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(codes(matching_device_types(join(reversed))), codes(fits));
}

void TestSettingsTypeMatch::files_of_no_type_data()
{
    QTest::addColumn<QByteArray>("records");

    const QByteArray good = type_records(36);
    QVector<Record> r = split(good);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a record no type has") << good + join({{9999, 0, QByteArray(4, '\1')}});
    QVector<Record> wrong_size = r;
    for (Record &x : wrong_size)
        if (x.id == 3251)
            x.data.chop(1);
    QTest::newRow("a record of the wrong size") << join(wrong_size);
    QVector<Record> sub_out_of_range = r;
    sub_out_of_range.append({3002, 7, r.at(0).data});  // a SIM card no type has
    QTest::newRow("a sub-id out of range") << join(sub_out_of_range);
    QVector<Record> twice = r;
    twice.append(r.at(5));
    QTest::newRow("a record twice") << join(twice);
    QTest::newRow("cut inside the last record") << good.left(good.size() - 1);
    QTest::newRow("cut inside a record header") << good + QByteArray(3, '\0');
    QTest::newRow("a length past the end") << QByteArray::fromHex("b30c0000ffff0102");
}

void TestSettingsTypeMatch::files_of_no_type()
{
    QFETCH(QByteArray, records);
    QVERIFY(matching_device_types(records).isEmpty());
}

void TestSettingsTypeMatch::incomplete_file_fits_several()
{
    // A file that lacks a record fits no type exactly, but every type that has
    // all of its records, best first, so that the user can be asked.
    QVector<Record> r = split(type_records(37));
    r.removeAt(10);
    const QVector<TTypeFit> fits = matching_device_types(join(r));
    QVERIFY(exact(fits).isEmpty());
    QVERIFY(fits.size() >= 2);
    QCOMPARE(fits.at(0).code, quint8(37));
    QCOMPARE(fits.at(0).missing, 1);
    QVERIFY(codes(fits).contains(36));
    QVERIFY(best_first(fits));
}

void TestSettingsTypeMatch::every_cut_of_a_file_is_safe()
{
    // Whatever length a file was cut to, the answer is found and sound: only a
    // cut between records leaves the records of a type.
    const QByteArray records = type_records(41);
    QSet<int> boundaries;
    int at = 0;
    for (const Record &r : split(records)) {
        boundaries.insert(at);
        at += kSettingRecordHeaderSize + r.data.size();
    }
    for (int n = 0; n < records.size(); ++n) {
        const QVector<TTypeFit> fits = matching_device_types(records.left(n));
        QVERIFY2(best_first(fits), qPrintable(QString::number(n)));
        QVERIFY2(exact(fits).isEmpty(), qPrintable(QString::number(n)));
        if (!boundaries.contains(n) || n == 0)
            QVERIFY2(fits.isEmpty(), qPrintable(QString::number(n)));
        else
            QVERIFY2(codes(fits).contains(41), qPrintable(QString::number(n)));
    }
}

QTEST_APPLESS_MAIN(TestSettingsTypeMatch)
#include "tst_settings_type_match.moc"
