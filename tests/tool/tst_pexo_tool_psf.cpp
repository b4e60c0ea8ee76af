// pexo-tool psf, run as the service engineer runs it.
#include "device_caps.h"
#include "settings_blob.h"

#include "run_tool.h"

#include <QtTest>

namespace {


void write_raw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Offset in the file of the data of record (id, sub).
int record_offset(const QByteArray &blob, quint16 id, quint16 sub)
{
    int at = kSettingsHeaderSize, found = -1;
    for_each_setting_record(blob.mid(kSettingsHeaderSize), nullptr,
                            [&](quint16 i, quint16 s, const QByteArray &d) {
        if (found < 0 && i == id && s == sub)
            found = at + kSettingRecordHeaderSize;
        at += kSettingRecordHeaderSize + d.size();
    });
    return found;
}

} // namespace

class TestPexoToolPsf : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void version();
    void new_verify_dump_data();
    void new_verify_dump();
    void one_byte_changed_data();
    void one_byte_changed();
    void misfits_are_flagged();
    void bad_input_data();
    void bad_input();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString &name) const { return dir_->filePath(name); }
};

void TestPexoToolPsf::init()
{
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
}

void TestPexoToolPsf::new_verify_dump_data()
{
    QTest::addColumn<int>("type");
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

void TestPexoToolPsf::new_verify_dump()
{
    QFETCH(int, type);
    const QString file = path(QStringLiteral("t.psf"));
    const QString code = QString::number(type);
    QCOMPARE(tool({"psf", "new", "--type", code, file}).status, 0);
    const Run verify = tool({"psf", "verify", file});
    QCOMPARE(verify.status, 0);
    const Run dump = tool({"psf", "dump", "--type", code, file});
    QCOMPARE(dump.status, 0);
    QVERIFY(dump.out.contains(QStringLiteral("3001/3 server[3].protocol = 0 (off)\n")));
    QVERIFY(dump.out.contains(QStringLiteral("3004/101 (Latitude) transmit[101].every_s = 0\n")));
    QVERIFY(dump.out.contains(QStringLiteral("4001/24 scenario[24].sms_text = \"\"\n")));
    QVERIFY2(!dump.out.contains(QStringLiteral("!!")), qPrintable(dump.out.left(400)));
    // Without --type, the type comes from the file's records, as the window takes it.
    const Run recognised = tool({"psf", "dump", file});
    QCOMPARE(recognised.status, 0);
    QCOMPARE(recognised.out, dump.out);
    QVERIFY2(recognised.err.contains(QStringLiteral("(from the file's records)")), qPrintable(recognised.err));
    QCOMPARE(tool({"psf", "diff", "--type", code, file, file}).status, 0);
}

void TestPexoToolPsf::one_byte_changed_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("line");
    QTest::newRow("server port period") << 3001 << 2 << 33 << "3001/2 server[2].period_s: 0 | 256\n";
    QTest::newRow("geozone radius") << 3301 << 7 << 8 << "3301/7 geozone[7].radius_m: 0 | 1\n";
    QTest::newRow("scenario text") << 4001 << 0 << 21 << "4001/0 scenario[0].sms_text: \"\" | \"\x01\"\n";
    QTest::newRow("key code") << 3254 << 3 << 0 << "3254/3 key[3].key_code: 0000000000000000 | 0000000000000001\n";
    QTest::newRow("reserved fuel byte") << 3354 << 1 << 2 << "3354/1 fuel_sensor[1].reserved: 00 | 01\n";
}

void TestPexoToolPsf::one_byte_changed()
{
    QFETCH(int, id);
    QFETCH(int, sub);
    QFETCH(int, byte);
    QFETCH(QString, line);
    const QString a = path(QStringLiteral("a.psf")), b = path(QStringLiteral("b.psf"));
    QCOMPARE(tool({"psf", "new", a}).status, 0);
    QByteArray blob = read_all(a);
    const int at = record_offset(blob, quint16(id), quint16(sub));
    QVERIFY(at > 0);
    blob[at + byte] = char(blob[at + byte] ^ 1);
    write_raw(b, blob);

    const Run verify = tool({"psf", "verify", b});
    QCOMPARE(verify.status, 1);
    QCOMPARE(verify.err.count(QLatin1Char('\n')), 1);
    QVERIFY(verify.err.contains(QStringLiteral("signature")));

    const Run diff = tool({"psf", "diff", a, b});
    QCOMPARE(diff.status, 1);
    QCOMPARE(diff.out, line);
}

void TestPexoToolPsf::misfits_are_flagged()
{
    // A two-SIM file dumped as a one-SIM type keeps the second card, flagged.
    const QString file = path(QStringLiteral("38.psf"));
    QCOMPARE(tool({"psf", "new", "--type", "38", file}).status, 0);
    QByteArray blob = read_all(file);
    QByteArray unknown;
    append_setting_record(unknown, 4999, 0, "\x01\x02", 2);
    write_raw(file, blob + unknown);
    const Run dump = tool({"psf", "dump", "--type", "36", file});
    QCOMPARE(dump.status, 0);
    QVERIFY(dump.out.contains(QStringLiteral("3002/1 !! not used by device type 36\n")));
    QVERIFY(dump.out.contains(QStringLiteral("3002/1 sim[1].apn = \"\"\n")));
    QVERIFY(dump.out.contains(QStringLiteral("4999/0 !! unknown record\n4999/0 bytes = 01 02\n")));
    QVERIFY(dump.out.startsWith(QStringLiteral("!! signature does not match the content\n")));
}

void TestPexoToolPsf::bad_input_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("content");  // written to in.psf first when not empty
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QStringList{"psf", "verify", "@/nope.psf"} << QByteArray() << "cannot open";
    QTest::newRow("dump missing file") << QStringList{"psf", "dump", "@/nope.psf"} << QByteArray() << "cannot open";
    QTest::newRow("wrong header") << QStringList{"psf", "verify", "@/in.psf"}
                                  << QByteArray(40, 'x') << "no \"SETTINGS\" header";
    QTest::newRow("dump wrong header") << QStringList{"psf", "dump", "@/in.psf"}
                                       << QByteArray(40, 'x') << "not a settings file";
    QTest::newRow("too short") << QStringList{"psf", "verify", "@/in.psf"} << QByteArray("abc") << "too short";
    QTest::newRow("unknown type") << QStringList{"psf", "new", "--type", "43", "@/x.psf"} << QByteArray()
                                  << "unknown device type '43'";
    QTest::newRow("type not a number") << QStringList{"psf", "dump", "--type", "abc", "@/x.psf"} << QByteArray()
                                       << "unknown device type 'abc'";
    QTest::newRow("type without code") << QStringList{"psf", "new", "--type"} << QByteArray() << "--type needs";
    QTest::newRow("unknown subcommand") << QStringList{"psf", "frobnicate"} << QByteArray() << "unknown psf command";
    QTest::newRow("diff one file") << QStringList{"psf", "diff", "@/in.psf"} << QByteArray() << "two files";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << "unknown command";
}

void TestPexoToolPsf::bad_input()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    if (!content.isEmpty())
        write_raw(path(QStringLiteral("in.psf")), content);
    for (QString &a : args)
        a.replace(QStringLiteral("@"), dir_->path());
    const Run r = tool(args);
    QVERIFY(r.status > 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.split(QLatin1Char('\n')).first().contains(message), qPrintable(r.err));
}

// Scripts on a production line record which tool did the work.
void TestPexoToolPsf::version()
{
    const Run r = tool({"--version"});
    QCOMPARE(r.status, 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^pexo-tool \\d+\\.\\d+\n$")).match(r.out).hasMatch(), qPrintable(r.out));
}

QTEST_GUILESS_MAIN(TestPexoToolPsf)
#include "tst_pexo_tool_psf.moc"
