// pexo-tool device ... can-update as a service engineer runs it: the tool in its
// own process, a simulated tracker behind the simulated relay, the update
// service stand-in on loopback, and every byte the tool sends to the relay
// recorded on the way.
#include "../link/sim_host.h"
#include "run_tool.h"
#include "test_programs.h"

#include "settings_signature.h"
#include "sim_packet.h"
#include "update_service_sim.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <map>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Names the simulated tracker and is also passed as --device, so the tool asks the relay for the
// very tracker the test set up.
const QByteArray kImei = "869311000000001";
const QByteArray kLogin = "engineer@depot";
// The tests search everything the tool prints for this text, so it has to be something no ordinary
// message contains.
const QByteArray kPassword = "s3cret word";
// The packet type, read at offset 2 of a framed packet, that canpro_upload() and chunk_packets()
// pick out.
constexpr quint8 kChunkPacket = 3;

// Sits between the tool and the relay server and keeps what the tool sends.
class RecordingProxy : public QObject
{
public:
    // Listens before returning, on a port the system picks, so port() can go straight into the
    // tool's arguments.
    explicit RecordingProxy(quint16 relay_port) : relay_port_(relay_port)
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *client = server_.nextPendingConnection()) {
                // A child of the client socket: deleting the client after it disconnects deletes
                // this one too, which closes the relay's side.
                auto *relay = new QTcpSocket(client);
                connect(client, &QTcpSocket::readyRead, relay, [this, client, relay] {
                    const QByteArray bytes = client->readAll();
                    // Recorded before it is passed on. Every connection adds to the same buffer,
                    // in order of arrival; the relay's answers are forwarded without being kept.
                    sent_ += bytes;
                    relay->write(bytes);
                });
                connect(relay, &QTcpSocket::readyRead, client, [client, relay] { client->write(relay->readAll()); });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                // Passes a line dropped by the relay on to the tool, which otherwise would still
                // see an open connection; the "drop" row depends on it.
                connect(relay, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                relay->connectToHost(QHostAddress::LocalHost, relay_port_);
                // Bytes written before the connection is made wait in the socket.
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return server_.serverPort(); }

    // The "CANPRO" file as the chunks the tool sent carry it, in order.
    QByteArray canpro_upload() const
    {
        // Keyed by the 16-bit value at offset 15, so the map puts the pieces in order whatever
        // order they were sent in, and a piece sent again replaces the first copy instead of
        // doubling it.
        std::map<quint16, QByteArray> chunks;
        for (const QByteArray &p : packets(kChunkPacket)) {
            // The name fills ten bytes from offset 3 and is padded with zeros: "CANPRO" and four
            // zeros are cut to six bytes. A name with no zero in it is kept at its full length.
            QByteArray name = p.mid(3, 10);
            name.truncate(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
            if (name != "CANPRO")
                continue;
            // Offset 13 holds the length of the data, which starts at offset 19.
            chunks[sim_get16(p, 15)] = p.mid(19, sim_get16(p, 13));
        }
        QByteArray file;
        for (const auto &c : chunks)
            file += c.second;
        return file;
    }
    // Counts chunks of any file, not just "CANPRO", so that zero means no file transfer was begun
    // at all.
    int chunk_packets() const { return packets(kChunkPacket).size(); }

private:
    QList<QByteArray> packets(quint8 type) const
    {
        // A fresh framer reads the whole recording from its start on each call, so calls do not
        // depend on one another and can be made while bytes still arrive.
        SimFramer framer;
        int dropped = 0;
        QList<QByteArray> found;
        for (const QByteArray &p : framer.feed(sent_, &dropped))
            if (p.size() > 2 && quint8(p.at(2)) == type)
                found << p;
        return found;
    }

    QTcpServer server_;
    quint16 relay_port_;
    QByteArray sent_;
};

// pexo-tool running while the test goes on serving its own sockets; its
// standard error on a pipe, or on a terminal (a raw pseudo-terminal).
class ToolRun
{
public:
    // Returns with the tool started, its input queued and its standard input set to close. The
    // test then has to keep its event loop turning, since the proxy answers the tool from this
    // same thread.
    ToolRun(const QStringList &args, const QByteArray &input, bool terminal = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Fixes the child's locale whatever the machine's own is; err() and out() decode what it
        // prints as UTF-8.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p_.setProcessEnvironment(env);
        if (terminal) {
            char name[256] = {};
            termios raw{};
            ::cfmakeraw(&raw);
            // Raw mode turns off output processing, so '\n' is not turned into "\r\n" and the test
            // can tell a rewritten line from a finished one. When no terminal is opened master_
            // stays -1, and err() reads the pipe.
            if (::openpty(&master_, &slave_, name, &raw, nullptr) == 0) {
                ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
                p_.setStandardErrorFile(QString::fromLocal8Bit(name));
            }
        }
        // in_english() adds "--lang en" unless the arguments already choose a language, so tests
        // that pass none can compare English messages.
        p_.start(pexo_tool_program(), in_english(args));
        p_.waitForStarted();
        p_.write(input);
        // The channel closes once the queued input is written, giving the tool an end of file.
        // With empty input that end is the first thing it reads.
        p_.closeWriteChannel();
    }
    ~ToolRun()
    {
        // A failed QVERIFY returns from the test in the middle of a run, so the tool may still be
        // going here; it is killed and reaped before its sockets' other ends go away.
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
        if (master_ >= 0) {
            ::close(master_);
            ::close(slave_);
        }
    }
    bool finished() const { return p_.state() == QProcess::NotRunning; }
    // Standard error so far (reading it also keeps a terminal from filling up).
    QString err()
    {
        if (master_ < 0) {
            // Raw bytes are gathered and decoded together below, so a Cyrillic letter split
            // between two reads still comes out whole.
            err_bytes_ += p_.readAllStandardError();
        } else {
            char buffer[4096];
            ssize_t n;
            // The master is non-blocking, so read() returns -1 when nothing is waiting. A blocking
            // read would stop the event loop that the proxy runs on.
            while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
                err_bytes_.append(buffer, int(n));
        }
        return QString::fromUtf8(err_bytes_);
    }
    QString out()
    {
        out_ += QString::fromUtf8(p_.readAllStandardOutput());
        return out_;
    }
    // The exit status once finished; -1 when it did not finish in time.
    int wait(int timeout_ms = 60000)
    {
        // Waits by running the event loop, which both carries the tool's traffic through the proxy
        // and lets QProcess notice the exit.
        if (!QTest::qWaitFor([this] { return finished(); }, timeout_ms))
            return -1;
        // Takes in the last of standard error, and the next line the last of standard output, so
        // both are complete for the checks that follow.
        show_sanitizer_report(err());
        out();
        return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -2;
    }

private:
    QProcess p_;
    QByteArray err_bytes_;
    QString out_;
    // The test keeps its own slave end open as well: on Linux, reading the master once the last
    // slave has closed fails with an error instead of reporting no data yet.
    int master_ = -1, slave_ = -1;
};

// The window's texts in the language asked for, as the catalogue has them.
QString window_text(const QString &lang, const char *source, const char *english)
{
    // The source texts are the Russian ones, so any language but "en" gets them unchanged.
    if (lang != QLatin1String("en"))
        return QString::fromUtf8(source);
    QTranslator catalogue;
    const QString t = catalogue.load(QStringLiteral(":/QtLanguage_en.qm")) ? catalogue.translate("MainWindow", source)
                                                                            : QString();
    // The English given by the caller stands in when the catalogue does not load or has no entry
    // for the text.
    return t.isEmpty() ? QString::fromUtf8(english) : t;
}

// The line end is trimmed off so that callers can add '\n' for a pipe or '\r' for a terminal. With
// the fallback text, 37 gives "CAN processor update: 37 %".
QString percent_line(const QString &lang, int percent)
{
    return window_text(lang, "Процент обновления ПО CAN процессора: %1\n", "CAN processor update: %1 %\n")
        .trimmed()
        .arg(percent);
}

// What the tracker is to receive: the service's image behind the signed header.
QByteArray signed_canpro(const QByteArray &image)
{
    // The header is 16 bytes, the name and ten zeros. The signature covers header and image
    // together and goes in front: for a 4096-byte image, 4112 bytes are signed.
    QByteArray file = QByteArray("CANPRO", 6) + QByteArray(10, '\0') + image;
    return settings_signature(file) + file;
}

} // namespace

class TestPexoToolCanUpdate : public QObject
{
    Q_OBJECT

private slots:
    void update_data();
    void update();
    void refused_data();
    void refused();
    void usage_data();
    void usage();

private:
    // `before` takes options of "device" itself, such as --lang, and `after` those of can-update,
    // such as --timeout. The password is left to standard input.
    QStringList args(quint16 relay_port, quint16 service_port, const QStringList &before = {},
                     const QStringList &after = {}) const
    {
        return QStringList{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(relay_port), "--device",
                           QString::fromLatin1(kImei)}
               + before
               + QStringList{"can-update", "--login", QString::fromLatin1(kLogin), "--password-stdin", "--service",
                             QStringLiteral("127.0.0.1:%1").arg(service_port), "--host", "canlog.example.org"}
               + after;
    }
};

// A whole update: the image fetched, sent, the reflash followed to 100 % and
// the new version shown.
void TestPexoToolCanUpdate::update_data()
{
    QTest::addColumn<int>("image_size");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("terminal");
    QTest::newRow("4 KiB image") << 4096 << "ru" << false;
    // 70001 is more than 65535, so a byte count kept in 16 bits anywhere on the way would lose
    // part of the image.
    QTest::newRow("image over 64 KiB, signed whole") << 70001 << "ru" << false;
    QTest::newRow("in English") << 4096 << "en" << false;
    QTest::newRow("on a terminal") << 4096 << "ru" << true;
}

void TestPexoToolCanUpdate::update()
{
    QFETCH(int, image_size);
    QFETCH(QString, lang);
    QFETCH(bool, terminal);
    // The tracker's clock stands still unless the test moves it: the reflash
    // climbs 20 % a second of that clock.
    std::atomic<qint64> clock_ms{0};
    // Declared after clock_ms and so destroyed before it: the tracker's clock function holds a
    // reference to that variable.
    SimHost host;
    SimTracker *tracker = host.add_tracker(36, kImei);
    tracker->set_clock([&clock_ms] { return clock_ms.load(); });
    const quint16 relay_port = host.start_relay();
    QVERIFY(relay_port != 0);
    RecordingProxy proxy(relay_port);
    Update_service_sim service;
    QVERIFY(service.start());
    service.set_account(kLogin, kPassword);
    service.set_image_size(image_size);

    // Declared last, so that on an early return the tool is killed while the proxy, the service
    // and the host still exist.
    ToolRun run(args(proxy.port(), service.port(), {"--lang", lang}), kPassword + "\n", terminal);
    // Ends as soon as the tool exits, too, so that a failure shows its own message at once instead
    // of after a minute. Calling err() on each turn keeps the terminal drained.
    QVERIFY2(QTest::qWaitFor([&] {
                 run.err();
                 return tracker->stats().canpro_accepted == 1 || run.finished();
             }, 60000),
             qPrintable(run.err()));
    // With the clock still at 0 the reflash cannot complete, so a tool that has ended by now has
    // failed.
    QVERIFY2(!run.finished(), qPrintable(run.err()));
    // 37.5 %, 80 %, then done; each step waits until the tool has seen the last.
    for (const auto &step : {std::make_pair(1875, 37), std::make_pair(4000, 80)}) {
        // 1875 ms at 20 % a second is 37.5 %, shown as 37. The clock then rests, so the reading
        // cannot move on before the tool has printed it.
        clock_ms = step.first;
        QVERIFY2(QTest::qWaitFor([&] { return run.err().contains(percent_line(lang, step.second))
                                              || run.finished(); }, 30000),
                 qPrintable(run.err()));
    }
    // 5000 ms at 20 % a second is 100 %, which lets the tool finish.
    clock_ms = 5000;
    const int status = run.wait(30000);
    QVERIFY2(status == 0, qPrintable(QStringLiteral("%1\n%2").arg(status).arg(run.err())));

    // The simulated co-processor: hard 3, model 0x5A, version 23 before, 24 after.
    const QString version = window_text(lang, "Версия процессора: X0%1-%2-%3\n", "Processor version: X0%1-%2-%3\n");
    // An exact match: standard output holds just the version line, ending in X03-5a-24, while
    // progress goes to standard error.
    QCOMPARE(run.out(), version.arg(3).arg(QStringLiteral("5a"), QStringLiteral("24")));
    QVERIFY2(run.err().contains(percent_line(lang, 100) + '\n'), qPrintable(run.err()));
    QVERIFY(run.err().indexOf(percent_line(lang, 37)) < run.err().indexOf(percent_line(lang, 80)));
    // A pipe gets one line a reading; a terminal one line rewritten in place.
    for (int percent : {37, 80})
        QCOMPARE(run.err().contains(percent_line(lang, percent) + '\n'), !terminal);
    // The two readings must follow each other directly, which holds because the clock jumps from
    // one to the other with no value between.
    if (terminal)
        QVERIFY(run.err().contains(percent_line(lang, 37) + '\r' + percent_line(lang, 80) + '\r'));
    QVERIFY(run.err().contains(window_text(lang, "Обновление ПО CAN-процессора загружено",
                                           "CAN processor firmware update downloaded")));
    QVERIFY(!(run.out() + run.err()).contains(QString::fromLatin1(kPassword)));

    const SimTrackerStats stats = tracker->stats();
    QCOMPARE(stats.canpro_accepted, 1);
    QCOMPARE(stats.uploads_refused, 0);
    QCOMPARE(service.last_image().size(), image_size);
    // Compares the bytes seen on the wire with a file built here from the service's image, apart
    // from the simulated tracker's own decision to accept it.
    QCOMPARE(proxy.canpro_upload(), signed_canpro(service.last_image()));
}

// Every way the update ends early, and what reaches the tracker by then.
void TestPexoToolCanUpdate::refused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("password");
    // A Fault of the service as an int, or -1 for a service stopped before the tool starts.
    QTest::addColumn<int>("service_fault");
    QTest::addColumn<QString>("tracker_fault");
    QTest::addColumn<QString>("after_upload");  // "", "drop": the relay drops the line, "stall": no progress
    // In these rows 5 is a lost connection, 2 a device type that cannot be updated, and 1 the
    // other failures.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("service_asked");
    QTest::addColumn<QString>("image");       // what reached the tracker: none, part, whole

    const QByteArray good = kPassword + "\n";
    const int none = int(Update_service_sim::Fault::None);
    const QString auth = QStringLiteral("Authorization error, wrong login or password");
    const QString server = QStringLiteral("Error connecting to the CAN-LOG server");
    QTest::newRow("wrong password") << 36 << QByteArray("guess\n") << none << "" << "" << 1 << auth << true << "none";
    QTest::newRow("no firmware for this co-processor")
        << 36 << good << int(Update_service_sim::Fault::EmptyList) << "" << "" << 1
        << QStringLiteral("No updates for this processor") << true << "none";
    QTest::newRow("service answers 404")
        << 36 << good << int(Update_service_sim::Fault::WrongStatus) << "" << "" << 1 << server << true << "none";
    // The tool reports a short image with the same text as a wrong password.
    QTest::newRow("image too short")
        << 36 << good << int(Update_service_sim::Fault::ShortImage) << "" << "" << 1 << auth << true << "none";
    QTest::newRow("service gone") << 36 << good << -1 << "" << "" << 1 << server << false << "none";
    QTest::newRow("device type without a CAN co-processor")
        << 37 << good << none << "" << "" << 2 << QStringLiteral("device type 37 has no CAN co-processor") << false
        << "none";
    QTest::newRow("co-processor information invalid")
        << 36 << good << none << "partial-reads" << "" << 1
        << QStringLiteral("Error reading the CAN processor information") << false << "none";
    QTest::newRow("line lost in the middle of the image")
        << 36 << good << none << "disconnect-mid-file" << "" << 5 << QStringLiteral("device was lost") << true
        << "part";
    QTest::newRow("relay drops the line while the co-processor reflashes")
        << 36 << good << none << "" << "drop" << 5 << QStringLiteral("lost during the CAN co-processor update")
        << true << "whole";
    // The "2 s" in the text comes from the --timeout 2 that refused() passes; change them
    // together.
    QTest::newRow("no progress") << 36 << good << none << "" << "stall" << 1
                                 << QStringLiteral("made no progress for 2 s") << true << "whole";
}

void TestPexoToolCanUpdate::refused()
{
    QFETCH(int, type);
    QFETCH(QByteArray, password);
    QFETCH(int, service_fault);
    QFETCH(QString, tracker_fault);
    QFETCH(QString, after_upload);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, service_asked);
    QFETCH(QString, image);
    // Not moved anywhere in this test, so an upload that is accepted stays at the start of its
    // reflash until the line drops or the tool gives up.
    std::atomic<qint64> clock_ms{0};
    SimHost host;
    SimTracker *tracker = host.add_tracker(type, kImei);
    tracker->set_clock([&clock_ms] { return clock_ms.load(); });
    if (!tracker_fault.isEmpty()) {
        SimFault fault;
        QVERIFY(sim_fault_from_name(tracker_fault, &fault));
        SimFaults faults;
        faults.set(fault);
        tracker->set_faults(faults);
    }
    const quint16 relay_port = host.start_relay();
    QVERIFY(relay_port != 0);
    RecordingProxy proxy(relay_port);
    Update_service_sim service;
    QVERIFY(service.start());
    service.set_account(kLogin, kPassword);
    // Read while the service is running, so that the "service gone" row still has an address to
    // give the tool, one where nothing listens any more.
    const quint16 service_port = service.port();
    if (service_fault < 0)
        service.stop();
    else
        service.set_fault(Update_service_sim::Fault(service_fault));

    ToolRun run(args(proxy.port(), service_port, {}, {"--timeout", "2"}), password);
    // Waits until the tracker has accepted the whole file, so that the drop falls in the reflash
    // and not in the upload.
    if (!after_upload.isEmpty()) {
        QVERIFY2(QTest::qWaitFor([&] { return tracker->stats().canpro_accepted == 1 || run.finished(); }, 60000),
                 qPrintable(run.err()));
        if (after_upload == QLatin1String("drop"))
            host.drop_all();
        // "stall": the tracker's clock stays where it is, and so does the percentage.
    }
    const int got = run.wait(60000);
    QVERIFY2(got == status, qPrintable(QStringLiteral("%1\n%2").arg(got).arg(run.err())));
    QVERIFY2(run.err().contains(text), qPrintable(run.err()));
    // No version line, nor anything else, may appear on standard output when the update fails.
    QVERIFY(run.out().isEmpty());
    QVERIFY(!(run.out() + run.err()).contains(QString::fromLatin1(kPassword)));
    QCOMPARE(!service.requests().isEmpty(), service_asked);
    // "part" expects 0 here just as "none" does: a file cut short is not accepted.
    QCOMPARE(tracker->stats().canpro_accepted, image == QLatin1String("whole") ? 1 : 0);
    if (image == QLatin1String("none"))
        QCOMPARE(proxy.chunk_packets(), 0);  // not one piece of a file went out
}

void TestPexoToolCanUpdate::usage_data()
{
    QTest::addColumn<QStringList>("can_args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");
    QTest::newRow("no login") << QStringList{"--password-stdin"} << kPassword + "\n" << "needs --login";
    QTest::newRow("login without a value") << QStringList{"--login"} << QByteArray() << "--login needs a value";
    QTest::newRow("stray argument") << QStringList{"--login", "a", "--password-stdin", "now"} << kPassword + "\n"
                                    << "unknown argument 'now'";
    QTest::newRow("service without a port") << QStringList{"--login", "a", "--password-stdin", "--service", "10.0.0.1"}
                                            << kPassword + "\n" << "ADDRESS:PORT";
    // A line break in the host name would end that header and begin another in the request, so the
    // name has to be refused.
    QTest::newRow("header in the host name") << QStringList{"--login", "a", "--password-stdin", "--host",
                                                            "a\r\nX-Evil: 1"}
                                             << kPassword + "\n" << "host name";
    QTest::newRow("no time limit") << QStringList{"--login", "a", "--password-stdin", "--timeout", "0"}
                                   << kPassword + "\n" << "--timeout";
    // The input closes with nothing written, so the tool meets the end of file where the password
    // should be.
    QTest::newRow("nothing on standard input") << QStringList{"--login", "a", "--password-stdin"} << QByteArray()
                                               << "no password";
}

// Bad usage ends before any device or service is reached.
void TestPexoToolCanUpdate::usage()
{
    QFETCH(QStringList, can_args);
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QTcpServer relay;  // listening, so that a connection attempt would be seen
    QVERIFY(relay.listen(QHostAddress::LocalHost));
    // Built by hand and not with args(), which would supply the login and --password-stdin that
    // some rows leave out.
    ToolRun run(QStringList{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(relay.serverPort()), "--device",
                            QString::fromLatin1(kImei), "can-update"} + can_args,
                input);
    QCOMPARE(run.wait(30000), 2);
    QVERIFY2(run.err().contains(text), qPrintable(run.err()));
    // Nothing takes connections from this server, so one made during the run would still be
    // pending; the event loop that wait() ran gave the server the chance to notice it.
    QVERIFY(!relay.hasPendingConnections());
}

// A core application without a GUI: sockets and processes get their event loop, and no display is
// needed.
QTEST_GUILESS_MAIN(TestPexoToolCanUpdate)
#include "tst_pexo_tool_can_update.moc"
