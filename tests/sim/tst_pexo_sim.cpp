// pexo-sim as a fleet job's test meets it: a process with a relay port, a
// banner, a counts file and signals, seen through a relay client that speaks
// the protocol.
#include "relay_peer.h"
#include "sim_client.h"

#include "tool/sim_process.h"

#include "device_data.h"
#include "pexo_config.h"
#include "settings_signature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace sim_client;

namespace {

constexpr quint16 kParamFirmwareVersion = 2;
constexpr quint16 kParamImei = 5;

// A pexo-sim run, stopped when the test leaves.
struct Sim {
    QProcess process;
    SimBanner banner;
    QString out;  // what it printed after its banner

    ~Sim() { stop_sim(process); }
    bool start(const QStringList &args) { return start_sim(process, args, &banner); }
    // Waits until it printed `line` (after the banner).
    bool printed(const QString &line)
    {
        return QTest::qWaitFor([&] {
            out += QString::fromUtf8(process.readAllStandardOutput());
            return out.split(QLatin1Char('\n')).contains(line);
        }, 10000);
    }
    // What it printed before is left behind: printed() waits for what follows.
    void signal(int sig)
    {
        out.clear();
#ifdef Q_OS_WIN
        Q_UNUSED(sig);
#else
        ::kill(pid_t(process.processId()), sig);
#endif
    }
};

QByteArray until_zero(const QByteArray &field)
{
    const int zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}

bool login(RelayPeer &c)
{
    return pin_answer(c.ask(pin(pexo_config::default_pin))) == 1;
}

// A text parameter of the connected tracker, up to its terminating zero.
QByteArray read_text(RelayPeer &c, quint16 id)
{
    const QByteArray r = c.ask(read(id, id));
    return result_of(r) == 1 ? until_zero(value_of(r)) : QByteArray("(no answer)");
}

QJsonObject read_counts(QIODevice &file)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("counts file: %s", qPrintable(error.errorString()));
    return doc.object();
}

QJsonObject read_counts(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return read_counts(f);
}

QJsonObject counted(int settings, int firmware, int canpro, int commands, int last_command, int connections,
                    int base_downloads = 0)
{
    return QJsonObject{{"settings_applied", settings}, {"firmware_accepted", firmware},
                       {"canpro_accepted", canpro},    {"commands", commands},
                       {"last_command", last_command}, {"connections", connections},
                       {"base_downloads", base_downloads}};
}

QByteArray signed_image(const QByteArray &body)
{
    return settings_signature(body) + body;
}

QByteArray settings_blob()
{
    DeviceData mine;
    mine.apply_device_type(36);
    return mine.build_settings_blob();
}

} // namespace

class TestPexoSim : public QObject
{
    Q_OBJECT

private slots:
    void fleet_listed_by_identifier_data();
    void fleet_listed_by_identifier();
    void misrouted_connect_reaches_the_other_tracker();
    void duplicates_listed();
    void counts_show_what_reached_each_tracker_data();
    void counts_show_what_reached_each_tracker();
    void outage_refuses_then_accepts_on_the_same_port();
    void firmware_version_follows_an_accepted_firmware();
};

void TestPexoSim::fleet_listed_by_identifier_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("by IMEI") << false;
    QTest::newRow("named") << true;
}

// The relay lists the fleet under the identifiers the banner shows, and each
// tracker reports the IMEI the banner gives it.
void TestPexoSim::fleet_listed_by_identifier()
{
    QFETCH(bool, named);
    Sim sim;
    QVERIFY(sim.start(named ? QStringList{"--trackers", "3", "--named-ids"} : QStringList{"--trackers", "3"}));
    const QStringList expected_imeis{"869312000000001", "869312000000002", "869312000000003"};
    QCOMPARE(sim.banner.imeis, expected_imeis);
    QCOMPARE(sim.banner.trackers,
             named ? QStringList({"unit-0001", "unit-0002", "unit-0003"}) : expected_imeis);

    RelayPeer c;
    QVERIFY(c.open(sim.banner.port));
    QStringList listed;
    for (const QByteArray &r : list_records(c.list()))
        listed << QString::fromLatin1(record_identifier(r));
    QCOMPARE(listed, sim.banner.trackers);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(c.connect_result(sim.banner.trackers[i].toLatin1()), int(CONNECT_OK));
        QVERIFY(login(c));
        QCOMPARE(read_text(c, kParamImei), sim.banner.imeis[i].toLatin1());
    }
}

// A relay that keeps a tracker under another's identifier: the list shows
// each entry as itself, a connect reaches the other tracker and holds it busy.
void TestPexoSim::misrouted_connect_reaches_the_other_tracker()
{
    QTemporaryDir dir;
    const QString counts = dir.filePath("counts.json");
    Sim sim;
    QVERIFY(sim.start({"--trackers", "3", "--named-ids", "--misroute", "unit-0001=unit-0003", "--misroute",
                       "unit-0002=unit-0003", "--counts", counts}));
    const QStringList imeis = sim.banner.imeis;
    QCOMPARE(imeis.size(), 3);

    RelayPeer a, b;
    QVERIFY(a.open(sim.banner.port));
    QVERIFY(b.open(sim.banner.port));
    const QList<QByteArray> records = list_records(a.list());
    QCOMPARE(records.size(), 3);
    QCOMPARE(record_identifier(records[0]), QByteArray("unit-0001"));
    QVERIFY(records[0].mid(16).startsWith("Fleet unit 1,"));

    QCOMPARE(a.connect_result("unit-0001"), int(CONNECT_OK));
    QVERIFY(login(a));
    QCOMPARE(read_text(a, kParamImei), imeis[2].toLatin1());
    // Held through unit-0001, unit-0003's tracker is busy under either name.
    QCOMPARE(b.connect_result("unit-0003"), int(CONNECT_BUSY));
    QCOMPARE(b.connect_result("unit-0002"), int(CONNECT_BUSY));
    QCOMPARE(b.connect_result("unit-0001"), int(CONNECT_BUSY));

    a.send(build_packet(MSG_CLOSE, QByteArray()));
    QCOMPARE(list_count(a.list()), 3);  // the close was served before the list
    QCOMPARE(b.connect_result("unit-0002"), int(CONNECT_OK));
    QVERIFY(login(b));
    QCOMPARE(read_text(b, kParamImei), imeis[2].toLatin1());

    const QJsonObject seen = read_counts(counts);
    QCOMPARE(seen.value(imeis[0]).toObject(), counted(0, 0, 0, 0, 0, 0));
    QCOMPARE(seen.value(imeis[1]).toObject(), counted(0, 0, 0, 0, 0, 0));
    QCOMPARE(seen.value(imeis[2]).toObject(), counted(0, 0, 0, 0, 0, 2));
}

void TestPexoSim::duplicates_listed()
{
    Sim sim;
    QVERIFY(sim.start({"--trackers", "3", "--named-ids", "--duplicate", "unit-0002", "--duplicate", "unit-0002",
                       "--duplicate", "unit-0003"}));
    RelayPeer c;
    QVERIFY(c.open(sim.banner.port));
    const QByteArray list = c.list();
    QCOMPARE(list_count(list), 6);
    const QList<QByteArray> records = list_records(list);
    QCOMPARE(records.size(), 6);
    QList<QByteArray> ids;
    for (const QByteArray &r : records)
        ids << record_identifier(r);
    QCOMPARE(ids.mid(0, 3), (QList<QByteArray>{"unit-0001", "unit-0002", "unit-0003"}));
    QCOMPARE(ids.count("unit-0002"), 3);
    QCOMPARE(ids.count("unit-0003"), 2);
    for (const QByteArray &r : records)
        QCOMPARE(r, records[ids.indexOf(record_identifier(r))]);  // the same entry each time
    QCOMPARE(c.connect_result("unit-0002"), int(CONNECT_OK));
    QVERIFY(login(c));
    QCOMPARE(read_text(c, kParamImei), sim.banner.imeis[1].toLatin1());
}

void TestPexoSim::counts_show_what_reached_each_tracker_data()
{
    QTest::addColumn<QByteArray>("file");  // uploaded ("BASE": downloaded), or empty for a command
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("last_ack");
    QTest::addColumn<QJsonObject>("expected");
    const QByteArray canpro = QByteArray("CANPRO", 6) + QByteArray(10, '\0') + QByteArray(1500, 'c');
    QTest::newRow("settings") << QByteArray("SETTINGS") << settings_blob() << 0 << counted(1, 0, 0, 0, 0, 1);
    QTest::newRow("firmware") << QByteArray("FIRMWARE") << signed_image(QByteArray(2000, 'f')) << 0
                              << counted(0, 1, 0, 0, 0, 1);
    QTest::newRow("firmware refused") << QByteArray("FIRMWARE") << (QByteArray(8, '\0') + QByteArray(2000, 'f'))
                                      << 2 << counted(0, 0, 0, 0, 0, 1);
    QTest::newRow("CAN image") << QByteArray("CANPRO") << signed_image(canpro) << 0 << counted(0, 0, 1, 0, 0, 1);
    QTest::newRow("blinker flash") << QByteArray() << QByteArray() << 1 << counted(0, 0, 0, 1, 9, 1);
    QTest::newRow("settings download") << QByteArray("BASE") << QByteArray() << 0 << counted(0, 0, 0, 0, 0, 1, 1);
}

// The file is there from the start, shows each accepted upload and command
// before the tracker's answer arrives, and is replaced whole: a reader that
// opened it before keeps a whole file, the one it opened.
void TestPexoSim::counts_show_what_reached_each_tracker()
{
#ifdef Q_OS_WIN
    QSKIP("counts the pty tracker's exchanges too, and Windows has no pseudo-terminals");
#endif
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, content);
    QFETCH(int, last_ack);
    QFETCH(QJsonObject, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("counts.json");
    Sim sim;
    QVERIFY(sim.start({"--trackers", "2", "--pty", "--counts", path}));
    const QStringList imeis = sim.banner.imeis;
    QJsonObject start = read_counts(path);
    QCOMPARE(start.size(), 3);  // the pty tracker too
    for (const QString &imei : imeis) {
        QCOMPARE(start.value(imei).toObject(), counted(0, 0, 0, 0, 0, 0));
        start.remove(imei);
    }
    QCOMPARE(start.size(), 1);
    QCOMPARE(start.begin().value().toObject(), counted(0, 0, 0, 0, 0, 0));

    RelayPeer c;
    QVERIFY(c.open(sim.banner.port));
    QCOMPARE(c.connect_result(sim.banner.trackers[0].toLatin1()), int(CONNECT_OK));
    QVERIFY(login(c));
    QCOMPARE(read_counts(path).value(imeis[0]).toObject(), counted(0, 0, 0, 0, 0, 1));

    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    if (file.isEmpty()) {
        QCOMPARE(result_of(c.ask(request(7, 9))), last_ack);
    } else if (file == "BASE") {
        const QList<int> results = c.download(file);
        QVERIFY(results.size() > 2);  // its pieces, each one of the same download
        QCOMPARE(results.last(), last_ack);
    } else {
        const QList<int> acks = c.upload(file, content);
        QVERIFY(!acks.isEmpty());
        QCOMPARE(acks.last(), last_ack);
    }
    const QJsonObject now = read_counts(path);
    QCOMPARE(now.value(imeis[0]).toObject(), expected);
    QCOMPARE(now.value(imeis[1]).toObject(), counted(0, 0, 0, 0, 0, 0));
    QCOMPARE(read_counts(before).value(imeis[0]).toObject(), counted(0, 0, 0, 0, 0, 1));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"counts.json"});  // nothing left beside it
}

// The relay crashes on SIGUSR1: its clients are cut off without MSG_CLOSE and
// new ones refused, until SIGUSR2 has it listen again on the same port.
void TestPexoSim::outage_refuses_then_accepts_on_the_same_port()
{
#ifdef Q_OS_WIN
    QSKIP("the relay's crash and return are asked for with SIGUSR1 and SIGUSR2, which Windows does not have");
#else
    Sim sim;
    QVERIFY(sim.start({"--trackers", "2"}));
    const QByteArray id = sim.banner.trackers[0].toLatin1();
    RelayPeer a;
    QVERIFY(a.open(sim.banner.port));
    QCOMPARE(a.connect_result(id), int(CONNECT_OK));
    QVERIFY(login(a));

    sim.signal(SIGUSR1);
    QVERIFY(sim.printed("relay down"));
    QVERIFY(a.next(5000).isEmpty());
    QVERIFY(a.closed);
    QVERIFY(a.buffer.isEmpty());  // no MSG_CLOSE, nor anything else
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, sim.banner.port);
    QVERIFY(!refused.waitForConnected(5000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

    sim.signal(SIGUSR2);
    QVERIFY(sim.printed("relay up"));
    RelayPeer b;
    QVERIFY(b.open(sim.banner.port));
    QCOMPARE(list_count(b.list()), 2);
    QCOMPARE(b.connect_result(id), int(CONNECT_OK));  // the lost client holds it no more
    QVERIFY(login(b));
    QCOMPARE(read_text(b, kParamImei), sim.banner.imeis[0].toLatin1());

    // And down and up again.
    sim.signal(SIGUSR1);
    QVERIFY(sim.printed("relay down"));
    QVERIFY(b.next(5000).isEmpty());
    QVERIFY(b.closed);
    sim.signal(SIGUSR2);
    QVERIFY(sim.printed("relay up"));
    RelayPeer c;
    QVERIFY(c.open(sim.banner.port));
    QCOMPARE(list_count(c.list()), 2);
#endif
}

// A configurator that reads the versions before and after a firmware upload
// can tell that the tracker took it.
void TestPexoSim::firmware_version_follows_an_accepted_firmware()
{
    Sim sim;
    QVERIFY(sim.start({"--trackers", "1"}));
    RelayPeer c;
    QVERIFY(c.open(sim.banner.port));
    QCOMPARE(c.connect_result(sim.banner.trackers[0].toLatin1()), int(CONNECT_OK));
    QVERIFY(login(c));
    const QByteArray factory = read_text(c, kParamFirmwareVersion);
    QVERIFY(!factory.isEmpty());

    const QByteArray body(3000, 'f');
    QCOMPARE(c.upload("FIRMWARE", QByteArray(8, '\0') + body).last(), 2);
    QCOMPARE(read_text(c, kParamFirmwareVersion), factory);

    const QByteArray image = signed_image(body);
    QCOMPARE(c.upload("FIRMWARE", image).last(), 0);
    const QByteArray taken = "sim-" + QCryptographicHash::hash(image, QCryptographicHash::Sha1).toHex().left(8);
    QCOMPARE(read_text(c, kParamFirmwareVersion), taken);

    const QByteArray other = signed_image(QByteArray(3000, 'g'));
    QCOMPARE(c.upload("FIRMWARE", other).last(), 0);
    const QByteArray again = "sim-" + QCryptographicHash::hash(other, QCryptographicHash::Sha1).toHex().left(8);
    QVERIFY(again != taken);
    QCOMPARE(read_text(c, kParamFirmwareVersion), again);
}

QTEST_GUILESS_MAIN(TestPexoSim)
#include "tst_pexo_sim.moc"
