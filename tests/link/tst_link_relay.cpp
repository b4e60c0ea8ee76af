// The link's relay path against the simulated relay server on loopback TCP:
// device list, connect results, exchanges, pings during waits, close both ways.
#include "configurator_handler_port.h"
#include "link_exchange.h"
#include "packet.h"
#include "scripted_relay.h"
#include "sim_host.h"

#include "../sim/sim_client.h"

#include "pexo_config.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace sim_client;

namespace {

TServerAddress loopback(quint16 port)
{
    TServerAddress a;
    a.address = QStringLiteral("127.0.0.1");
    a.port = port;
    return a;
}

// Builds the target by hand, without asking the relay for its list. The description and 0x42
// repeat what SimHost gives a tracker by default, so the record matches the one the relay lists.
TDeviceToConnect via_relay(const QByteArray &identifier)
{
    TDeviceToConnect t;
    t.device = make_device_info(identifier, "simulated", 0x42);
    t.via_relay = 1;
    return t;
}

// Server list fetched and the first device connected, PIN accepted.
bool connect_first(CConfiguratorHandlerPort &link, quint16 port)
{
    // Each step rests on the one before: the list needs the server's address, the connect request
    // needs a record from the list, and the PIN can reach the tracker only through the connection
    // made by findDevice(). The first step that fails ends the function with false.
    if (!link.updateServerParameters(loopback(port)))
        return false;
    const QList<TDeviceToConfigInfo> list = link.getServerDeviceList();
    if (list.isEmpty())
        return false;
    TDeviceToConnect t;
    t.device = list.first();
    t.via_relay = 1;
    if (link.findDevice(t) != CONNECT_OK)
        return false;
    return pin_answer(exchange(link, pin(pexo_config::default_pin))) == 1;
}

// Options for a fault of the tracker itself. Both timings are filled in whichever fault is chosen,
// so a caller names the fault and changes the delay only where the length of the wait matters.
SimFaults with(SimFault fault, int delay_ms = 300)
{
    SimFaults f;
    f.set(fault);
    f.delay_ms = delay_ms;
    f.fragment_gap_ms = 20;
    return f;
}

// The counterpart of with() for faults of the relay server, which sits between the link and the
// tracker.
SimRelayFaults relay_with(SimRelayFault fault, int delay_ms = 300)
{
    SimRelayFaults f;
    f.set(fault);
    f.delay_ms = delay_ms;
    f.fragment_gap_ms = 20;
    return f;
}

// A MSG_DEV_LIST of `count` devices, coded by the simulator (20 devices are
// 1,149 bytes; 1,149 devices, the most a packet holds, 65,502).
QByteArray list_packet(int count)
{
    QByteArray payload;
    sim_put16(payload, quint16(count));
    for (int i = 0; i < count; ++i) {
        QByteArray record = "8693110000" + QByteArray::number(i).rightJustified(5, '0');
        record.append(QByteArray(16 - record.size(), '\0'));
        record.append("slow").append(QByteArray(40 - 4, '\0'));
        record.append(char(0x42));
        payload.append(record);
    }
    return sim_packet(13, payload);
}

// The script with its last step moved off to 2 s: what comes before it stalls
// for longer than a wait, but comes whole within the twelve waits an answer
// is given at most.
ScriptedRelay::Script stalled(ScriptedRelay::Script script)
{
    script.last().at_ms = 2000;
    return script;
}

// Part of `packet`, then the connection ends (closed, or reset).
ScriptedRelay::Script cut(const QByteArray &packet, int bytes, ScriptedRelay::Step::End end)
{
    return {{0, packet.left(bytes)}, {100, QByteArray(), end}};
}

} // namespace

Q_DECLARE_METATYPE(ScriptedRelay::Script)

class TestLinkRelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void device_list_data();
    void device_list();
    void unreachable_server();
    void connect_results_data();
    void connect_results();
    void second_configurator_is_busy();
    void exchanges_data();
    void exchanges();
    void ping_during_connect_wait();
    void bad_crc_fails_only_that_exchange();
    void server_drops_the_connection_data();
    void server_drops_the_connection();
    void pings_never_extend_a_wait_data();
    void pings_never_extend_a_wait();
    void slow_answers_data();
    void slow_answers();
    void nothing_listening_is_no_relay_data();
    void nothing_listening_is_no_relay();
    void ping_storm_loses_no_reply();
    void close_from_server_data();
    void close_from_server();
    void close_notification_data();
    void close_notification();
};

void TestLinkRelay::initTestCase()
{
    // Runs once before the first test. Qt has to know the type by then to carry it as an argument
    // in a queued signal or to record it in a QSignalSpy.
    qRegisterMetaType<TDeviceToConfigInfo>();
}

void TestLinkRelay::device_list_data()
{
    QTest::addColumn<int>("trackers");
    QTest::addColumn<bool>("count_one_too_many");
    QTest::newRow("count 0") << 0 << false;
    QTest::newRow("three") << 3 << false;
    QTest::newRow("fewer records than announced") << 2 << true;
}

void TestLinkRelay::device_list()
{
    QFETCH(int, trackers);
    QFETCH(bool, count_one_too_many);
    SimHost sim;
    QStringList expected;
    for (int i = 0; i < trackers; ++i) {
        // 14 fixed digits and the index make a 15-digit identifier, which fits the 16-byte field;
        // the index has to stay below 10 for that length.
        const QByteArray id = "86931100000000" + QByteArray::number(i);
        sim.add_tracker(kDeviceTypes[i], id);
        expected << QString::fromLatin1(id);
    }
    // The setup function runs in the simulator's thread while start_relay() waits, so locals
    // captured by reference stay valid. It runs before the server listens, so the first client
    // already meets the fault.
    const quint16 port = sim.start_relay([&](SimRelayServer &r) {
        if (count_one_too_many)
            r.set_faults(relay_with(SimRelayFault::WrongCount));
    });
    // Declared after sim and therefore destroyed first, while the relay is still running.
    CConfiguratorHandlerPort link;
    // ignoreMessage() is a check too: Qt Test fails the test if the message never comes. It has to
    // be set up before the call that prints it.
    QTest::ignoreMessage(QtDebugMsg, QStringLiteral("Сокет для сервера IP [127.0.0.1] порт [%1] успешно открыт!")
                                         .arg(port).toUtf8().constData());
    QVERIFY(link.updateServerParameters(loopback(port)));
    // The number logged is that of the records received, not the count announced: in the last row
    // the relay announces more than it sends and 2 is still expected.
    QTest::ignoreMessage(QtDebugMsg, QStringLiteral("[CConfiguratorHandlerPort::readTcpData] Получен список из %1 устройств")
                                         .arg(trackers).toUtf8().constData());
    const QList<TDeviceToConfigInfo> list = link.getServerDeviceList();
    QStringList got;
    for (const TDeviceToConfigInfo &d : list) {
        got << device_identifier(d);
        QCOMPARE(device_description(d), QStringLiteral("simulated"));
        QCOMPARE(d.tag, quint8(0x42));
    }
    QCOMPARE(got, expected);
    // Asked again on the same link: the old socket is closed first, same answer.
    QCOMPARE(link.getServerDeviceList().size(), trackers);
}

void TestLinkRelay::unreachable_server()
{
    QTcpServer probe;  // a port that nobody listens on once the probe is gone
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    CConfiguratorHandlerPort link;
    // Setting the address already opens a socket to the server, so a dead port is reported here
    // and not only when the list is asked for.
    QVERIFY(!link.updateServerParameters(loopback(port)));
    QVERIFY(link.getServerDeviceList().isEmpty());
    QVERIFY(!link.errorString().isEmpty());
}

void TestLinkRelay::connect_results_data()
{
    QTest::addColumn<QByteArray>("identifier");
    QTest::addColumn<int>("server_fault");  // -1 none
    QTest::addColumn<int>("result");
    QTest::newRow("connected") << QByteArray("869311000000001") << -1 << int(CONNECT_OK);
    // The identifier and the fault together choose the result: an identifier that no tracker has
    // gives "not found", while Refuse and Busy force their answers for a device that does exist.
    QTest::newRow("not connected") << QByteArray("869311000000001") << int(SimRelayFault::Refuse)
                                   << int(CONNECT_ERROR);
    QTest::newRow("not found") << QByteArray("000000000000000") << -1 << int(CONNECT_NOT_FOUND);
    QTest::newRow("busy") << QByteArray("869311000000001") << int(SimRelayFault::Busy) << int(CONNECT_BUSY);
    QTest::newRow("answer in fragments") << QByteArray("869311000000001") << int(SimRelayFault::Fragments)
                                         << int(CONNECT_OK);
}

void TestLinkRelay::connect_results()
{
    QFETCH(QByteArray, identifier);
    QFETCH(int, server_fault);
    QFETCH(int, result);
    SimHost sim;
    sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay([&](SimRelayServer &r) {
        if (server_fault >= 0)
            r.set_faults(relay_with(SimRelayFault(server_fault)));
    });
    CConfiguratorHandlerPort link;
    QVERIFY(link.updateServerParameters(loopback(port)));
    QCOMPARE(int(link.findDevice(via_relay(identifier))), result);
    QVERIFY(!link.relayUnreachable());  // it answered, whatever it said
    static const QHash<int, QString> errors = {
        {CONNECT_ERROR, QStringLiteral("ERROR[tcpSocket-connectToDevice] Неуспешное подключение к устройству")},
        {CONNECT_NOT_FOUND, QStringLiteral("ERROR[tcpSocket-connectToDevice] Устройство не найдено")},
        {CONNECT_BUSY, QStringLiteral("ERROR[tcpSocket-connectToDevice] Устройство занято")},
    };
    if (result != CONNECT_OK)
        QCOMPARE(link.errorString(), errors.value(result));
    if (result == CONNECT_OK)
        QCOMPARE(pin_answer(exchange(link, pin(pexo_config::default_pin))), 1);
}

void TestLinkRelay::second_configurator_is_busy()
{
    SimHost sim;
    sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay();
    CConfiguratorHandlerPort first, second;
    QVERIFY(connect_first(first, port));
    QVERIFY(second.updateServerParameters(loopback(port)));
    // The relay gives a tracker to one client at a time. The refusal leaves the second link
    // usable: the same object tries again below.
    QCOMPARE(second.findDevice(via_relay("869311000000001")), CONNECT_BUSY);
    // Once the first lets go (with its close notification) the device is free.
    first.close(true);
    // The relay handles the close in its own thread, so the test waits for its count; asking
    // earlier could still find the device busy. The count is exactly 1 because the socket used for
    // the list went away without a notification.
    QTRY_COMPARE(sim.relay_stats().closes_received, 1);
    QCOMPARE(second.findDevice(via_relay("869311000000001")), CONNECT_OK);
}

void TestLinkRelay::exchanges_data()
{
    QTest::addColumn<int>("tracker_fault");  // -1 none
    QTest::addColumn<bool>("ping_with_replies");
    QTest::addColumn<int>("ping_interval");
    QTest::newRow("plain") << -1 << false << 0;
    QTest::newRow("replies in fragments") << int(SimFault::Fragments) << false << 0;
    QTest::newRow("a ping in the same read as each reply") << -1 << true << 0;
    // The reply is held back for 120 ms and a ping goes out every 15 ms, so about eight pings
    // arrive before each reply.
    QTest::newRow("pings while the reply is late") << int(SimFault::Delay) << false << 15;
}

void TestLinkRelay::exchanges()
{
    QFETCH(int, tracker_fault);
    QFETCH(bool, ping_with_replies);
    QFETCH(int, ping_interval);
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay([&](SimRelayServer &r) {
        r.set_ping_with_replies(ping_with_replies);
        r.set_ping_interval(ping_interval);
    });
    CConfiguratorHandlerPort link;
    QVERIFY(connect_first(link, port));
    // Set only after connect_first(), so that the PIN exchange runs undisturbed and the fault
    // meets just the exchanges below.
    if (tracker_fault >= 0)
        tracker->set_faults(with(SimFault(tracker_fault), 120));

    // The id serves as transaction number too, so a late reply to an earlier request would be
    // noticed.
    for (quint16 id : {quint16(1), quint16(2), quint16(101)}) {
        const QByteArray r = exchange(link, read(id, id));
        QCOMPARE(check_frame(r).status, FrameStatus::Complete);
        // The frame's total equals all bytes handed over: no part of a ping has slipped in before
        // or after the reply.
        QCOMPARE(r.size(), check_frame(r).total);
        QCOMPARE(txid_of(r), quint32(id));
        QCOMPARE(id_of(r), id);
    }
    const QByteArray info = exchange(link, get_file("LOG", 0, 488));
    // The reply carries 24 bytes besides the piece, 488 + 24 = 512 in all.
    QCOMPARE(info.size(), 488 + 24);
    QCOMPARE(piece_bytes(info), tracker->log_file().left(488));

    if (ping_with_replies || ping_interval) {
        // A fixed snapshot is the target: against the live pings_sent the check would chase a
        // number that keeps growing.
        const SimRelayStats s = sim.relay_stats();
        QVERIFY(s.pings_sent > 0);
        // Pings go on being sent: every one sent so far is answered.
        QTRY_VERIFY(sim.relay_stats().ping_replies >= s.pings_sent);
    }
}

void TestLinkRelay::ping_during_connect_wait()
{
    SimHost sim;
    sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay([](SimRelayServer &r) {
        // With the result 150 ms late and a ping every 10 ms, some fifteen pings come in before
        // it.
        r.set_faults(relay_with(SimRelayFault::Delay, 150));  // the connect result comes late
        r.set_ping_interval(10);
    });
    CConfiguratorHandlerPort link;
    QVERIFY(link.updateServerParameters(loopback(port)));
    // Pings arrive first; they are answered and the wait goes on for the result.
    QTest::ignoreMessage(QtDebugMsg, "PING");
    QTest::ignoreMessage(QtDebugMsg, "[CConfiguratorHandlerPort::readTcpData] Устройство успешно подключено");
    QCOMPARE(link.findDevice(via_relay("869311000000001")), CONNECT_OK);
    QTRY_VERIFY(sim.relay_stats().ping_replies > 0);
}

void TestLinkRelay::bad_crc_fails_only_that_exchange()
{
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay();
    CConfiguratorHandlerPort link;
    QSignalSpy lost(&link, &CConfiguratorHandlerPort::device_lost);
    QVERIFY(connect_first(link, port));
    SimFaults f = with(SimFault::WrongCrcParam);
    f.crc_param_id = 2;
    tracker->set_faults(f);
    // Good exchanges stand before, between and after the two bad ones, so a link that stays out of
    // step after a dropped packet fails on 3 or 4.
    for (quint16 id : {quint16(1), quint16(2), quint16(3), quint16(2), quint16(4)}) {
        QByteArray request = read(id, id);
        // Written and awaited by hand instead of through exchange(), because the end of the wait
        // and the empty read have to be told apart.
        QCOMPARE(link.write(request, uint64_t(request.size())), uint64_t(request.size()));
        if (id == 2)
            QTest::ignoreMessage(QtDebugMsg, "[CConfiguratorHandlerPort::parseHeader] WARNING Invalid CRC!");
        // The wait ends with the dropped packet, long before its time-out, and
        // nothing of it is handed on; the next exchange goes on as usual.
        QVERIFY(link.waitForReadyRead(20000));
        const QByteArray r = link.readAll();
        if (id == 2) {
            QVERIFY(r.isEmpty());
        } else {
            QCOMPARE(check_frame(r).status, FrameStatus::Complete);
            QCOMPARE(txid_of(r), quint32(id));
        }
    }
    // A bad CRC costs one reply and not the connection: the link stays open and device_lost is
    // never emitted.
    QVERIFY(link.isOpen());
    QCOMPARE(lost.count(), 0);
}

void TestLinkRelay::server_drops_the_connection_data()
{
    QTest::addColumn<bool>("during_a_wait");
    QTest::newRow("while a reply is awaited") << true;
    QTest::newRow("between exchanges") << false;
}

// A relay that crashes, resets or times the connection out sends no MSG_CLOSE.
void TestLinkRelay::server_drops_the_connection()
{
    QFETCH(bool, during_a_wait);
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay();
    CConfiguratorHandlerPort link;
    QSignalSpy lost(&link, &CConfiguratorHandlerPort::device_lost);
    QVERIFY(connect_first(link, port));
    if (during_a_wait) {
        tracker->set_faults(with(SimFault::Delay, 60000));  // the reply never comes in time
        QByteArray request = read(1, 1);
        QCOMPARE(link.write(request, uint64_t(request.size())), uint64_t(request.size()));
        // The test's thread is blocked in waitForReadyRead(), so the connection has to be broken
        // from another one. The 200 ms let the wait begin first.
        std::thread dropper([&sim] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            sim.drop_all();
        });
        // Ends when the connection goes, not when its 60 s are up.
        const bool got = link.waitForReadyRead(60000);
        // Joined before the first check: a failing QVERIFY returns, and destroying a std::thread
        // that is still joinable ends the program.
        dropper.join();
        QVERIFY(!got);
        QCOMPARE(lost.count(), 1);
        // Without this the 60 s delay would also hold back the PIN answer when the link connects
        // again below.
        tracker->set_faults(SimFaults());
    } else {
        sim.drop_all();
        // No wait is running here, so the link learns of the loss from the event loop, which
        // QTRY_COMPARE keeps turning.
        QTRY_COMPARE(lost.count(), 1);
    }
    QVERIFY(!link.isOpen());
    link.close(true);  // nothing left to notify, nothing to wait for
    // Closing a link that is already down must not report the device lost a second time.
    QCOMPARE(lost.count(), 1);
    // The same link reaches the relay again.
    QVERIFY(connect_first(link, port));
    // Transaction 7 has not been used before, so the reply can only belong to this request on the
    // new connection.
    QCOMPARE(txid_of(exchange(link, read(7, 1))), quint32(7));
}

void TestLinkRelay::pings_never_extend_a_wait_data()
{
    QTest::addColumn<bool>("connect");
    QTest::newRow("device list") << false;
    QTest::newRow("connect result") << true;
}

// A relay that keeps pinging but never answers: the wait ends at its deadline.
void TestLinkRelay::pings_never_extend_a_wait()
{
    QFETCH(bool, connect);
    SimHost sim;
    sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay([](SimRelayServer &r) {
        r.set_faults(relay_with(SimRelayFault::Silence));
        r.set_ping_interval(20);
    });
    CConfiguratorHandlerPort link;
    // Pings every 20 ms: a 2 s wait that each of them extended would never end.
    link.setRelayWaitMs(2000);
    // Silence holds back the relay's answers but not the TCP connection, so this step still
    // succeeds.
    QVERIFY(link.updateServerParameters(loopback(port)));
    if (connect) {
        QCOMPARE(link.findDevice(via_relay("869311000000001")), CONNECT_ERROR);
        // The text for a missing answer differs from the one for a refusal, though both give
        // CONNECT_ERROR.
        QCOMPARE(link.errorString(), QStringLiteral("[CConfiguratorHandlerPort::findDevice] Не удалось получить подтверждение сервера о подключении к устройству"));
    } else {
        QTest::ignoreMessage(QtDebugMsg, "[CConfiguratorHandlerPort::findDevice] The device list is not received");
        QVERIFY(link.getServerDeviceList().isEmpty());
    }
    // Shows that pings did arrive and were answered during the wait; without them the test would
    // prove nothing about deadlines.
    QVERIFY(sim.relay_stats().ping_replies > 0);
}

void TestLinkRelay::slow_answers_data()
{
    QTest::addColumn<bool>("connect");          // the connect request, else the list request
    QTest::addColumn<ScriptedRelay::Script>("script");  // what the relay answers
    QTest::addColumn<int>("wait_ms");           // the relay wait
    QTest::addColumn<bool>("answered");         // the list came whole / the connect succeeded
    QTest::addColumn<bool>("unreachable");      // told as no relay server
    QTest::addColumn<bool>("cut_short");        // the wait ended while the relay had more to send
    using R = ScriptedRelay;
    const QByteArray list = list_packet(20);
    const QByteArray result = sim_packet(15, QByteArray(1, '\0'));
    const QByteArray long_ping = sim_packet(10, QByteArray(60000, 'p'));
    // A wait that missed the end of the connection would outlast the test.
    const int beyond_the_test = 600000;

    QTest::newRow("list in pieces, each within the wait, three waits in all")
        << false << R::pieces(list, 12, 100) << 400 << true << false << false;
    QTest::newRow("list after pings, in pieces") << false << R::pings(0, 200, 50) + R::pieces(list, 6, 100, 250)
                                                 << 400 << true << false << false;
    QTest::newRow("list stalls after its first pieces") << false << stalled(R::pieces(list, 4, 100)) << 400 << false
                                                        << false << true;
    // Pings that extended the wait would hold it until the list comes, within
    // the twelve waits the longest answer is given.
    QTest::newRow("only pings until the list comes late")
        << false << R::pings(0, 2000, 20) + R::pieces(list, 2, 100, 2000) << 400 << false << false << true;
    QTest::newRow("a long ping in pieces until the list comes late")
        << false << R::pieces(long_ping, 100, 20) + R::pieces(list, 2, 100, 2000) << 400 << false << false << true;
    // 80 s for the whole; twelve waits of 150 ms are the most it is given.
    QTest::newRow("list that grows at a crawl for ever")
        << false << R::pieces(list_packet(1149), 8000, 10) << 150 << false << false << true;
    QTest::newRow("list never sent") << false << R::Script() << 300 << false << false << false;
    QTest::newRow("closed in the middle of the list")
        << false << cut(list, 500, R::Step::Close) << beyond_the_test << false << true << false;
    QTest::newRow("reset in the middle of the list")
        << false << cut(list, 500, R::Step::Reset) << beyond_the_test << false << true << false;
    QTest::newRow("closed before the list") << false << R::Script{{0, QByteArray(), R::Step::Close}} << beyond_the_test
                                            << false << true << false;

    QTest::newRow("connect result in pieces, each within the wait, longer than one in all")
        << true << R::pieces(result, 5, 100) << 300 << true << false << false;
    QTest::newRow("connect result stalls") << true << stalled(R::pieces(result, 3, 100)) << 300 << false << false
                                           << true;
    QTest::newRow("only pings until the connect result comes late")
        << true << R::pings(0, 1500, 20) + R::pieces(result, 2, 100, 1500) << 300 << false << false << true;
    QTest::newRow("connect result never sent") << true << R::Script() << 300 << false << false << false;
    QTest::newRow("closed in the middle of the connect result")
        << true << cut(result, 4, R::Step::Close) << beyond_the_test << false << true << false;
    QTest::newRow("closed before the connect result") << true << R::Script{{0, QByteArray(), R::Step::Close}}
                                                      << beyond_the_test << false << true << false;
}

// The relay waits for each arrival of a long answer in turn, and so does the
// link; what adds nothing to the answer does not hold it, nor does a closed
// connection.
void TestLinkRelay::slow_answers()
{
    QFETCH(bool, connect);
    QFETCH(ScriptedRelay::Script, script);
    QFETCH(int, wait_ms);
    QFETCH(bool, answered);
    QFETCH(bool, unreachable);
    QFETCH(bool, cut_short);
    ScriptedRelay relay;
    QVERIFY(relay.port() != 0);
    relay.set_script(connect ? MSG_CONNECT_TO_DEV : MSG_DEV_LIST_REQUEST, script);
    CConfiguratorHandlerPort link;
    link.setRelayWaitMs(wait_ms);
    if (connect) {
        link.setServerAddress(loopback(relay.port()));
        QCOMPARE(link.findDevice(via_relay("869311000000001")), answered ? CONNECT_OK : CONNECT_ERROR);
    } else {
        QVERIFY(link.updateServerParameters(loopback(relay.port())));
        const QList<TDeviceToConfigInfo> devices = link.getServerDeviceList();
        QCOMPARE(link.deviceListReceived(), answered);
        QCOMPARE(devices.size(), answered ? 20 : 0);
        if (answered) {
            QCOMPARE(device_identifier(devices.last()), QStringLiteral("869311000000019"));
            QCOMPARE(device_description(devices.last()), QStringLiteral("slow"));
        }
    }
    QCOMPARE(link.relayUnreachable(), unreachable);
    if (cut_short)
        QVERIFY(!relay.played_out());
}

void TestLinkRelay::nothing_listening_is_no_relay_data()
{
    QTest::addColumn<bool>("connect");
    QTest::newRow("device list") << false;
    QTest::newRow("connect") << true;
}

void TestLinkRelay::nothing_listening_is_no_relay()
{
    QFETCH(bool, connect);
    QTcpServer probe;  // a port that nobody listens on once the probe is gone
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    CConfiguratorHandlerPort link;
    if (connect) {
        link.setServerAddress(loopback(port));
        QCOMPARE(link.findDevice(via_relay("869311000000001")), CONNECT_ERROR);
    } else {
        QVERIFY(!link.updateServerParameters(loopback(port)));
        QVERIFY(link.relayUnreachable());
        QVERIFY(link.getServerDeviceList().isEmpty());
    }
    QVERIFY(link.relayUnreachable());
}

// A relay pings on its own clock, also in the middle of an exchange: a ping in
// any read, before, after or inside the reply's bytes, never costs a reply.
void TestLinkRelay::ping_storm_loses_no_reply()
{
    SimHost sim;
    sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay([](SimRelayServer &r) { r.set_ping_interval(1); });
    CConfiguratorHandlerPort link;
    QVERIFY(connect_first(link, port));
    // Created after the connection is up, so it counts only losses during the storm.
    QSignalSpy lost(&link, &CConfiguratorHandlerPort::device_lost);
    // Thousands of exchanges, and enough of them with pings around them.
    int missing = 0;
    quint32 i = 0;
    // Runs at least 3000 exchanges, then goes on in blocks of 500 until 500 pings have been sent.
    // With 400 pings at i = 3000 it continues to 3500 and asks again. The order of the tests
    // matters: relay_stats() waits for the simulator's thread, so it is called only at multiples
    // of 500.
    for (; i < 3000 || (i % 500 != 0 || sim.relay_stats().pings_sent < 500); ++i) {
        // Ids cycle from 1 to 20 while the transaction number keeps rising, so a reply shifted by
        // one exchange fails on both.
        const quint16 id = quint16(1 + i % 20);
        const QByteArray r = exchange(link, read(i, id), 10000);
        if (r.isEmpty() || txid_of(r) != i || id_of(r) != id) {
            // Logged and counted instead of ending the test, so one run shows every exchange that
            // went wrong.
            qWarning() << "exchange" << i << "got" << r.toHex();
            ++missing;
        }
    }
    QCOMPARE(missing, 0);
    QCOMPARE(lost.count(), 0);
    QTRY_VERIFY(sim.relay_stats().ping_replies >= 500);
}

void TestLinkRelay::close_from_server_data()
{
    QTest::addColumn<bool>("mid_file");
    QTest::newRow("server closes") << false;
    QTest::newRow("device goes away in the middle of a file") << true;
}

void TestLinkRelay::close_from_server()
{
    QFETCH(bool, mid_file);
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay();
    CConfiguratorHandlerPort link;
    QSignalSpy lost(&link, &CConfiguratorHandlerPort::device_lost);
    QVERIFY(connect_first(link, port));
    if (mid_file) {
        tracker->set_faults(with(SimFault::DisconnectMidFile));
        // The first piece supplies the file's size, from which the offsets below are counted back:
        // 10000 bytes would give 9512 and then 9024. The arithmetic is unsigned, so the file has
        // to hold at least 976 bytes.
        const quint32 total = file_total(exchange(link, get_file("LOG", 0, 488)));
        QVERIFY(!exchange(link, get_file("LOG", total - 488, 488)).isEmpty());
        QVERIFY(exchange(link, get_file("LOG", total - 976, 488)).isEmpty());
    } else {
        sim.close_all();
        // close_all() blocks this thread without turning its event loop, so the link finds the
        // close only during this exchange, which comes back empty.
        QVERIFY(exchange(link, read(1, 1), 3000).isEmpty());
    }
    // The loss is reported exactly once in both rows.
    QCOMPARE(lost.count(), 1);
    QVERIFY(!link.isOpen());
    link.close(true);  // nothing left to notify
    // close(true) on a link that is already down sends no MSG_CLOSE.
    QCOMPARE(sim.relay_stats().closes_received, 0);
}

void TestLinkRelay::close_notification_data()
{
    QTest::addColumn<bool>("validate");
    QTest::newRow("with notification") << true;
    QTest::newRow("without notification") << false;
}

void TestLinkRelay::close_notification()
{
    QFETCH(bool, validate);
    SimHost sim;
    sim.add_tracker(36, "869311000000001");
    const quint16 port = sim.start_relay();
    CConfiguratorHandlerPort link;
    QVERIFY(connect_first(link, port));
    if (validate)
        QTest::ignoreMessage(QtDebugMsg, "[CConfiguratorHandlerPort::close] Уведомление о закрытии сокета отправлено");
    link.close(validate);
    QVERIFY(!link.isOpen());
    // The server sees the socket go (the list request closed one before); a
    // notification, if any, came before that.
    QTRY_COMPARE(sim.relay_stats().clients_gone, 2);
    // Both sockets are gone by now, so a notification would have been counted and the 0 is final.
    QCOMPARE(sim.relay_stats().closes_received, validate ? 1 : 0);
    // And the device is free again for the next connection.
    CConfiguratorHandlerPort next;
    // QTRY_VERIFY may evaluate its expression several times, so connect_first() has to be
    // repeatable on one link; retrying covers the moment until the relay frees the device.
    QTRY_VERIFY(connect_first(next, port));
}

QTEST_GUILESS_MAIN(TestLinkRelay)
#include "tst_link_relay.moc"
