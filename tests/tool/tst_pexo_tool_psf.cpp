// pexo-tool psf, run as the service engineer runs it.
#include "device_caps.h"
#include "settings_blob.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "run_tool.h"

#include <QtTest>

namespace {


// Replaces whatever the file held, since WriteOnly truncates, and closes it when f goes out of
// scope, so the tool can read the bytes as soon as this returns. QVERIFY in a helper returns only
// from the helper: if the open fails, the failure is recorded but the calling test carries on.
void write_raw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Offset in the file of the data of record (id, sub).
int record_offset(const QByteArray &blob, quint16 id, quint16 sub)
{
    // The walk starts past the file header, just as the bytes handed to the iterator do, so the
    // offset holds for the whole blob and not only for the part cut out by mid().
    int at = kSettingsHeaderSize, found = -1;
    for_each_setting_record(blob.mid(kSettingsHeaderSize), nullptr,
                            [&](quint16 i, quint16 s, const QByteArray &d) {
        // Testing found < 0 keeps the first match if a pair of numbers occurs twice. This must run
        // before at is advanced, while at still points to the header of the current record.
        if (found < 0 && i == id && s == sub)
            found = at + kSettingRecordHeaderSize;
        at += kSettingRecordHeaderSize + d.size();
    });
    return found;
}

} // namespace

// Each test writes files into a fresh directory, runs the tool on them and judges only its exit
// status, its output and the files left behind. The statuses relied on are 0 for done, 1 for files
// that differ or a file that cannot be opened, 10 for a refused value or name, and 11 for damaged
// or unreadable input. A slot ending in _data fills the rows for the slot of the same name without
// that ending, so the two must be renamed together.
class TestPexoToolPsf : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this by its name before every test function and again before every data row, so
    // no row sees files left by another.
    void init();
    void version();
    void new_verify_dump_data();
    void new_verify_dump();
    void one_byte_changed_data();
    void one_byte_changed();
    void misfits_are_flagged();
    void bad_input_data();
    void bad_input();
    void settings_by_name();
    void refused_values_write_nothing();
    void export_import_round_trip_data();
    void export_import_round_trip();
    void import_changes_only_the_names_given();
    void ambiguous_or_empty_text_writes_nothing_data();
    void ambiguous_or_empty_text_writes_nothing();
    void text_from_windows_editors_is_read_data();
    void text_from_windows_editors_is_read();
    void damaged_file_is_read_only_when_forced();
    void what_the_page_cannot_type_is_refused_data();
    void what_the_page_cannot_type_is_refused();
    void json_parses_back();
    void json_types_agree_data();
    void json_types_agree();
    void schema_lists_every_setting_data();
    void schema_lists_every_setting();

private:
    // Owns the directory of the current row. Replacing the pointer deletes the previous directory
    // with its files, and the last one goes with the test object. It is null until init() has run,
    // so path() may be used only from within a test.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString &name) const { return dir_->filePath(name); }
};

void TestPexoToolPsf::init()
{
    dir_.reset(new QTemporaryDir);
    // A failure here makes QtTest skip the test function for this row, so no test runs against a
    // directory that could not be made.
    QVERIFY(dir_->isValid());
}

void TestPexoToolPsf::new_verify_dump_data()
{
    QTest::addColumn<int>("type");
    // One row per device type, named by its number. The cast is needed because the column is
    // declared int and QtTest insists that each cell has the type of its column, which quint8 is
    // not.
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
    // The three lines sample different kinds of value in a zeroed file: a choice shown by its
    // name, a plain number and an empty text in quotes. The ids, indexes and names are part of the
    // expected output, so a change to the dump's wording breaks them.
    QVERIFY(dump.out.contains(QStringLiteral("3001/3 server[3].protocol = off\n")));
    QVERIFY(dump.out.contains(QStringLiteral("3004/101 (Latitude) transmit[101].every_s = 0\n")));
    QVERIFY(dump.out.contains(QStringLiteral("4001/24 scenario[24].sms_text = \"\"\n")));
    // The dump marks anything odd with "!!", such as a bad signature, an unknown record or one the
    // type does not use. A new file dumped as its own type must have none. Only the first 400
    // characters are printed on failure, to keep the log short.
    QVERIFY2(!dump.out.contains(QStringLiteral("!!")), qPrintable(dump.out.left(400)));
    // Without --type, the type comes from the file's records, as the window takes it.
    const Run recognised = tool({"psf", "dump", file});
    QCOMPARE(recognised.status, 0);
    // The recognised type has to give exactly the same text as the type passed by hand. How the
    // type was found is reported on the error stream, so it does not disturb this comparison.
    QCOMPARE(recognised.out, dump.out);
    QVERIFY2(recognised.err.contains(QStringLiteral("(from the file's records)")), qPrintable(recognised.err));
    QCOMPARE(tool({"psf", "diff", "--type", code, file, file}).status, 0);
}

void TestPexoToolPsf::one_byte_changed_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("sub");
    // Counted from the start of the record's data, not of the record or the file, to match what
    // record_offset() returns.
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("line");
    // Flipping the lowest bit of a zero byte makes it 1. Byte 33 is the high byte of the period,
    // so the number shown is 1 * 256 = 256, while in the next row byte 8 is the low byte of the
    // radius and the number is 1.
    QTest::newRow("server port period") << 3001 << 2 << 33 << "3001/2 server[2].period_s: 0 | 256\n";
    QTest::newRow("geozone radius") << 3301 << 7 << 8 << "3301/7 geozone[7].radius_m: 0 | 1\n";
    QTest::newRow("scenario text") << 4001 << 0 << 21 << "4001/0 scenario[0].sms_text: \"\" | \"\\x01\"\n";
    // Byte 0 of the key shows up as the last digits of the printed code, so the code is printed
    // with its bytes in reverse order. This row pins that order.
    QTest::newRow("key code") << 3254 << 3 << 0 << "3254/3 key[3].key_code: 0000000000000000 | 0000000000000001\n";
    QTest::newRow("reserved fuel byte") << 3354 << 1 << 2 << "3354/1 fuel_sensor[1].reserved: hex:00 | hex:01\n";
}

void TestPexoToolPsf::one_byte_changed()
{
    QFETCH(int, id);
    QFETCH(int, sub);
    QFETCH(int, byte);
    QFETCH(QString, line);
    const QString a = path(QStringLiteral("a.psf")), b = path(QStringLiteral("b.psf"));
    // No type is given, so the tool's default is used. The file it makes has to hold every record
    // named in the rows, or the offset check below fails.
    QCOMPARE(tool({"psf", "new", a}).status, 0);
    QByteArray blob = read_all(a);
    const int at = record_offset(blob, quint16(id), quint16(sub));
    QVERIFY(at > 0);
    // Exclusive or with 1 changes exactly one bit and so never leaves the byte as it was. The
    // signature is deliberately not renewed.
    blob[at + byte] = char(blob[at + byte] ^ 1);
    write_raw(b, blob);

    const Run verify = tool({"psf", "verify", b});
    QCOMPARE(verify.status, 11);  // damaged input
    // One newline means one line of complaint, so a script that logs the error stream gets a
    // single message for a single fault.
    QCOMPARE(verify.err.count(QLatin1Char('\n')), 1);
    QVERIFY(verify.err.contains(QStringLiteral("signature")));

    const Run diff = tool({"psf", "diff", a, b});
    QCOMPARE(diff.status, 1);
    // Comparing the whole output, not searching in it, also proves that no other field is
    // reported. The diff goes ahead although the second file's signature no longer matches.
    QCOMPARE(diff.out, line);
}

void TestPexoToolPsf::misfits_are_flagged()
{
    // A two-SIM file dumped as a one-SIM type keeps the second card, flagged.
    const QString file = path(QStringLiteral("38.psf"));
    QCOMPARE(tool({"psf", "new", "--type", "38", file}).status, 0);
    QByteArray blob = read_all(file);
    QByteArray unknown;
    // A record with a number the tool has no name for, carrying two bytes. It is expected back in
    // the dump as plain hex, 01 02.
    append_setting_record(unknown, 4999, 0, "\x01\x02", 2);
    // The record is added after the file was signed, so the signature no longer covers the
    // content. That is why the dump is expected to open with the signature line, while still
    // ending with status 0.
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
    // The @ stands for the temporary directory, whose path differs from row to row; bad_input()
    // puts it in before running the tool.
    QTest::newRow("missing file") << QStringList{"psf", "verify", "@/nope.psf"} << QByteArray() << "cannot open";
    QTest::newRow("dump missing file") << QStringList{"psf", "dump", "@/nope.psf"} << QByteArray() << "cannot open";
    // Forty bytes are long enough to get past the length check that the three bytes of the "too
    // short" row fail, so this row reaches the check of the header itself.
    QTest::newRow("wrong header") << QStringList{"psf", "verify", "@/in.psf"}
                                  << QByteArray(40, 'x') << "no \"SETTINGS\" header";
    QTest::newRow("dump wrong header") << QStringList{"psf", "dump", "@/in.psf"}
                                       << QByteArray(40, 'x') << "not a settings file";
    QTest::newRow("too short") << QStringList{"psf", "verify", "@/in.psf"} << QByteArray("abc") << "too short";
    QTest::newRow("unknown type") << QStringList{"psf", "new", "--type", "43", "@/x.psf"} << QByteArray()
                                  << "unknown device type '43'";
    // The file named here does not exist, yet the message must be about the type. The type
    // therefore has to be checked before the file is opened.
    QTest::newRow("type not a number") << QStringList{"psf", "dump", "--type", "abc", "@/x.psf"} << QByteArray()
                                       << "unknown device type 'abc'";
    QTest::newRow("type without code") << QStringList{"psf", "new", "--type"} << QByteArray() << "--type needs";
    QTest::newRow("unknown subcommand") << QStringList{"psf", "frobnicate"} << QByteArray() << "unknown psf command";
    // in.psf is not written for this row because its content is empty. The complaint must be about
    // the number of files, not about the missing one.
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
    // QFETCH made a copy of the row's arguments, so changing them in place does not alter the
    // table.
    for (QString &a : args)
        a.replace(QStringLiteral("@"), dir_->path());
    const Run r = tool(args);
    QVERIFY(r.status > 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The cause has to be in the first line of the error output, so that usage help or other text
    // may follow it but not push it down.
    QVERIFY2(r.err.split(QLatin1Char('\n')).first().contains(message), qPrintable(r.err));
}

// A customer's variant of a base file, by name, as the pages show the values.
void TestPexoToolPsf::settings_by_name()
{
    const QString base = path(QStringLiteral("base.psf")), out = path(QStringLiteral("out.psf"));
    QCOMPARE(tool({"psf", "new", "--type", "38", base}).status, 0);
    // With -o the result goes to another file. Without it, set changes the file it was given, as
    // other tests here rely on.
    const Run set = tool({"psf", "set", base, "track.every_s=30", "server[1].address=gps.example.ru:20332",
                          "server[1].protocol=PEXO", "sim[1].apn=internet.example", "-o", out});
    QVERIFY2(set.status == 0, qPrintable(set.err));
    QCOMPARE(tool({"psf", "verify", out}).status, 0);
    const Run get = tool({"psf", "get", out, "track.every_s", "server[1].address", "server[1].protocol", "sim[1].apn"});
    QCOMPARE(get.status, 0);
    // The get lines come in the order the names were asked for, in the same name=value form that
    // set accepts, so the output of one can be fed to the other.
    QCOMPARE(get.out, QStringLiteral("track.every_s=30\nserver[1].address=gps.example.ru:20332\n"
                                     "server[1].protocol=PEXO\nsim[1].apn=internet.example\n"));
    // The base is left as it was; only the names given differ.
    const Run diff = tool({"psf", "diff", base, out});
    QCOMPARE(diff.status, 1);
    // Four names were given and each differing field takes one line, so a fifth line would mean
    // that set had touched something else.
    QCOMPARE(diff.out.count(QLatin1Char('\n')), 4);
}

void TestPexoToolPsf::refused_values_write_nothing()
{
    const QString file = path(QStringLiteral("f.psf"));
    QCOMPARE(tool({"psf", "new", "--type", "36", file}).status, 0);
    const QByteArray before = read_all(file);
    // The first assignment is good and the other four are each wrong in their own way: out of
    // range, absent on this type, not among the choices, and unknown. The checks below require all
    // four complaints from one run, so the tool may not stop at the first, and the good value must
    // not be written alone.
    const Run r = tool({"psf", "set", file, "server[1].address=gps.example.ru:20332", "track.every_s=70000", "sim[1].apn=x",
                        "server[1].protocol=HTTP", "no.such=1"});
    QCOMPARE(r.status, 10);  // refused, not a usage error
    QVERIFY2(r.err.contains(QStringLiteral("track.every_s: '70000' is not allowed; allowed: 0 (off) or 1..65535")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("device type 36 has no setting 'sim[1].apn'")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("allowed: off, EGTS, WIALON IPS, PEXO, NDTP, WIALON COMBINE")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("no setting is named 'no.such'")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("nothing was written")));
    QCOMPARE(read_all(file), before);
}

void TestPexoToolPsf::export_import_round_trip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("format");
    for (quint8 t : kDeviceTypes) {
        QTest::newRow(qPrintable(QStringLiteral("%1 ini").arg(t))) << int(t) << "ini";
        QTest::newRow(qPrintable(QStringLiteral("%1 json").arg(t))) << int(t) << "json";
    }
}

// Any file of a type, exported and imported over a zeroed image of the type,
// is the same file byte for byte.
void TestPexoToolPsf::export_import_round_trip()
{
    QFETCH(int, type);
    QFETCH(QString, format);
    const QString code = QString::number(type);
    const QString file = path(QStringLiteral("t.psf")), text = path(QStringLiteral("t.txt")),
                  back = path(QStringLiteral("back.psf"));
    QCOMPARE(tool({"psf", "new", "--type", code, file}).status, 0);
    // Bytes of chance in every record, then signed.
    QByteArray records;
    // Seeded by the type, so the bytes are the same on every run and a failure in one row can be
    // repeated.
    QRandomGenerator random{quint32(type)};
    for_each_setting_record(read_all(file).mid(kSettingsHeaderSize), nullptr,
                            [&](quint16 id, quint16 sub, const QByteArray &d) {
        QByteArray data = d;
        for (char &c : data)
            c = char(random.bounded(random.bounded(2) ? 3 : 256));
        append_setting_record(records, id, sub, data.constData(), data.size());
    });
    // Signing has to come last, once all records are in place. The export that follows is run
    // without --force and would refuse a file whose signature does not match.
    write_raw(file, sign_settings_records(records));
    const Run exported = tool({"psf", "export", "--format", format, file});
    QCOMPARE(exported.status, 0);
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(exported.out.toUtf8());
    // f stays in scope until the end of the test, so it must be closed here; otherwise the text
    // might still be in its buffer when the tool reads the file.
    f.close();
    // There is no --base, so every byte of the result must come from the text. Anything the export
    // left out would stay zero and show up in the comparison below.
    const Run imported = tool({"psf", "import", text, "--type", code, "-o", back});
    QVERIFY2(imported.status == 0, qPrintable(imported.err));
    QCOMPARE(read_all(back), read_all(file));
}

void TestPexoToolPsf::import_changes_only_the_names_given()
{
    const QString base = path(QStringLiteral("base.psf")), out = path(QStringLiteral("out.psf")),
                  text = path(QStringLiteral("variant.ini"));
    QCOMPARE(tool({"psf", "new", "--type", "45", base}).status, 0);
    QCOMPARE(tool({"psf", "set", base, "track.every_s=60", "server[0].address=a.example:1"}).status, 0);
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The quotes keep the blanks at both ends of the address as part of the value. The get below
    // expects them back, without the quotes.
    f.write("; a customer's variant\ntype = 45\nserver[0].address = \" b.example:2 \"\n");
    f.close();
    QCOMPARE(tool({"psf", "import", text, "--base", base, "-o", out}).status, 0);
    const Run get = tool({"psf", "get", out, "track.every_s", "server[0].address"});
    // track.every_s is not in the variant, so its 60 can only have come from the base, while the
    // address is the one from the text.
    QCOMPARE(get.out, QStringLiteral("track.every_s=60\nserver[0].address= b.example:2 \n"));
    // A variant of another type is not laid over this one.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("type = 36\ntrack.every_s = 5\n");
    f.close();
    const Run other = tool({"psf", "import", text, "--base", base, "-o", out});
    QCOMPARE(other.status, 10);
    QVERIFY2(other.err.contains(QStringLiteral("device type 36, not 45")), qPrintable(other.err));
}

// Input that could mean two things, or nothing, is refused with its own
// status, and the output is never written.
void TestPexoToolPsf::ambiguous_or_empty_text_writes_nothing_data()
{
    QTest::addColumn<QString>("how");  // import: the text as a file; set: arguments
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty import") << "import" << QByteArray() << 11 << "names no setting";
    QTest::newRow("comments only") << "import" << QByteArray("; nothing\n# at all\n\n") << 11 << "names no setting";
    QTest::newRow("JSON without settings") << "import" << QByteArray(R"({"type": 36, "settings": {}})") << 11
                                           << "names no setting";
    // The length is passed because a QByteArray made from a bare literal ends at the first NUL,
    // which would drop the second assignment. The first line has 17 characters and a newline,
    // offsets 0 to 17, so the NUL is at offset 18.
    QTest::newRow("a NUL, text after it") << "import" << QByteArray("track.every_s = 5\n\0track.every_s = 6\n", 38)
                                          << 11 << "NUL byte at offset 18";
    // No length is passed here, so the array ends before the first \x00 and holds five bytes. The
    // row therefore tests control characters and not NULs: P and K are at offsets 0 and 1, and
    // 0x03 at 2 is the first byte that is not text.
    QTest::newRow("binary") << "import" << QByteArray("PK\x03\x04\x14\x00\x06\x00") << 11 << "binary data (byte 0x03 at offset 2)";
    QTest::newRow("not UTF-8") << "import" << QByteArray("sim[0].apn = \xff\xfe\n") << 11 << "not UTF-8";
    QTest::newRow("INI names a field twice") << "import" << QByteArray("track.every_s = 5\ntrack.every_s = 6\n") << 10
                                             << "'track.every_s' is given twice";
    QTest::newRow("JSON names a field twice")
        << "import" << QByteArray(R"({"settings": {"track.every_s": 5, "track.\u0065very_s": 6}})") << 11
        << "names track.every_s more than once";
    QTest::newRow("set names a field twice") << "set" << QByteArray("track.every_s=5 track.every_s=6") << 10
                                             << "'track.every_s' is given twice";
    // If 01 were read as 1, this would give one port two values. The name is refused as unknown
    // instead, so each setting has a single spelling.
    QTest::newRow("an index with a leading zero") << "set" << QByteArray("server[01].port=1 server[1].port=2") << 10
                                                  << "no setting is named 'server[01].port'";
}

void TestPexoToolPsf::ambiguous_or_empty_text_writes_nothing()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, text);
    QFETCH(int, status);
    QFETCH(QString, says);
    const QString base = path(QStringLiteral("base.psf")), out = path(QStringLiteral("out.psf")),
                  input = path(QStringLiteral("in.txt"));
    QCOMPARE(tool({"psf", "new", "--type", "36", base}).status, 0);
    const QByteArray before = read_all(base);
    write_raw(input, text);
    const Run r = how == QLatin1String("import")
                      ? tool({"psf", "import", input, "--base", base, "-o", out})
                      : tool(QStringList{"psf", "set", base} + QString::fromLatin1(text).split(QLatin1Char(' ')));
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    // Import would have written to out. Set has no -o here and would have changed the base itself,
    // so the comparison on the next line is the one that guards those rows.
    QVERIFY(!QFile::exists(out));
    QCOMPARE(read_all(base), before);
}

// What editors on Windows write: a byte-order mark, CRLF line ends.
void TestPexoToolPsf::text_from_windows_editors_is_read_data()
{
    QTest::addColumn<QByteArray>("text");
    // The first three bytes are the UTF-8 byte-order mark. A hex escape in C++ runs on over every
    // hex digit that follows, so text placed straight after \xbf must not begin with 0-9 or a-f.
    QTest::newRow("JSON after a mark") << QByteArray("\xef\xbb\xbf{\r\n  \"type\": 36,\r\n  \"settings\": "
                                                     "{\"track.every_s\": 42}\r\n}\r\n");
    QTest::newRow("INI after a mark") << QByteArray("\xef\xbb\xbftype = 36\r\ntrack.every_s = 42\r\n");
    QTest::newRow("INI, CRLF") << QByteArray("; variant\r\ntrack.every_s = 42\r\n");
}

void TestPexoToolPsf::text_from_windows_editors_is_read()
{
    QFETCH(QByteArray, text);
    const QString base = path(QStringLiteral("base.psf")), out = path(QStringLiteral("out.psf")),
                  input = path(QStringLiteral("in.txt"));
    QCOMPARE(tool({"psf", "new", "--type", "36", base}).status, 0);
    write_raw(input, text);
    const Run r = tool({"psf", "import", input, "--base", base, "-o", out});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The exact match also shows that the carriage return before each newline did not become part
    // of the value.
    QCOMPARE(tool({"psf", "get", out, "track.every_s"}).out, QStringLiteral("track.every_s=42\n"));
}

// A file whose signature fails is not read as if it were good (nor signed
// again through an export and an import); --force reads it, saying so.
void TestPexoToolPsf::damaged_file_is_read_only_when_forced()
{
    const QString file = path(QStringLiteral("damaged.psf"));
    QCOMPARE(tool({"psf", "new", "--type", "36", file}).status, 0);
    QByteArray blob = read_all(file);
    // One flipped bit is enough to break the signature, while the records can still be walked, so
    // a forced read has something to show.
    blob[blob.size() - 1] = char(blob[blob.size() - 1] ^ 1);
    write_raw(file, blob);
    for (const QStringList &args : {QStringList{"psf", "get", file, "track.every_s"},
                                    QStringList{"psf", "export", file}}) {
        const Run refused = tool(args);
        QCOMPARE(refused.status, 11);
        QVERIFY2(refused.err.contains(QStringLiteral("not a whole, signed settings file")), qPrintable(refused.err));
        // Nothing may reach the standard output on refusal, or a script that pipes it on would
        // pass along values from a damaged file.
        QVERIFY(refused.out.isEmpty());
        const Run forced = tool(QStringList(args) << "--force");
        QCOMPARE(forced.status, 0);
        QVERIFY(forced.out.contains(QStringLiteral("track.every_s")));
        QVERIFY2(forced.err.contains(QStringLiteral("read anyway")), qPrintable(forced.err));
    }
}

// A line's mask on the page says what can be typed; by name the same holds,
// and a PIN once given is not taken away (a tracker without one counts as empty).
void TestPexoToolPsf::what_the_page_cannot_type_is_refused_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<bool>("taken");
    // The leading zeros must survive, since the test reads the PIN back as the same text. It is
    // not handled as a number, which would give 42.
    QTest::newRow("PIN of four digits") << "security.device_pin=0042" << true;
    QTest::newRow("PIN with a letter") << "security.device_pin=12a" << false;
    QTest::newRow("PIN of five digits") << "security.device_pin=12345" << false;
    QTest::newRow("PIN taken away") << "security.device_pin=" << false;
    QTest::newRow("phone") << "phone[0].phone=+79123456789" << true;
    QTest::newRow("phone cleared") << "phone[0].phone=" << true;
    QTest::newRow("phone in words") << "phone[0].phone=call me" << false;
    QTest::newRow("phone without +") << "phone[0].phone=79123456789" << false;
    // Thirteen characters with the plus sign, one more than the accepted number in the "phone"
    // row. It must be refused, not cut to fit.
    QTest::newRow("phone longer than its field") << "phone[0].phone=+791234567890" << false;
}

void TestPexoToolPsf::what_the_page_cannot_type_is_refused()
{
    QFETCH(QString, assignment);
    QFETCH(bool, taken);
    const QString file = path(QStringLiteral("masked.psf"));
    QCOMPARE(tool({"psf", "new", "--type", "36", file}).status, 0);
    // A PIN and a phone are set first so that the rows with an empty value have something to take
    // away. The rule differs: the phone may be cleared, the PIN may not.
    QCOMPARE(tool({"psf", "set", file, "security.device_pin=1111", "phone[0].phone=+7000"}).status, 0);
    const QByteArray before = read_all(file);
    const Run r = tool({"psf", "set", file, assignment});
    QCOMPARE(r.status, taken ? 0 : 10);
    if (taken) {
        // section() takes the part before the first =, which is the name. Since get prints
        // name=value, its output is the assignment itself, and this also holds for the cleared
        // phone, where nothing follows the =.
        QCOMPARE(tool({"psf", "get", file, assignment.section(QLatin1Char('='), 0, 0)}).out, assignment + QLatin1Char('\n'));
    } else {
        QVERIFY2(r.err.contains(QStringLiteral("is not allowed; allowed: ")), qPrintable(r.err));
        QCOMPARE(read_all(file), before);
    }
}

// What scripts read: one JSON object, stable keys, values as the pages show them.
void TestPexoToolPsf::json_parses_back()
{
    const QString a = path(QStringLiteral("a.psf")), b = path(QStringLiteral("b.psf"));
    QCOMPARE(tool({"psf", "new", "--type", "36", a}).status, 0);
    QCOMPARE(tool({"psf", "set", a, "track.every_s=30", "server[1].protocol=EGTS", "-o", b}).status, 0);
    // fromJson() accepts a single document and nothing after it, so stray text around the object
    // makes the parse fail. The lambda then warns with the start of the output and returns an
    // empty object, on which the checks that follow fail.
    auto object = [](const Run &r) {
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &e);
        if (!doc.isObject())
            qWarning("not one JSON object: %s\n%s", qPrintable(e.errorString()), qPrintable(r.out.left(300)));
        return doc.object();
    };
    const QJsonObject got = object(tool({"psf", "get", "--json", b, "track.every_s", "server[1].protocol"}));
    QCOMPARE(got.value("type").toInt(), 36);
    QCOMPARE(got.value("settings").toObject().value("track.every_s").toInt(), 30);
    QCOMPARE(got.value("settings").toObject().value("server[1].protocol").toString(), QStringLiteral("EGTS"));

    const QJsonObject diff = object(tool({"psf", "diff", "--json", a, b}));
    QCOMPARE(diff.value("differ").toBool(), true);
    const QJsonArray differences = diff.value("differences").toArray();
    QCOMPARE(differences.size(), 2);
    // The server field comes first although the track was named first in set: differences follow
    // the order of the records, 3001 before 3101, not the order of the command line.
    QCOMPARE(differences.at(0).toObject().value("field").toString(), QStringLiteral("server[1].protocol"));
    QCOMPARE(differences.at(0).toObject().value("b").toString(), QStringLiteral("EGTS"));

    const QJsonObject dump = object(tool({"psf", "dump", "--json", b}));
    QCOMPARE(dump.value("signature").toString(), QStringLiteral("good"));
    bool found = false;
    for (const QJsonValue r : dump.value("records").toArray())
        if (r.toObject().value("id").toInt() == 3101)
            found = r.toObject().value("fields").toObject().value("track.every_s") == QJsonValue(30);
    QVERIFY(found);

    const QJsonObject exported = object(tool({"psf", "export", "--format", "json", b}));
    QCOMPARE(exported.value("settings").toObject().value("track.every_s").toInt(), 30);

    // A failure is an object too, with its status and what went wrong.
    const Run refused = tool({"psf", "get", "--json", b, "track.every_hour", "track.every_s"});
    QCOMPARE(refused.status, 10);
    const QJsonObject failed = object(refused);
    // The default of true matters: a missing "ok" would otherwise read as false and pass.
    QCOMPARE(failed.value("ok").toBool(true), false);
    QCOMPARE(failed.value("status").toInt(), 10);
    QVERIFY(failed.value("errors").toArray().at(0).toString().contains(QStringLiteral("track.every_hour")));
    // The keys asked for stay: null for the name that is none.
    QVERIFY(failed.value("settings").toObject().value("track.every_hour").isNull());
    QCOMPARE(failed.value("settings").toObject().value("track.every_s").toInt(), 30);
    // And a file that cannot be read says so in the object too.
    const QJsonObject unread = object(tool({"psf", "dump", "--json", path(QStringLiteral("none.psf"))}));
    QCOMPARE(unread.value("ok").toBool(true), false);
    QCOMPARE(unread.value("status").toInt(), 1);
    QVERIFY(!unread.value("errors").toArray().isEmpty());
}

void TestPexoToolPsf::json_types_agree_data()
{
    QTest::addColumn<int>("type");
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

// Over a file of chance of each type, dump, get, export and diff give every
// field the same JSON value, its type set by the field whatever the value, and
// the same bytes beside the values whose text does not give them back.
void TestPexoToolPsf::json_types_agree()
{
    QFETCH(int, type);
    const QString code = QString::number(type);
    const QString zero = path(QStringLiteral("zero.psf")), file = path(QStringLiteral("t.psf"));
    QCOMPARE(tool({"psf", "new", "--type", code, zero}).status, 0);
    QByteArray records;
    // Seven times the type gives a sequence different from the round-trip test's, still the same
    // on every run.
    QRandomGenerator random{quint32(type) * 7};
    for_each_setting_record(read_all(zero).mid(kSettingsHeaderSize), nullptr,
                            [&](quint16 id, quint16 sub, const QByteArray &d) {
        QByteArray data = d;
        for (char &c : data)
            c = char(random.bounded(random.bounded(2) ? 3 : 256));
        append_setting_record(records, id, sub, data.constData(), data.size());
    });
    write_raw(file, sign_settings_records(records));
    auto object = [](const Run &r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); };
    // Numbers by their value: Qt keeps a whole number read from JSON apart from a fraction.
    auto same = [](const QJsonValue &a, const QJsonValue &b) {
        return a.isDouble() && b.isDouble() ? a.toDouble() == b.toDouble() : a == b;
    };

    // Export is the reference for the other commands: "settings" holds the values by name, and
    // "raw" holds the bytes of those fields whose value alone cannot restore them.
    const QJsonObject exported = object(tool({"psf", "export", "--format", "json", file}));
    const QJsonObject settings = exported.value("settings").toObject(), raw = exported.value("raw").toObject();
    // Without this an empty export would leave the loop below with no names, and the test would
    // pass having compared nothing.
    QVERIFY(!settings.isEmpty());
    QCOMPARE(exported.value("ok").toBool(), true);

    QJsonObject dumped, dumped_raw;
    const QJsonObject dump = object(tool({"psf", "dump", "--json", "--type", code, file}));
    for (const QJsonValue r : dump.value("records").toArray()) {
        // The objects are kept in named variables because begin() and end() must come from the
        // same object, and each toObject() call returns a new one. The dump groups fields by
        // record, so they are gathered into one flat map like the one export gives.
        const QJsonObject fields = r.toObject().value("fields").toObject(), bytes = r.toObject().value("raw").toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            dumped.insert(it.key(), it.value());
        for (auto it = bytes.begin(); it != bytes.end(); ++it)
            dumped_raw.insert(it.key(), it.value());
    }
    QJsonObject differed;
    // The zeroed file is a and the random one is b, so the "b" values are those to hold against
    // the export. Swapping the files would compare zeros.
    const QJsonObject diff = object(tool({"psf", "diff", "--json", "--type", code, zero, file}));
    QCOMPARE(diff.value("ok").toBool(), true);
    for (const QJsonValue d : diff.value("differences").toArray())
        differed.insert(d.toObject().value("field").toString(), d.toObject());

    // The value's JSON type is the field's: as the zeroed file gives it.
    const QJsonObject zeroed = object(tool({"psf", "export", "--format", "json", zero})).value("settings").toObject();
    QStringList names = settings.keys();
    // The names are asked for in slices of 60 to a command line. With 150 names there are three
    // runs, of 60, 60 and 30, as mid() stops at the end of the list.
    for (int i = 0; i < names.size(); i += 60) {
        const QStringList some = names.mid(i, 60);
        const QJsonObject got = object(tool(QStringList{"psf", "get", "--json", "--type", code, file} + some));
        for (const QString &name : some) {
            const QJsonValue v = settings.value(name);
            // The zeroed file shows each field's usual JSON type. Null is let through because a
            // random field may hold bytes that have no value to show.
            QVERIFY2(v.type() == zeroed.value(name).type() || v.isNull(), qPrintable(name));
            QVERIFY2(same(got.value("settings").toObject().value(name), v), qPrintable(name));
            // A name without raw bytes gives an undefined value on both sides, which compare
            // equal. The check thus also fails when only one command reports bytes.
            QCOMPARE(got.value("raw").toObject().value(name), raw.value(name));
            QVERIFY2(same(dumped.value(name), v), qPrintable(name));
            QCOMPARE(dumped_raw.value(name), raw.value(name));
            // Diff lists only what differs, so a field whose random bytes happened to equal the
            // zeroed ones is not there and is passed over.
            if (differed.contains(name))
                QVERIFY2(same(differed.value(name).toObject().value("b"), v), qPrintable(name));
        }
    }
}

void TestPexoToolPsf::schema_lists_every_setting_data()
{
    QTest::addColumn<int>("type");
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

// Every name a file of the type holds is described, with what it takes and its
// texts in both languages.
void TestPexoToolPsf::schema_lists_every_setting()
{
    QFETCH(int, type);
    const QString code = QString::number(type), file = path(QStringLiteral("t.psf"));
    QCOMPARE(tool({"psf", "new", "--type", code, file}).status, 0);
    QSet<QString> exported;
    static const QRegularExpression index(QStringLiteral("\\[\\d+\\]"));
    for (const QString &line : tool({"psf", "export", file}).out.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String(" = ")) && !line.startsWith(QLatin1String("type ")))
            exported << line.section(QStringLiteral(" = "), 0, 0).replace(index, QStringLiteral("[N]"));
    const Run r = tool({"schema", "--type", code, "--format", "json"});
    QCOMPARE(r.status, 0);
    const QJsonArray settings = QJsonDocument::fromJson(r.out.toUtf8()).object().value("settings").toArray();
    QSet<QString> described;
    for (const QJsonValue v : settings) {
        const QJsonObject o = v.toObject();
        described << o.value("name").toString();
        QVERIFY2(!o.value("allowed").toString().isEmpty(), qPrintable(o.value("name").toString()));
        if (o.value("name").toString() == QLatin1String("track.every_s")) {
            QCOMPARE(o.value("allowed").toString(), QStringLiteral("0 (off) or 1..65535"));
            QCOMPARE(o.value("unit").toString(), QStringLiteral("s"));
            QCOMPARE(o.value("label_ru").toString(), QStringLiteral("Записывать трек по времени, сек:"));
            QCOMPARE(o.value("label_en").toString(), QStringLiteral("Record the track by time, s:"));
        }
    }
    // Equality of the sets checks both directions: a setting missing from the schema fails, and so
    // does one described there that no file of this type holds.
    QCOMPARE(described, exported);
    // Without --format the schema comes as a Markdown table. The row checked gives the name,
    // record number, sub-number, allowed values and unit.
    const Run md = tool({"schema", "--type", code});
    QVERIFY(md.out.contains(QStringLiteral("| `track.every_s` | 3101 | 0 | 0 (off) or 1..65535 | s |")));
}

// Scripts on a production line record which tool did the work.
void TestPexoToolPsf::version()
{
    const Run r = tool({"--version"});
    QCOMPARE(r.status, 0);
    // Exactly two numbers joined by a dot and then a newline are accepted, so a third part or a
    // suffix after the version would fail.
    QVERIFY2(QRegularExpression(QStringLiteral("^pexo-tool \\d+\\.\\d+\n$")).match(r.out).hasMatch(), qPrintable(r.out));
}

// The guiless main sets up a QCoreApplication, so the tests run without a display. The moc file
// has to be included below because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestPexoToolPsf)
#include "tst_pexo_tool_psf.moc"
