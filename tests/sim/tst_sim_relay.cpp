// The simulated relay server seen from a client socket: each of its own faults
// reaches the client, and a tracker's fault stays with the tracker.
#include "relay_peer.h"
#include "sim_client.h"

#include "../link/sim_host.h"

#include "pexo_config.h"

#include <QtTest>

using namespace sim_client;

namespace {

// Runs a relay with one tracker behind it and talks to it through RelayPeer over a local socket.
// One test sets a single fault on the relay for each row and checks, in a switch over the fault,
// what the client receives. The other sets a fault on the tracker and checks that listing and
// connecting stay whole, then looks for the fault in the PIN answer. Where reads or files are
// asked for, the connect and the PIN come first, because the tracker refuses them before login.
const QByteArray kImei = "869311000000001";

} // namespace

class TestSimRelay : public QObject
{
    Q_OBJECT

private slots:
    void relay_faults_data();
    void relay_faults();
    void tracker_faults_stay_with_the_tracker_data();
    void tracker_faults_stay_with_the_tracker();
};

void TestSimRelay::relay_faults_data()
{
    QTest::addColumn<QString>("fault");
    // A name added to this list gets a row by itself, but it needs its own case in relay_faults()
    // to be checked beyond opening the connection.
    for (const QString &name : sim_relay_fault_names())
        QTest::newRow(qPrintable(name)) << name;
}

void TestSimRelay::relay_faults()
{
    QFETCH(QString, fault);
    SimRelayFault which;
    QVERIFY(sim_relay_fault_from_name(fault, &which));
    SimHost sim;
    sim.add_tracker(36, kImei);
    const quint16 port = sim.start_relay([&](SimRelayServer &r) {
        SimRelayFaults f;
        f.set(which);
        // The same numbers serve each row: 400 ms outlasts the 100 ms wait under Delay and ends
        // well within the 5000 ms one after it.
        f.delay_ms = 400;
        f.fragment_gap_ms = 30;
        r.set_faults(f);
        // At 20 ms about 50 pings fit in the 1000 ms that Silence waits, enough to tell a mute
        // relay from a dead one.
        r.set_ping_interval(which == SimRelayFault::Silence ? 20 : 0);
    });
    RelayPeer c;
    QVERIFY(c.open(port));

    switch (which) {
    case SimRelayFault::Delay:
        c.send(build_packet(MSG_DEV_LIST_REQUEST, QByteArray()));
        QVERIFY(c.next(100).isEmpty());  // not yet
        // The first next() timed out without losing anything from the stream, so the late list can
        // still be read here.
        QCOMPARE(list_count(c.next(5000)), 1);
        break;
    case SimRelayFault::Silence: {
        int pings = 0;
        QVERIFY(c.ask(build_packet(MSG_DEV_LIST_REQUEST, QByteArray()), 1000, &pings).isEmpty());
        QVERIFY(pings > 0);  // the server is there, it just does not answer
        QCOMPARE(c.connect_result(kImei), -1);
        break;
    }
    case SimRelayFault::WrongCrc: {
        const QByteArray list = c.list();
        // The length must be intact too, since next() cuts the packet by it; only check_frame()
        // notices the fault.
        QCOMPARE(packet_type(list), quint8(MSG_DEV_LIST));
        QCOMPARE(check_frame(list).status, FrameStatus::BadCrc);
        break;
    }
    case SimRelayFault::Fragments: {
        const QByteArray list = c.list();
        QCOMPARE(check_frame(list).status, FrameStatus::Complete);
        QCOMPARE(list_count(list), 1);
        // reads counts the socket reads that brought data, and a list arriving in one piece would
        // leave it at 1.
        QVERIFY(c.reads > 1);
        break;
    }
    case SimRelayFault::WrongCount: {
        const QByteArray list = c.list();
        QCOMPARE(check_frame(list).status, FrameStatus::Complete);
        // The count says 2 while the payload holds its two count bytes and a single 57-byte
        // record, in a frame that is otherwise valid.
        QCOMPARE(list_count(list), 2);
        QCOMPARE(packet_payload(list).size(), 2 + 57);
        break;
    }
    case SimRelayFault::Refuse:
        QCOMPARE(c.connect_result(kImei), int(CONNECT_ERROR));
        break;
    case SimRelayFault::Busy:
        QCOMPARE(c.connect_result(kImei), int(CONNECT_BUSY));
        break;
    case SimRelayFault::DropMidFile: {
        QCOMPARE(c.connect_result(kImei), int(CONNECT_OK));
        QCOMPARE(pin_answer(c.ask(pin(pexo_config::default_pin))), 1);
        // Everything but files passes; the second piece of a file never comes.
        QCOMPARE(txid_of(c.ask(read(3, 1))), quint32(3));
        const quint32 total = file_total(c.ask(get_file("LOG", 0, 488)));
        // 976 is two pieces of 488; with a shorter file the unsigned total - 976 below would wrap
        // round.
        QVERIFY(total > 976);
        QCOMPARE(piece_bytes(c.ask(get_file("LOG", total - 488, 488))).size(), 488);
        QVERIFY(c.ask(get_file("LOG", total - 976, 488)).isEmpty());
        QVERIFY(c.closed);
        QVERIFY(c.buffer.isEmpty());  // no MSG_CLOSE, nor anything else
        // Polled, because the client seeing the close does not mean that the host has counted it
        // yet.
        QTRY_COMPARE(sim.relay_stats().clients_gone, 1);
        break;
    }
    case SimRelayFault::DropAfterType: {
        QCOMPARE(c.connect_result(kImei), int(CONNECT_OK));
        QCOMPARE(pin_answer(c.ask(pin(pexo_config::default_pin))), 1);
        // The first read is answered, then the connection is gone without a word.
        QCOMPARE(txid_of(c.ask(read(1, 1))), quint32(1));
        QVERIFY(c.ask(read(2, 2)).isEmpty());
        QVERIFY(c.closed);
        QVERIFY(c.buffer.isEmpty());
        QTRY_COMPARE(sim.relay_stats().clients_gone, 1);
        break;
    }
    case SimRelayFault::PingStorm: {
        QCOMPARE(c.connect_result(kImei), int(CONNECT_OK));
        QCOMPARE(pin_answer(c.ask(pin(pexo_config::default_pin))), 1);
        for (quint32 i = 1; i <= 20; ++i) {
            int pings = 0;
            // next() returns at the reply, so the pings counted came ahead of it, among them those
            // still buffered from the round before.
            const QByteArray r = c.ask(read(i, quint16(i)), 5000, &pings);
            QCOMPARE(check_frame(r).status, FrameStatus::Complete);
            QCOMPARE(txid_of(r), i);
            QVERIFY(pings > 0);  // every reply comes with a ping in front
        }
        int idle_pings = 0;
        QVERIFY(c.next(50, &idle_pings).isEmpty());
        QVERIFY(idle_pings > 0);  // and they keep coming without any request
        break;
    }
    }
}

void TestSimRelay::tracker_faults_stay_with_the_tracker_data()
{
    QTest::addColumn<QString>("fault");
    for (const QString &name : sim_fault_names())
        QTest::newRow(qPrintable(name)) << name;
}

// Whatever the tracker does, the relay lists it and connects to it as usual.
void TestSimRelay::tracker_faults_stay_with_the_tracker()
{
    QFETCH(QString, fault);
    SimFault which;
    QVERIFY(sim_fault_from_name(fault, &which));
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(36, kImei);
    SimFaults f;
    f.set(which);
    // A delay of 400 ms still lets the PIN answer arrive within the 2000 ms allowed for it below.
    f.delay_ms = 400;
    tracker->set_faults(f);
    const quint16 port = sim.start_relay();
    RelayPeer c;
    QVERIFY(c.open(port));
    const QByteArray list = c.list(1000);
    QCOMPARE(check_frame(list).status, FrameStatus::Complete);
    QCOMPARE(list_count(list), 1);
    QCOMPARE(packet_payload(list).size(), 2 + 57);
    QCOMPARE(c.connect_result(kImei), int(CONNECT_OK));

    // The fault shows where the tracker answers.
    const QByteArray answer = c.ask(pin(pexo_config::default_pin), 2000);
    // Only these two faults alter the PIN answer; under the others login must succeed.
    switch (which) {
    case SimFault::Silence:
        QVERIFY(answer.isEmpty());
        break;
    case SimFault::WrongCrc:
        QCOMPARE(check_frame(answer).status, FrameStatus::BadCrc);
        break;
    default:
        QCOMPARE(pin_answer(answer), 1);
        break;
    }
    // next() sets closed only when a wait fails on a socket no longer connected, so after Silence
    // this tells a mute tracker from a lost connection.
    QVERIFY(!c.closed);
}

QTEST_GUILESS_MAIN(TestSimRelay)
#include "tst_sim_relay.moc"
