// Packet framing and relay message coding, on byte arrays alone.
#include "packet.h"
#include "relay_messages.h"

#include <QtTest>

namespace {

// Takes ints so that a row can write bytes above 127, such as 0xFE, in braces without a narrowing
// error; char(v) then keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Drains the splitter: next() is called until it answers NeedMore, so one call returns all whole
// packets that have arrived so far. A dropped packet is counted and the loop goes on, because good
// packets may follow it in the same buffer. An unfinished tail stays in s for the next append().
// *dropped is reset here and counts this call only.
QList<QByteArray> split_all(PacketSplitter &s, int *dropped)
{
    QList<QByteArray> out;
    *dropped = 0;
    for (;;) {
        QByteArray p;
        const PacketSplitter::Result r = s.next(&p);
        if (r == PacketSplitter::Result::NeedMore)
            return out;
        if (r == PacketSplitter::Result::Dropped)
            ++*dropped;
        else
            out << p;
    }
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", so the two names of a pair must change together. A failed QCOMPARE or QVERIFY
// returns from the function it stands in and skips the rest of it.
class TestFraming : public QObject
{
    Q_OBJECT

private slots:
    void crc_data();
    void crc();
    void packet_layout();
    void frame_check_data();
    void frame_check();
    void splitter_data();
    void splitter();
    void dev_list_data();
    void dev_list();
    void control_messages();
    void device_texts_data();
    void device_texts();
};

void TestFraming::crc_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<quint32>("expected");
    // The well-known CRC-32 check value for this text: a wrong polynomial, start value, bit order
    // or final inversion shows up here.
    QTest::newRow("check value") << QByteArray("123456789") << quint32(0xCBF43926);
    QTest::newRow("no bytes") << QByteArray() << quint32(0);
    // A zero byte has to change the result; with a register that starts at 0 it would give the
    // same CRC as no bytes.
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << quint32(0xD202EF8D);
    QTest::newRow("empty header") << bytes({0, 0, 16}) << crc32(bytes({0, 0, 16}));
}

void TestFraming::crc()
{
    QFETCH(QByteArray, input);
    QFETCH(quint32, expected);
    QCOMPARE(crc32(input), expected);
}

void TestFraming::packet_layout()
{
    // A packet is a two-byte payload length, a type byte, the payload and a four-byte CRC, so an
    // empty one takes 3 + 0 + 4 = 7 bytes.
    const QByteArray empty = build_packet(MSG_CLOSE, QByteArray());
    QCOMPARE(empty.size(), 7);
    QCOMPARE(empty.left(3), bytes({0, 0, 16}));
    const quint32 c = crc32(bytes({0, 0, 16}));
    // The CRC covers the header as well and is stored low byte first.
    QCOMPARE(empty.mid(3), bytes({int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF), int(c >> 24)}));

    // 300 is 0x012C, so both length bytes are in use: the packet starts with 0x2C, 0x01 and takes
    // 3 + 300 + 4 = 307 bytes.
    const QByteArray payload(300, 'x');
    const QByteArray p = build_packet(MSG_REQUEST, payload);
    QCOMPARE(p.size(), 307);
    QCOMPARE(quint8(p[0]), quint8(300 & 0xFF));
    QCOMPARE(quint8(p[1]), quint8(300 >> 8));
    QCOMPARE(packet_type(p), quint8(MSG_REQUEST));
    QCOMPARE(packet_payload(p), payload);
    QCOMPARE(check_frame(p).status, FrameStatus::Complete);
}

void TestFraming::frame_check_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("total");
    // Six payload bytes make 3 + 6 + 4 = 13, the total that the rows cut or changed from this
    // packet expect once their header is complete.
    const QByteArray whole = build_packet(MSG_RESPONSE, QByteArray("abcdef"));
    QByteArray bad = whole;
    // Index 5 is the third payload byte, 'c'. The length is untouched, so the frame still looks
    // whole and only the CRC gives it away.
    bad[5] = 'X';
    QByteArray bad_crc = whole;
    // Flipping a bit gives a different byte whatever the CRC is; a fixed value could happen to
    // match it.
    bad_crc[bad_crc.size() - 1] = char(bad_crc.at(bad_crc.size() - 1) ^ 1);
    QTest::newRow("nothing") << QByteArray() << int(FrameStatus::Short) << 0;
    // The two length bytes are in, but the total is reported only with a complete three-byte
    // header, so it is still 0.
    QTest::newRow("two bytes") << whole.left(2) << int(FrameStatus::Short) << 0;
    QTest::newRow("header only") << whole.left(3) << int(FrameStatus::Partial) << 13;
    QTest::newRow("one byte short") << whole.left(12) << int(FrameStatus::Partial) << 13;
    QTest::newRow("whole") << whole << int(FrameStatus::Complete) << 13;
    // Bytes behind the frame do not count in the total, which lets a caller cut the first frame
    // off a longer buffer.
    QTest::newRow("whole and more") << whole + whole.left(5) << int(FrameStatus::Complete) << 13;
    QTest::newRow("payload changed") << bad << int(FrameStatus::BadCrc) << 13;
    QTest::newRow("crc changed") << bad_crc << int(FrameStatus::BadCrc) << 13;
    QTest::newRow("empty payload") << build_packet(MSG_CLOSE, {}) << int(FrameStatus::Complete) << 7;
}

void TestFraming::frame_check()
{
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(int, total);
    const FrameCheck c = check_frame(input);
    QCOMPARE(int(c.status), status);
    QCOMPARE(c.total, total);
}

void TestFraming::splitter_data()
{
    QTest::addColumn<QList<QByteArray>>("arrivals");
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("left_over");
    // Sizes used below: a is 3 + 20 + 4 = 27 bytes, b is 3 + 4 + 4 = 11.
    const QByteArray a = build_packet(MSG_RESPONSE, QByteArray(20, 'a'));
    const QByteArray b = build_packet(MSG_PING, QByteArray(4, 'b'));
    QByteArray broken = a;
    // Byte 10 lies in the payload, where 'a' (0x61) becomes 0x21. The length stays right, so the
    // splitter can still tell where the broken packet ends and b begins.
    broken[10] = char(broken.at(10) ^ 0x40);
    QTest::newRow("two bytes stay") << QList<QByteArray>{a.left(2)} << 0 << 0 << 2;
    QTest::newRow("one and a half") << QList<QByteArray>{a + b.left(5)} << 1 << 0 << 5;
    QTest::newRow("two in one read") << QList<QByteArray>{a + b} << 2 << 0 << 0;
    // 27 arrivals, with the splitter drained after each one; only the last completes the packet.
    QTest::newRow("byte by byte") << [&] {
        QList<QByteArray> l;
        for (char c : a)
            l << QByteArray(1, c);
        return l;
    }() << 1 << 0 << 0;
    QTest::newRow("bad crc dropped, next one kept") << QList<QByteArray>{broken + b} << 1 << 1 << 0;
    QTest::newRow("bad crc then partial")
        << QList<QByteArray>{broken, b.left(4)} << 0 << 1 << 4;
}

void TestFraming::splitter()
{
    QFETCH(QList<QByteArray>, arrivals);
    QFETCH(int, packets);
    QFETCH(int, dropped);
    QFETCH(int, left_over);
    // One splitter serves all arrivals of a row, so a packet cut between two reads is joined
    // again; the counts are summed over the arrivals.
    PacketSplitter s;
    int got = 0, lost = 0;
    for (const QByteArray &arrival : arrivals) {
        s.append(arrival);
        int d = 0;
        const QList<QByteArray> out = split_all(s, &d);
        for (const QByteArray &p : out)
            QCOMPARE(check_frame(p).status, FrameStatus::Complete);
        got += out.size();
        lost += d;
    }
    QCOMPARE(got, packets);
    QCOMPARE(lost, dropped);
    QCOMPARE(s.pending().size(), left_over);
}

void TestFraming::dev_list_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QStringList>("identifiers");
    const TDeviceToConfigInfo one = make_device_info("860000000000001", "Truck 1", 7);
    const TDeviceToConfigInfo two = make_device_info("860000000000002", "Truck 2", 9);
    QTest::newRow("count 0") << encode_dev_list({}) << QStringList();
    QTest::newRow("two") << encode_dev_list({one, two})
                         << QStringList{"860000000000001", "860000000000002"};

    // Count says 3, payload holds 2 records and a few stray bytes.
    QByteArray payload = bytes({3, 0}) + device_info_bytes(one) + device_info_bytes(two) + "xyz";
    QTest::newRow("fewer records than announced")
        << build_packet(MSG_DEV_LIST, payload) << QStringList{"860000000000001", "860000000000002"};
    // The count reads as 65535, yet no record follows: the payload's end limits the list as well
    // as the count does.
    QTest::newRow("count larger than payload, no records")
        << build_packet(MSG_DEV_LIST, bytes({0xFF, 0xFF})) << QStringList();
    QTest::newRow("no count at all") << build_packet(MSG_DEV_LIST, QByteArray(1, '\1'))
                                     << QStringList();
    // More records than announced: only the announced ones count.
    QTest::newRow("more records than announced")
        << build_packet(MSG_DEV_LIST, bytes({1, 0}) + device_info_bytes(one) + device_info_bytes(two))
        << QStringList{"860000000000001"};
}

void TestFraming::dev_list()
{
    QFETCH(QByteArray, packet);
    QFETCH(QStringList, identifiers);
    const QList<TDeviceToConfigInfo> list = decode_dev_list(packet);
    QStringList got;
    for (const TDeviceToConfigInfo &d : list)
        got << device_identifier(d);
    QCOMPARE(got, identifiers);
}

void TestFraming::control_messages()
{
    // The literal 12, like the 16 below, pins the type number itself; a changed constant would go
    // unnoticed where both sides use its name.
    QCOMPARE(encode_dev_list_request(), build_packet(12, {}));
    QCOMPARE(encode_dev_list_request().size(), 7);
    QCOMPARE(encode_close().size(), 7);
    QCOMPARE(packet_type(encode_close()), quint8(16));

    const QByteArray reply = encode_ping_reply();
    QCOMPARE(reply.size(), 28);
    QCOMPARE(packet_type(reply), quint8(MSG_PING_REPLY));
    // 16 + 1 + 4 = 21 payload bytes, which with 7 bytes of framing give the 28 above.
    QCOMPARE(packet_payload(reply), QByteArray(16, '\0') + bytes({0xFE}) + QByteArray(4, '\0'));

    const TDeviceToConfigInfo dev = make_device_info("ID-1", "Описание", 0xA5);
    const QByteArray connect = encode_connect_to_dev(dev);
    // A device record is 57 bytes: 16 for the identifier, 40 for the description and the tag at
    // offset 56. Framed, that is 3 + 57 + 4 = 64.
    QCOMPARE(connect.size(), 64);
    QCOMPARE(quint8(connect.at(3 + 56)), quint8(0xA5));
    TDeviceToConfigInfo back{};
    QVERIFY(decode_connect_to_dev(connect, &back));
    QVERIFY(same_device(back, dev));
    // One byte short of a record: refused although the frame and its CRC are right.
    QVERIFY(!decode_connect_to_dev(build_packet(MSG_CONNECT_TO_DEV, QByteArray(56, 'a')), &back));

    for (int r : {0, 1, 2, 3, 200})
        QCOMPARE(decode_connect_result(encode_connect_result(quint8(r))), r);
    // Without a result byte the answer is -1, which no byte value from 0 to 255 can be mistaken
    // for.
    QCOMPARE(decode_connect_result(build_packet(MSG_CONNECT_TO_DEV_RES, {})), -1);
}

void TestFraming::device_texts_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("description");
    QTest::newRow("terminated")
        << device_info_bytes(make_device_info("abc", "def")) << "abc" << "def";
    // No zero anywhere: the identifier stops at 16 bytes, the description at 40.
    QTest::newRow("unterminated") << QByteArray(57, 'Z') << QString(16, 'Z') << QString(40, 'Z');
    QTest::newRow("too long on build")
        << device_info_bytes(make_device_info(QByteArray(30, 'i'), QByteArray(50, 'd')))
        << QString(16, 'i') << QString(40, 'd');

    // The relay sends its texts in UTF-8.
    QTest::newRow("UTF-8")
        << device_info_bytes(make_device_info("Борт-7", "Камаз №5")) << "Борт-7" << "Камаз №5";
    // A character cut by the end of its field is dropped, and nothing of the
    // next field joins the text: "Ж" starts in the identifier's last byte and
    // ends in the description's first.
    const QChar bad(QChar::ReplacementCharacter);
    // 15 + 2 + 39 + 1 = 57 bytes. The second half of "Ж" cannot begin a character, so the
    // description opens with one replacement character before its 39 letters.
    QByteArray cut = QByteArray(15, 'a') + "Ж" + QByteArray(39, 'b') + '\x01';
    QTest::newRow("character cut by the identifier's end") << cut << QString(15, 'a') << bad + QString(39, 'b');
    // "№" is three bytes; two of them fill the description's last two bytes.
    cut = QByteArray(16, 'i') + QByteArray(38, 'd') + QByteArray("№").left(2) + '\x02';
    QTest::newRow("character cut by the description's end") << cut << QString(16, 'i') << QString(38, 'd');
    // 20 + 10 * 2 = 40 bytes fill the field with no zero at the end. The last character ends
    // exactly on the border, so nothing is dropped and 30 characters come out.
    cut = device_info_bytes(make_device_info("id", QByteArray(20, 'd') + QByteArray("Ж").repeated(10)));
    QTest::newRow("Cyrillic filling the description")
        << cut << "id" << QString(20, 'd') + QString(10, QChar(0x0416));
    // These texts end before their fields do, so a bad byte is not taken for a cut character: it
    // is shown as a replacement character instead of being dropped.
    QTest::newRow("bytes that are no UTF-8") << device_info_bytes(make_device_info("id\xFF", "caf\xE9"))
                                             << QStringLiteral("id") + bad << QStringLiteral("caf") + bad;
}

void TestFraming::device_texts()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, identifier);
    QFETCH(QString, description);
    // Decoded from a list packet so that the record sits among other bytes.
    const QByteArray packet = build_packet(MSG_DEV_LIST, bytes({1, 0}) + record);
    const QList<TDeviceToConfigInfo> list = decode_dev_list(packet);
    // Has to come before list[0]: on a mismatch QCOMPARE returns, so an empty list is never
    // indexed.
    QCOMPARE(list.size(), 1);
    QCOMPARE(device_identifier(list[0]), identifier);
    QCOMPARE(device_description(list[0]), description);
}

QTEST_GUILESS_MAIN(TestFraming)
#include "tst_framing.moc"
