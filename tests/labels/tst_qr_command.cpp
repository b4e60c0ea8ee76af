// pexo-tool qr end to end: the PNG a scanner reads, the SVG and text forms,
// and a one-line error with a failing exit for every bad call.
#include "qr_code_encoder.h"
#include "zbar_reader.h"
#include "test_programs.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Starts the qr command of the tool as a separate process and judges it by what a caller gets:
// exit code, standard output, standard error and the file written. Qt Test runs initTestCase
// first, which fills a temporary directory with two input files, then runs each test once per row
// of its _data function. Rows name paths through @ placeholders, which the test bodies replace
// with real paths in that directory. Good pictures are read back with zbar, text and SVG are
// compared with an encoder run in the test itself, and bad calls must leave no file behind.
struct Run {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

Run run_tool(const QStringList &args)
{
    QProcess tool;
    // Starts from the inherited environment because setProcessEnvironment replaces the whole set;
    // an empty one would also lose variables such as PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // arguments are UTF-8 bytes
    tool.setProcessEnvironment(env);
    tool.start(pexo_tool_program(), QStringList{QStringLiteral("qr")} + args);
    Run r;
    // A tool that does not start, hangs for 20 s or crashes leaves exit_code at -1, which neither
    // the tests for success (0) nor those for failure (above 0) accept.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit)
        return r;
    r.exit_code = tool.exitCode();
    r.out = tool.readAllStandardOutput();
    r.err = tool.readAllStandardError();
    return r;
}

} // namespace

class QrCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void png_decodes_to_the_bytes_data();
    void png_decodes_to_the_bytes();
    void text_and_svg_show_the_symbol_data();
    void text_and_svg_show_the_symbol();
    void bad_calls_fail_with_one_line_data();
    void bad_calls_fail_with_one_line();

private:
    // Deleted with its contents when the test object goes, so no test removes its files at the
    // end.
    QTemporaryDir dir_;
    QString binary_file_;
    QString too_long_file_;
};

void QrCommandTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    binary_file_ = dir_.filePath(QStringLiteral("unit.bin"));
    QFile bin(binary_file_);
    QVERIFY(bin.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // Counts down from 255 to 0 and starts over, ending at 212 for i = 299. Every byte value
    // occurs, zero and invalid UTF-8 included, so a text conversion or a stop at a zero byte would
    // show.
    for (int i = 0; i < 300; ++i)
        bytes += char(255 - i % 256);
    bin.write(bytes);
    // Closing flushes the buffered bytes before another process reads the file; `big` is closed by
    // its destructor.
    bin.close();
    too_long_file_ = dir_.filePath(QStringLiteral("long.txt"));
    QFile big(too_long_file_);
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte more than the 2953 that the largest symbol, version 40 at level L, holds in byte
    // mode.
    big.write(QByteArray(2954, 'x'));
}

void QrCommandTest::png_decodes_to_the_bytes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("bytes");  // empty: the binary file
    // A regular expression, not plain text: rows that leave the mask to the tool accept any digit
    // with \d.
    QTest::addColumn<QString>("report");

    // Byte mode holds only 14 bytes in version 1 at level M, so these 15 digits fit only in a
    // denser mode.
    QTest::newRow("imei") << QStringList{"356938035643809"} << QByteArray("356938035643809")
                          << "version 1, mask \\d, level M";
    QTest::newRow("level, version, mask") << QStringList{"--level", "h", "--version", "5", "--mask", "6", "PEXO 36"}
                                          << QByteArray("PEXO 36") << "version 5, mask 6, level H";
    // Version 2 at level M holds 26 bytes and version 3 holds 42, so 40 letters move the requested
    // version 1 up to 3.
    QTest::newRow("extended version") << QStringList{"--version", "1", "--scale", "3", QString(40, 'z')}
                                      << QByteArray(40, 'z') << "version 3, mask \\d, level M";
    // 17 bytes in UTF-8 though only 9 characters: too many for the 14 of version 1, hence version
    // 2.
    QTest::newRow("utf-8 bytes as given") << QStringList{"Трекер №7"} << QByteArray("Трекер №7")
                                          << "version 2, mask \\d, level M";
    QTest::newRow("text after --") << QStringList{"--level", "L", "--", "-o"} << QByteArray("-o")
                                   << "version 1, mask \\d, level L";
    QTest::newRow("file") << QStringList{"--level", "Q", "--file", "@bin"} << QByteArray()
                          << "version \\d+, mask \\d, level Q";
}

void QrCommandTest::png_decodes_to_the_bytes()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, report);
    args.replaceInStrings(QStringLiteral("@bin"), binary_file_);
    if (bytes.isEmpty()) {
        QFile f(binary_file_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    const QString png = dir_.filePath(QStringLiteral("out.png"));
    // All rows share this name; a picture left by an earlier row must not be decoded in place of a
    // missing one.
    QFile::remove(png);
    // The output option goes first because a row may contain "--", after which "-o" would be taken
    // as text.
    const Run r = run_tool(QStringList{"-o", png} + args);
    QVERIFY2(r.exit_code == 0, r.err.constData());
    // \A and \z tie the match to the whole output, so the report line must be all that is printed.
    QVERIFY2(QRegularExpression(QStringLiteral("\\A%1\\n\\z").arg(report)).match(QString::fromUtf8(r.out)).hasMatch(),
             r.out.constData());
    QByteArray decoded;
    QString error;
    QVERIFY2(zbar_decode(png, &decoded, &error), qPrintable(error));
    QCOMPARE(decoded, bytes);
}

void QrCommandTest::text_and_svg_show_the_symbol_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::newRow("small") << "PEXO 36" << int(QrCodeEncoder::M);
    // 200 bytes at level H need version 15; symbols carry version information from version 7 up.
    QTest::newRow("with version information") << QString(200, 'k') << int(QrCodeEncoder::H);
}

// Both forms give back exactly the encoder's modules, rows as rows.
void QrCommandTest::text_and_svg_show_the_symbol()
{
    QFETCH(QString, text);
    QFETCH(int, level);
    auto e = std::make_unique<QrCodeEncoder>();
    const QByteArray bytes = text.toUtf8();
    QVERIFY(e->encode(level, 0, true, -1, bytes.constData(), bytes.size()));
    // Relies on the encoder's level constants running L, M, Q, H from 0; another order would ask
    // the tool for the wrong level.
    const QString level_name(QLatin1Char("LMQH"[level]));

    const Run r = run_tool({"--level", level_name, text, "-o", "-"});
    QCOMPARE(r.exit_code, 0);
    QList<QByteArray> lines = r.out.split('\n');
    // For version 1 that is 21 rows, the report and the empty piece after the final newline: 23.
    QCOMPARE(lines.size(), e->symbol_size + 2);  // rows, report, nothing after the last newline
    QCOMPARE(lines.at(e->symbol_size),
             QStringLiteral("version %1, mask %2, level %3").arg(e->version).arg(e->mask).arg(level_name).toUtf8());
    for (int y = 0; y < e->symbol_size; ++y) {
        QByteArray expected;
        // The encoder's modules are indexed column first, while a printed line is one row, so x
        // runs in the inner loop.
        for (int x = 0; x < e->symbol_size; ++x)
            expected += e->modules[x][y] ? '#' : '.';
        QCOMPARE(lines.at(y), expected);
    }

    const QString svg_path = dir_.filePath(QStringLiteral("out.svg"));
    QCOMPARE(run_tool({"--level", level_name, text, "-o", svg_path}).exit_code, 0);
    QFile svg(svg_path);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(svg.readAll());
    // Four modules of quiet zone on each side: a 21-module symbol gives a box of 29.
    QVERIFY(content.contains(QStringLiteral("viewBox=\"0 0 %1 %1\"").arg(e->symbol_size + 8)));
    std::vector<char> drawn(size_t(e->symbol_size * e->symbol_size), 0);
    // Each match is a bar one module high, and \3 makes it close with the width it opened with.
    // "M4 4h7v1h-7z" covers x 0 to 6 of row 0 once the margin of 4 is taken off.
    const QRegularExpression run(QStringLiteral("M(\\d+) (\\d+)h(\\d+)v1h-\\3z"));
    for (auto it = run.globalMatch(content); it.hasNext();) {
        const auto m = it.next();
        const int y = m.captured(2).toInt() - 4;
        for (int x = m.captured(1).toInt() - 4, end = x + m.captured(3).toInt(); x < end; ++x) {
            // Checked before the write, since a bar reaching into the margin would index outside
            // `drawn`.
            QVERIFY(x >= 0 && y >= 0 && x < e->symbol_size && y < e->symbol_size);
            drawn[size_t(y * e->symbol_size + x)] = 1;
        }
    }
    // Compares light modules as well as dark ones, so a bar too many fails just like a missing
    // one.
    for (int y = 0; y < e->symbol_size; ++y)
        for (int x = 0; x < e->symbol_size; ++x)
            QCOMPARE(int(drawn[size_t(y * e->symbol_size + x)]), int(e->modules[x][y]));
}

void QrCommandTest::bad_calls_fail_with_one_line_data()
{
    QTest::addColumn<QStringList>("args");
    // Only the start of the message after the program's prefix; rows such as "cannot open" leave
    // the rest of the line free.
    QTest::addColumn<QString>("message");
    QTest::newRow("no output") << QStringList{"PEXO"} << "-o OUT is missing";
    QTest::newRow("no text") << QStringList{"-o", "@out"} << "give either TEXT or --file PATH";
    QTest::newRow("text and file") << QStringList{"PEXO", "--file", "@long", "-o", "@out"} << "give either TEXT or --file PATH";
    QTest::newRow("two texts") << QStringList{"PEXO", "36", "-o", "@out"} << "one TEXT only";
    QTest::newRow("unknown option") << QStringList{"--colour", "red", "PEXO", "-o", "@out"} << "unknown option '--colour'";
    QTest::newRow("bad level") << QStringList{"--level", "X", "PEXO", "-o", "@out"} << "--level takes L, M, Q or H";
    QTest::newRow("level without value") << QStringList{"PEXO", "-o", "@out", "--level"} << "--level needs a value";
    QTest::newRow("version 41") << QStringList{"--version", "41", "PEXO", "-o", "@out"} << "--version takes 1..40";
    QTest::newRow("mask 8") << QStringList{"--mask", "8", "PEXO", "-o", "@out"} << "--mask takes 0..7";
    QTest::newRow("scale 0") << QStringList{"--scale", "0", "PEXO", "-o", "@out"} << "--scale takes 1..100";
    QTest::newRow("no-extend without version") << QStringList{"--no-extend", "PEXO", "-o", "@out"} << "--no-extend needs --version";
    QTest::newRow("other format") << QStringList{"PEXO", "-o", "@dir/out.jpg"} << "OUT must end in .png or .svg";
    QTest::newRow("empty text") << QStringList{"", "-o", "@out"} << "nothing to encode";
    // The same 40 letters that grow to version 3 in the PNG test must fail here, because
    // --no-extend forbids the larger version.
    QTest::newRow("version too small") << QStringList{"--version", "1", "--no-extend", QString(40, 'z'), "-o", "@out"}
                                       << "the text needs version 3, larger than 1";
    QTest::newRow("too long") << QStringList{"--level", "L", "--file", "@long", "-o", "@out"}
                              << "2954 bytes do not fit version 40 at level L";
    QTest::newRow("missing file") << QStringList{"--file", "@dir/none.txt", "-o", "@out"} << "cannot open";
    QTest::newRow("unwritable output") << QStringList{"PEXO", "-o", "@dir/no/such/dir/out.png"} << "cannot write";
}

void QrCommandTest::bad_calls_fail_with_one_line()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString out = dir_.filePath(QStringLiteral("bad.png"));
    // Removed beforehand so that the last check speaks of this call alone.
    QFile::remove(out);
    args.replaceInStrings(QStringLiteral("@out"), out);
    args.replaceInStrings(QStringLiteral("@long"), too_long_file_);
    args.replaceInStrings(QStringLiteral("@dir"), dir_.path());
    const Run r = run_tool(args);
    // Above zero rather than non-zero: the -1 of a crash or time-out must not pass for a reported
    // error.
    QVERIFY(r.exit_code > 0);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith("pexo-tool qr: " + message.toUtf8()), r.err.constData());
    // Together with the next check, one newline in all and that at the very end means exactly one
    // complete line.
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY(r.err.endsWith('\n'));
    QVERIFY(!QFile::exists(out));
}

// No GUI application is needed, so the test runs without a display.
QTEST_GUILESS_MAIN(QrCommandTest)
#include "tst_qr_command.moc"
