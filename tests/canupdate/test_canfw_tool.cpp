// pexo-tool canfw end to end against the update service stand-in, with the
// password on standard input.
#include "can_update_fixture.h"
#include "update_service_sim.h"
#include "test_programs.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCanfwTool : public QObject
{
    Q_OBJECT

private:
    struct Run {
        // Stays -1 if the program does not start, runs too long or crashes. The tests expect 0, 1
        // or 2, so such a run cannot pass for a normal exit.
        int status = -1;
        QString out;
        QString err;
    };

    static Run run(const QStringList &args, const QByteArray &input = QByteArray())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Fixes the locale, so the Russian messages come out as UTF-8 whatever the machine uses;
        // they are decoded as UTF-8 below.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(pexo_tool_program(), QStringList{QStringLiteral("canfw")} + args);
        Run r;
        if (!p.waitForStarted())
            return r;
        p.write(input);
        // Sends end of input. Without it a program that reads until the end would wait until the
        // time limit.
        p.closeWriteChannel();
        // On a timeout the default Run is returned, and the QProcess destructor kills the child.
        if (!p.waitForFinished(30000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void fetch_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("downloaded") << QByteArray("s3cret word\n") << int(Update_service_sim::Fault::None) << 0
                                    << QStringLiteral("CAN processor firmware update downloaded");
        QTest::newRow("CRLF after the password") << QByteArray("s3cret word\r\n")
                                                 << int(Update_service_sim::Fault::None) << 0
                                                 << QStringLiteral("CAN processor firmware update downloaded");
        QTest::newRow("wrong password") << QByteArray("guess\n") << int(Update_service_sim::Fault::None) << 1
                                        << QStringLiteral("Authorization error, wrong login or password");
        QTest::newRow("no updates") << QByteArray("s3cret word\n") << int(Update_service_sim::Fault::EmptyList) << 1
                                    << QStringLiteral("No updates for this processor");
        QTest::newRow("not chunked") << QByteArray("s3cret word\n") << int(Update_service_sim::Fault::NoChunking)
                                     << 1 << QStringLiteral("Error connecting to the CAN-LOG server");
    }

    void fetch()
    {
        QFETCH(QByteArray, password);
        QFETCH(int, fault);
        QFETCH(int, status);
        QFETCH(QString, text);
        Update_service_sim sim;
        QVERIFY(sim.start());
        sim.set_account("engineer@depot", "s3cret word");
        sim.set_fault(Update_service_sim::Fault(fault));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("can.bin"));
        // The address to connect to and the name for the Host header are separate options, and
        // serial 42 sets this record apart from the default one. The password goes through
        // standard input, so it is not among the arguments.
        const Run r = run({"--bootinfo", QString::fromLatin1(sample_boot_info_hex(42)), "--login", "engineer@depot",
                           "--password-stdin", "--service", QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                           "--host", "canlog.example.org", "-o", out},
                          password);
        QCOMPARE(r.status, status);
        // The success text belongs on standard output, errors on standard error.
        QVERIFY2((status == 0 ? r.out : r.err).contains(text), qPrintable(r.out + r.err));
        QVERIFY(!(r.out + r.err).contains(QStringLiteral("s3cret")));
        // A failed download must leave no file behind, not even an empty one.
        QCOMPARE(QFile::exists(out), status == 0);
        if (status == 0) {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), sim.last_image());
        }
        const QList<QByteArray> sent = sim.requests();
        QVERIFY(!sent.isEmpty());
        // The header carries the name from --host, not the loopback address used for the
        // connection.
        QVERIFY(sent[0].contains("\r\nHost: canlog.example.org\r\n"));
        // The '@' of the login is sent as %40, and the record follows with its first bytes 01 and
        // 02.
        QVERIFY(sent[0].startsWith("GET /authorization.php?login=engineer%40depot&c5=01%2002%20"));
        QVERIFY(sent[0].contains("&device_id=42 HTTP/1.1\r\n"));
    }

    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("args");
        const QString hex = QString::fromLatin1(sample_boot_info_hex());
        // A record is 36 bytes, or 72 hex digits; 70 digits are one byte short.
        QTest::newRow("short record") << QStringList{"--bootinfo", hex.left(70), "--login", "a", "--password-stdin",
                                                     "-o", "x.bin"};
        // The right length but no hex digits, so a check of the length alone would let it through.
        QTest::newRow("not hex") << QStringList{"--bootinfo", QString(72, QLatin1Char('g')), "--login", "a",
                                                "--password-stdin", "-o", "x.bin"};
        QTest::newRow("no output") << QStringList{"--bootinfo", hex, "--login", "a", "--password-stdin"};
        QTest::newRow("no login") << QStringList{"--bootinfo", hex, "--password-stdin", "-o", "x.bin"};
        // An address alone is refused: --service needs a port too.
        QTest::newRow("bad service") << QStringList{"--bootinfo", hex, "--login", "a", "--password-stdin",
                                                    "--service", "127.0.0.1", "-o", "x.bin"};
        // Put into a request, this value would add a header line of its own, so it has to be
        // refused as an argument.
        QTest::newRow("header in host") << QStringList{"--bootinfo", hex, "--login", "a", "--password-stdin",
                                                       "--host", "a\r\nX-Evil: 1", "-o", "x.bin"};
        QTest::newRow("stray argument") << QStringList{"--bootinfo", hex, "--login", "a", "--password-stdin",
                                                       "-o", "x.bin", "extra"};
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        // The password is supplied in all rows, so a missing one cannot be the reason for the
        // failure.
        const Run r = run(args, "pw\n");
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.startsWith(QStringLiteral("pexo-tool canfw: ")));
        // The relative name is looked up in the directory the child inherits from the test, so a
        // leftover x.bin there would fail this check.
        QVERIFY(!QFile::exists(QStringLiteral("x.bin")));
    }

    void verbose_log_keeps_secrets()
    {
        Update_service_sim sim;
        QVERIFY(sim.start());
        sim.set_account("engineer", "s3cret word");
        // A distinctive session id, so that finding it in the log can only mean it was written
        // there.
        sim.set_session("sessXYZ123", "2");
        QTemporaryDir dir;
        const Run r = run({"--bootinfo", QString::fromLatin1(sample_boot_info_hex()), "--login", "engineer",
                           "--password-stdin", "--service", QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                           "--verbose", "-o", dir.filePath(QStringLiteral("can.bin"))},
                          "s3cret word\n");
        QCOMPARE(r.status, 0);
        // Proves that --verbose took effect; the checks for absent text below mean little without
        // it.
        QVERIFY(r.err.contains(QStringLiteral("got auth_key:")));
        QVERIFY(r.err.contains(QStringLiteral("file downloading success, file_size: 4096 bytes")));
        QVERIFY(!r.err.contains(QStringLiteral("sessXYZ123")));
        QVERIFY(!r.err.contains(QStringLiteral("s3cret")));
        // Also rules out logging the second request as it is sent, since that query carries the
        // login answer in auth.
        QVERIFY(!r.err.contains(QStringLiteral("auth=")));
    }

    void no_service()
    {
        Update_service_sim sim;
        QVERIFY(sim.start());
        const quint16 port = sim.port();
        sim.stop();
        QTemporaryDir dir;
        const Run r = run({"--bootinfo", QString::fromLatin1(sample_boot_info_hex()), "--login", "a",
                           "--password-stdin", "--service", QStringLiteral("127.0.0.1:%1").arg(port), "-o",
                           dir.filePath(QStringLiteral("can.bin"))},
                          "pw\n");
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains(QStringLiteral("Error connecting to the CAN-LOG server")));
    }
};

QTEST_GUILESS_MAIN(TestCanfwTool)
#include "test_canfw_tool.moc"
