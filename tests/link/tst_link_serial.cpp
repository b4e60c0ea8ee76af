// The link's serial path against the simulated tracker on a pseudo-terminal:
// the USB search through the port seam, and exchanges as the engine makes them.
#include "configurator_handler_port.h"
#include "link_exchange.h"
#include "packet.h"
#include "sim_host.h"

#include "../sim/sim_client.h"

#include "pexo_config.h"

#include <QtTest>

using namespace sim_client;

namespace {

// Marks the entry as having USB ids, so the cases below differ only in path, vendor id and product
// id.
TSerialPortEntry entry(const QString &name, quint16 vid, quint16 pid)
{
    TSerialPortEntry e;
    e.port_name = name;
    e.has_usb_ids = true;
    e.vendor_id = vid;
    e.product_id = pid;
    return e;
}

// The USB search finds the tracker on its pty, and the PIN is accepted.
bool open_and_authorise(CConfiguratorHandlerPort &link, const QString &path)
{
    // The port source must be set before findDevice(), which searches only what it lists. The &&
    // then keeps the PIN from being sent on a link that did not open.
    link.setSerialPortSource(tracker_port_source(path));
    return link.findDevice() == CONNECT_OK && pin_answer(exchange(link, pin(pexo_config::default_pin))) == 1;
}

} // namespace

class TestLinkSerial : public QObject
{
    Q_OBJECT

private slots:
    void no_link_kind_yet();
    void usb_search_data();
    void usb_search();
    void exchanges_data();
    void exchanges();
    void silent_device_times_out();
    void reply_with_a_wrong_crc_is_no_reply();
    void line_lost_in_the_middle_of_a_file();
};

// A link on which findDevice() has never run must answer each call harmlessly: reads are empty, a
// wait returns false at once or after its 10 ms, and close() is allowed.
void TestLinkSerial::no_link_kind_yet()
{
    CConfiguratorHandlerPort link;
    QVERIFY(!link.isOpen());
    QVERIFY(link.readAll().isEmpty());
    QVERIFY(!link.waitForReadyRead(10));
    QCOMPARE(link.errorString(), QStringLiteral("Houston, We Have Had a Problem!"));
    QByteArray bytes("abc");
    // The count returned is unsigned, so a write with no link reports failure as 0 bytes taken,
    // not as -1.
    QCOMPARE(link.write(bytes, 3), uint64_t(0));
    link.close();  // nothing open, nothing sent
}

void TestLinkSerial::usb_search_data()
{
    // Each port is one string split at spaces, so a path here must not contain any. In the result
    // column 0 means found and opened, and 1 means no link.
    QTest::addColumn<QStringList>("ports");  // "name vid pid", "PTY" stands for the tracker
    QTest::addColumn<int>("result");
    QTest::newRow("the tracker") << QStringList{"PTY 1155 22336"} << 0;
    QTest::newRow("wrong product id ignored") << QStringList{"PTY 1155 22337"} << 1;
    QTest::newRow("wrong vendor id ignored") << QStringList{"PTY 1156 22336"} << 1;
    QTest::newRow("no ports") << QStringList{} << 1;
    // The first entry matches by ids but its path does not exist. The result is still 0, because
    // the later match replaces it before anything has to open.
    QTest::newRow("two matching: the last wins")
        << QStringList{"/nonexistent/ttyACM9 1155 22336", "PTY 1155 22336"} << 0;
    // The same two ports the other way round give 1: the search does not fall back to the earlier
    // match, although that one would have opened.
    QTest::newRow("two matching: the last wins even if it fails")
        << QStringList{"PTY 1155 22336", "/nonexistent/ttyACM9 1155 22336"} << 1;
    QTest::newRow("a later port with another product id does not win")
        << QStringList{"PTY 1155 22336", "/nonexistent/ttyACM9 1155 1"} << 0;
}

void TestLinkSerial::usb_search()
{
    QFETCH(QStringList, ports);
    QFETCH(int, result);
    SimHost sim;
    sim.add_tracker(36);
    const QString path = sim.start_pty();
    QVERIFY(path.startsWith('/'));

    QList<TSerialPortEntry> list;
    for (const QString &p : ports) {
        const QStringList f = p.split(' ');
        list << entry(f[0] == "PTY" ? path : f[0], quint16(f[1].toUInt()), quint16(f[2].toUInt()));
    }
    CConfiguratorHandlerPort link;
    // The lambda captures the list by value, so the source holds its own copy and does not depend
    // on the local variable.
    link.setSerialPortSource([list] { return list; });
    TDeviceToConnect target;
    target.via_relay = 0;
    QCOMPARE(int(link.findDevice(target)), result);
    // A failed search must also leave the link closed, not half open on the port it tried.
    QCOMPARE(link.isOpen(), result == 0);
    if (result == 0) {
        // It is really the tracker at the other end.
        const QByteArray reply = exchange(link, pin(pexo_config::default_pin));
        QCOMPARE(pin_answer(reply), 1);
        link.close();
        QVERIFY(!link.isOpen());
    }
}

void TestLinkSerial::exchanges_data()
{
    // The fault travels as an int because SimFault is cast for the table, which leaves -1 free to
    // mean that no fault is set.
    QTest::addColumn<int>("fault");  // -1: none
    QTest::newRow("plain") << -1;
    QTest::newRow("replies in fragments") << int(SimFault::Fragments);
    QTest::newRow("paced at 921600 baud") << int(SimFault::Pacing);
}

void TestLinkSerial::exchanges()
{
    QFETCH(int, fault);
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(41);
    // The fault is set before the pty starts, so the search and the PIN exchange run under it as
    // well, not just the reads below.
    if (fault >= 0) {
        SimFaults f;
        f.set(SimFault(fault));
        f.fragment_gap_ms = 20;  // well apart, so that they arrive in separate reads
        tracker->set_faults(f);
    }
    const QString path = sim.start_pty();
    CConfiguratorHandlerPort link;
    QVERIFY(open_and_authorise(link, path));
    const QByteArray type = exchange(link, read(0, 1));
    QCOMPARE(check_frame(type).status, FrameStatus::Complete);
    // The size received must equal the total the frame itself states, so fragments are joined
    // completely and nothing extra is handed over. The value read, 41, is the device type given to
    // add_tracker().
    QCOMPARE(type.size(), check_frame(type).total);
    QCOMPARE(value_of(type), QByteArray(1, char(41)));

    // The largest replies: file pieces of 488 bytes.
    const QByteArray info = exchange(link, get_file("LOG", 0, 488));
    // A full piece of 488 bytes comes in a reply of 488 + 24 = 512 bytes.
    QCOMPARE(info.size(), 488 + 24);
    QCOMPARE(check_frame(info).status, FrameStatus::Complete);
    const quint32 total = file_total(info);
    // Starting at total - 488 makes the piece end on the file's last byte. The subtraction is
    // unsigned, so the log must hold at least 488 bytes or the offset would wrap to a huge number.
    const QByteArray piece = exchange(link, get_file("LOG", total - 488, 488));
    QCOMPARE(piece_bytes(piece), tracker->log_file().right(488));

    // A setting written and read back.
    QCOMPARE(result_of(exchange(link, write(0, 1061, 0, QByteArray(1, '\1')))), 1);
    // A separate read shows that the tracker kept the value. The write's own answer would show
    // only that it was accepted.
    QCOMPARE(value_of(exchange(link, read(0, 1061))), QByteArray(1, '\1'));
}

// A reply spoilt on the line is a failed exchange: none of its bytes are handed
// on, and the exchanges after it go on as usual.
void TestLinkSerial::reply_with_a_wrong_crc_is_no_reply()
{
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(36);
    const QString path = sim.start_pty();
    CConfiguratorHandlerPort link;
    QVERIFY(open_and_authorise(link, path));
    // The fault is set after the PIN exchange and is tied to parameter 2, so the link comes up
    // normally and only the first pass of the loop gets a spoilt reply.
    SimFaults f;
    f.set(SimFault::WrongCrcParam);
    f.crc_param_id = 2;
    tracker->set_faults(f);
    for (quint16 id : {quint16(2), quint16(3)}) {
        // The parameter id doubles as the transaction id, so txid_of() can show that the second
        // reply belongs to the request for parameter 3.
        QByteArray request = read(id, id);
        QVERIFY(link.write(request, uint64_t(request.size())) > 0);
        // The expected message must be registered before readAll() logs it. Qt Test also fails the
        // test if the message never comes, so this checks that the warning is given.
        if (id == 2)
            QTest::ignoreMessage(QtDebugMsg, "[CConfiguratorHandlerPort::readAll] WARNING Invalid CRC!");
        // The wait succeeds for the spoilt reply too, since bytes do arrive. It is readAll() that
        // drops them, which is why the steps are made one by one here.
        QVERIFY(link.waitForReadyRead(5000));
        const QByteArray r = link.readAll();
        if (id == 2) {
            QVERIFY(r.isEmpty());
        } else {
            QCOMPARE(check_frame(r).status, FrameStatus::Complete);
            QCOMPARE(txid_of(r), quint32(id));
        }
    }
    QVERIFY(link.isOpen());
}

void TestLinkSerial::silent_device_times_out()
{
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(36);
    const QString path = sim.start_pty();
    CConfiguratorHandlerPort link;
    QVERIFY(open_and_authorise(link, path));

    SimFaults silent;
    silent.set(SimFault::Silence);
    tracker->set_faults(silent);
    QByteArray request = read(0, 1);
    QVERIFY(link.write(request, uint64_t(request.size())) > 0);
    // The request goes out normally, so only the missing reply can make this wait fail, after 200
    // ms.
    QVERIFY(!link.waitForReadyRead(200));

    // A reply that comes too late is not taken for the next exchange's reply.
    SimFaults late;
    late.set(SimFault::Delay);
    // The reply takes 400 ms while the exchange below waits 50 ms, so the exchange gives up with
    // the reply still on its way.
    late.delay_ms = 400;
    tracker->set_faults(late);
    // Counted before the request is sent, so that the wait below sees the growth caused by the
    // late reply.
    const quint64 before = sim.pty_bytes_written();
    QVERIFY(exchange(link, read(7, 1), 50).isEmpty());
    // Clearing the faults lets request 8 be answered without delay. The reply to request 7 is
    // still awaited below, so its bytes are there before request 8 is sent.
    tracker->set_faults(SimFaults());
    QTRY_VERIFY_WITH_TIMEOUT(sim.pty_bytes_written() >= before + 17, 3000);  // the late reply is in
    // Stale bytes for transaction 7, parameter 1, precede this exchange. It must return
    // transaction 8, parameter 2.
    const QByteArray reply = exchange(link, read(8, 2));
    QCOMPARE(txid_of(reply), quint32(8));
    QCOMPARE(id_of(reply), quint16(2));
}

void TestLinkSerial::line_lost_in_the_middle_of_a_file()
{
    SimHost sim;
    SimTracker *tracker = sim.add_tracker(36);
    const QString path = sim.start_pty();
    CConfiguratorHandlerPort link;
    QVERIFY(open_and_authorise(link, path));
    SimFaults f;
    f.set(SimFault::DisconnectMidFile);
    tracker->set_faults(f);
    const quint32 total = file_total(exchange(link, get_file("BASE", 0, 488)));
    // 976 is two pieces of 488. A longer file keeps both offsets below from wrapping under zero.
    QVERIFY(total > 976);
    // The fault spares this first piece of data, so the empty result of the next request comes
    // from the line dropping between pieces.
    QCOMPARE(exchange(link, get_file("BASE", total - 488, 488)).size(), 488 + 24);
    QVERIFY(exchange(link, get_file("BASE", total - 976, 488), 500).isEmpty());
    // Closing must still work when the other end has already gone.
    link.close();
    QVERIFY(!link.isOpen());
}

QTEST_GUILESS_MAIN(TestLinkSerial)
#include "tst_link_serial.moc"
