// Where the window's messages go: every line into the user's rotating log
// file, whatever thread logs it; on the terminal only the few warnings a
// user must see, unless --verbose asks for everything. A full disk loses lines,
// never the window. The real program is run as a process too.
#include "session_log.h"

#include "test_programs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <thread>
#include <vector>

class TestSessionLog : public QObject
{
    Q_OBJECT

private slots:
    void lines_from_every_thread_data();
    void lines_from_every_thread();
    void few_warnings_on_the_terminal();
    void rotation_bounded();
    void full_disk();
    void real_program_data();
    void real_program();
    void help_names_verbose_data();
    void help_names_verbose();
};

namespace {

// What a handle opened for the terminal received.
QByteArray terminal_text(std::FILE *f)
{
    std::fflush(f);
    std::rewind(f);
    QByteArray all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        all.append(buffer, int(n));
    return all;
}

QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> lines_of(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Lines of the debug kind ("... D category: text").
bool has_debug_line(const QByteArray &text)
{
    for (const QByteArray &line : lines_of(text))
        if (line.contains(" D "))
            return true;
    return false;
}

} // namespace

void TestSessionLog::lines_from_every_thread_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("quiet") << false;
    QTest::newRow("verbose") << true;
}

void TestSessionLog::lines_from_every_thread()
{
    QFETCH(bool, verbose);
    QTemporaryDir dir;
    std::FILE *terminal = std::tmpfile();
    QVERIFY(terminal);
    QString path;
    {
        SessionLog::Options o;
        o.dir = dir.filePath(QStringLiteral("logs"));
        o.verbose = verbose;
        o.terminal = terminal;
        SessionLog log(o);
        path = log.file_path();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i)
                    qDebug("worker %d line %d: связь с трекером", t, i);
            });
        qDebug("window line");
        for (std::thread &t : threads)
            t.join();
    }
    qDebug("after the log went");  // to the handler before it, not to the file
    const QList<QByteArray> lines = lines_of(read_all(path));
    QSet<QByteArray> seen;
    for (const QByteArray &line : lines) {
        // Each line whole: time, kind, text.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} D "))
                     .match(QString::fromUtf8(line)).hasMatch(),
                 line.constData());
        seen.insert(line.mid(26));
    }
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 200; ++i)
            QVERIFY(seen.contains(QStringLiteral("worker %1 line %2: связь с трекером").arg(t).arg(i).toUtf8()));
    QVERIFY(seen.contains("window line"));
    QVERIFY(!seen.contains("after the log went"));
    const QByteArray shown = terminal_text(terminal);
    std::fclose(terminal);
    QCOMPARE(has_debug_line(shown), verbose);
    QCOMPARE(shown.contains("worker 3 line 199: связь с трекером"), verbose);
}

void TestSessionLog::few_warnings_on_the_terminal()
{
    QTemporaryDir dir;
    std::FILE *terminal = std::tmpfile();
    QString path;
    {
        SessionLog::Options o;
        o.dir = dir.path();
        o.terminal = terminal;
        SessionLog log(o);
        path = log.file_path();
        for (int i = 0; i < 3 * SessionLog::kTerminalWarnings; ++i)
            qWarning("warning %d", i);
        qCritical("a critical one");
    }
    const QByteArray shown = terminal_text(terminal);
    std::fclose(terminal);
    const QByteArray file = read_all(path);
    for (int i = 0; i < 3 * SessionLog::kTerminalWarnings; ++i) {
        const QByteArray text = "W warning " + QByteArray::number(i) + '\n';
        QVERIFY(file.contains(text));
        QCOMPARE(shown.contains(text), i < SessionLog::kTerminalWarnings);
    }
    // Where the rest went, once; and what is critical always.
    QCOMPARE(shown.count("further warnings are in"), 1);
    QVERIFY(shown.contains(QDir::toNativeSeparators(path).toLocal8Bit()));
    QVERIFY(shown.contains("a critical one"));
}

void TestSessionLog::rotation_bounded()
{
    QTemporaryDir dir;
    std::FILE *terminal = std::tmpfile();
    SessionLog::Options o;
    o.dir = dir.path();
    o.max_bytes = 4096;
    o.kept_files = 3;
    o.terminal = terminal;
    QStringList paths;
    for (int run = 0; run < 2; ++run) {  // a second session goes on where the first left
        SessionLog log(o);
        paths = QStringList{log.file_path(0), log.file_path(1), log.file_path(2), log.file_path(3)};
        for (int i = 0; i < 500; ++i)
            qDebug("session %d line %04d", run, i);
    }
    std::fclose(terminal);
    QVERIFY(!QFile::exists(paths.at(3)));
    QByteArray kept;
    for (int n = 2; n >= 0; --n) {
        const QByteArray text = read_all(paths.at(n));
        QVERIFY2(!text.isEmpty(), qPrintable(paths.at(n)));
        QVERIFY2(text.size() <= o.max_bytes, qPrintable(QString::number(text.size())));
        kept += text;
    }
    // Oldest first, the newest last, nothing lost between the files.
    const QList<QByteArray> lines = lines_of(kept);
    QVERIFY(lines.last().endsWith("session 1 line 0499"));
    int expected = lines.first().right(4).toInt();
    for (const QByteArray &line : lines) {
        QVERIFY2(line.endsWith("session 1 line " + QByteArray::number(expected).rightJustified(4, '0')),
                 line.constData());
        ++expected;
    }
}

void TestSessionLog::full_disk()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    std::FILE *terminal = std::tmpfile();
    QString path;
    {
        SessionLog::Options o;
        o.dir = dir.path();
        o.terminal = terminal;
        // Every write to it fails as on a full disk.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), QDir(o.dir).filePath(QStringLiteral("pexo-configurator.log"))));
        SessionLog log(o);
        path = log.file_path();
        for (int i = 0; i < 100; ++i)
            qDebug("line %d", i);
        qWarning("still said");
    }
    const QByteArray shown = terminal_text(terminal);
    std::fclose(terminal);
    // Said once, and the warnings still reach the terminal.
    QCOMPARE(shown.count("cannot be written"), 1);
    QVERIFY(shown.contains(QDir::toNativeSeparators(path).toLocal8Bit()));
    QVERIFY(shown.contains("still said"));
    QVERIFY(!has_debug_line(shown));
}

void TestSessionLog::real_program_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("quiet") << false;
    QTest::newRow("--verbose") << true;
}

// The window as a user starts it: Qt's own debug lines (asked for in the
// environment) go to the file; the terminal gets them only
// with --verbose.
void TestSessionLog::real_program()
{
    QFETCH(bool, verbose);
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.*.debug=true"));
    p.setProcessEnvironment(env);
    p.start(pexo_configurator_program(), verbose ? QStringList{QStringLiteral("--verbose")} : QStringList());
    QVERIFY(p.waitForStarted());
    const QString file = home.filePath(QStringLiteral("data/Pexo/pexo-configurator/logs/pexo-configurator.log"));
    // A line is written to the file, then to the terminal, before the next
    // one: once a debug line has one after it in the file, the terminal has
    // had its turn for it.
    QByteArray first;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<QByteArray> lines = lines_of(read_all(file));
            for (int i = 0; i + 1 < lines.size(); ++i)
                if (lines.at(i).contains(" D qt.")) {
                    first = lines.at(i).mid(24);  // after the time
                    return true;
                }
            return false;
        }(),
        20000);
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    const QByteArray err = p.readAllStandardError();
    QVERIFY(read_all(file).contains("started with Qt"));
    QCOMPARE(has_debug_line(err), verbose);
    QCOMPARE(err.contains(first), verbose);
}

void TestSessionLog::help_names_verbose_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("Russian") << 0 << QStringLiteral("Выводить отладочные сообщения и в терминал");
    QTest::newRow("English") << 1 << QStringLiteral("Print the debug lines on the terminal too");
}

void TestSessionLog::help_names_verbose()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QTemporaryDir home;
    {
        QSettings s(home.filePath(QStringLiteral("config/Pexo/pexo-configurator.conf")), QSettings::IniFormat);
        s.setValue(QStringLiteral("window/language"), language);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    // Answered without a display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(pexo_configurator_program(), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).simplified();
    QVERIFY2(out.contains(QStringLiteral("--verbose")), qPrintable(out));
    QVERIFY2(out.contains(text), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestSessionLog)
#include "tst_session_log.moc"
