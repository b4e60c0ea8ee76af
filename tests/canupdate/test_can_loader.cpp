// Can_loader against the update service stand-in on loopback: the exact
// requests, every result code and every misbehaviour of the service.
#include "can_info_text.h"
#include "can_loader.h"
#include "can_update_fixture.h"
#include "update_service_sim.h"

#include <QCryptographicHash>
#include <QTest>

#include <limits>
#include <memory>
#include <mutex>

namespace {

using Fault = Update_service_sim::Fault;

// The 36 bytes of sample_boot_info() in memory order, as two-digit uppercase hex joined by encoded
// spaces. It holds for serial number 1 only: the eight bytes after 12 are the serial, lowest byte
// first. A change to the fixture has to be repeated here.
const QByteArray kC5 =
    "01%2002%2003%2004%2005%2006%2007%2008%2019%2007%2031%2003%201A%2012%2001%2000%2000%2000%2000"
    "%2000%2000%2000%2001%20A0%20A1%20A2%20A3%20A4%20A5%20A6%20A7%20A8%20A9%20AA%20AB%20AC";
// The '&' and '=' are there on purpose: sent unencoded they would end the login and start a
// parameter named co.
const QByteArray kLoginText = "Иван Петров&co=1";
// The UTF-8 bytes of the login with uppercase hex escapes. A space is %20, not '+'.
const QByteArray kLoginQuery = "%D0%98%D0%B2%D0%B0%D0%BD%20%D0%9F%D0%B5%D1%82%D1%80%D0%BE%D0%B2%26co%3D1";
// Holds a space, a semicolon and a letter outside ASCII, so the hash in kAuth matches only if the
// password is hashed as UTF-8 bytes.
const QByteArray kPassword = "pa ss;wörd";
// Exactly 40 characters, the length the loader accepts; the rows with 39 and 41 in results_data()
// fail.
const QByteArray kChallenge = "0123456789abcdef0123456789abcdef01234567";
// SHA-1 of the login, the challenge and the password.
const QByteArray kAuth = "034ddbee5bcb1571778ed4e2603b6501f37d8d61";
// Begins with the space that ends the request target and closes with the blank line, so a query
// plus this text is a whole request. The host and both cookies must agree with config().
const QByteArray kHeaderLines =
    " HTTP/1.1\r\n"
    "Host: canlog.test.local\r\n"
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:40.0) Gecko/20100101 Firefox/40.0\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Language: ru-RU,ru;q=0.8,en-US;q=0.5,en;q=0.3\r\n"
    "Accept-Encoding: identity\r\n"
    "Cookie: mailplan=R1234567890; PHPSESSID=abcdefghij0123456789klmnop\r\n"
    "Connection: keep-alive\r\n"
    "\r\n";

// Filled by capture() and guarded by g_log_mutex, since Qt calls a message handler on whichever
// thread logs.
QStringList g_log;
std::mutex g_log_mutex;

void capture(QtMsgType, const QMessageLogContext &ctx, const QString &msg)
{
    // Messages of other categories are dropped, so they cannot satisfy or upset the checks on the
    // log.
    if (qstrcmp(ctx.category, "pexo.canupdate") != 0)
        return;
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_log << msg;
}

} // namespace

class TestCanLoader : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Update_service_sim> sim_;

    // Needs a started sim_, because the port is asked from it on each call. The host name differs
    // from the address, so the Host header can be told apart from the place connected to.
    Can_service_config config() const
    {
        Can_service_config c;
        c.host_name = "canlog.test.local";
        c.address = QStringLiteral("127.0.0.1");
        c.port = sim_->port();
        c.cookie_mailplan = "R1234567890";
        c.cookie_phpsessid = "abcdefghij0123456789klmnop";
        return c;
    }

    // Runs one whole download with a new loader, so no login or session carries over between
    // calls. Everything set on sim_ has to be set before this. By default nothing is chosen and
    // the firmware version comes from info.
    int run(QByteArray *firmware, const TCan_boot_inf &info = sample_boot_info(),
            const QByteArray &password = kPassword, bool choose = false,
            const Firmware_chooser &chooser = Firmware_chooser())
    {
        Can_loader loader(config());
        // Limits the wait in the rows where the service falls silent, which would otherwise hold
        // up the whole run.
        loader.set_timeouts(5000, 300);
        loader.set_login_data(QString::fromUtf8(kLoginText), QString::fromUtf8(password));
        return loader.download_firmware(info, firmware, choose, chooser);
    }

private slots:
    // The percentage comes from the tracker as a float: whatever it holds, the
    // label shows a whole number without undefined conversions.
    void percent_shown_data()
    {
        QTest::addColumn<float>("percent");
        QTest::addColumn<int>("shown");
        QTest::newRow("zero") << 0.0f << 0;
        QTest::newRow("fraction truncated") << 37.5f << 37;
        // Truncated, not rounded, so 100 is shown only once it has been reached.
        QTest::newRow("just under 100") << 99.99f << 99;
        QTest::newRow("100") << 100.0f << 100;
        QTest::newRow("negative") << -5.5f << 0;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0;
        // 3e38 is finite and is capped at 255, whereas infinity in the row above gives 0.
        // Converting either straight to int would be undefined.
        QTest::newRow("huge") << 3e38f << 255;
    }

    void percent_shown()
    {
        QFETCH(float, percent);
        QFETCH(int, shown);
        QCOMPARE(can_percent_truncated(percent), shown);
        TCan_boot_inf info = sample_boot_info();
        // A version below 0x10 shows the padding: hard 3, model 0x1A and soft 0x05 must print as
        // X03-1a-05, in lowercase hex.
        info.soft = 0x05;
        const QString text = can_info_text(info, percent, TCan_program_state());
        QVERIFY(text.endsWith(QStringLiteral("Процент обновления ПО CAN процессора: %1\n").arg(shown)));
        QVERIFY(text.contains(QStringLiteral("\nВерсия процессора: X03-1a-05\nДата прошивки: 31.07.19\n")));
        // With a default program state the text must leave out the part that has this word.
        QVERIFY(!text.contains(QStringLiteral("Текущий")));
    }

    void init()
    {
        sim_.reset(new Update_service_sim);
        QVERIFY(sim_->start());
        sim_->set_account(kLoginText, kPassword);
        sim_->set_challenge(kChallenge);
        // The session id and the mode text. The id comes back in later requests as id=abc, and 7
        // is sent as mode=8.
        sim_->set_session("abc", "7");
    }

    void cleanup() { sim_.reset(); }

    // A change in parameter order, padding, encoding or headers fails here, since whole requests
    // are compared. The order of the five is fixed too, as later ones use what earlier answers
    // gave: the challenge leads to auth, and the session answer to id and mode.
    void exact_requests()
    {
        QByteArray firmware;
        QCOMPARE(run(&firmware), int(CAN_UPD_OK));
        const QList<QByteArray> sent = sim_->requests();
        QCOMPARE(sent.size(), 5);
        QCOMPARE(sent[0], "GET /authorization.php?login=" + kLoginQuery + "&c5=" + kC5 + "&login2=" + kLoginQuery
                              + "&event=Log&device_id=1" + kHeaderLines);
        // The same page as before, now with auth, the SHA-1 hex made from the challenge in the
        // first answer.
        QCOMPARE(sent[1], "GET /authorization.php?login=" + kLoginQuery + "&auth=" + kAuth + "&c5=" + kC5
                              + "&login2=" + kLoginQuery + "&event=Logowanie&device_id=1" + kHeaderLines);
        QCOMPARE(sent[2], "GET /getfirmwaredate.php?id=abc&serial=1&c5=" + kC5 + "&login=" + kLoginQuery
                              + "&login2=" + kLoginQuery
                              + "&event=Sprawdzam%20dost%C4%99pne%20aktualizacje&device_id=1" + kHeaderLines);
        // The number formats differ: hard goes out as three decimal digits, 003, and model as two
        // uppercase hex digits, 1A.
        QCOMPARE(sent[3], "GET /getuserdata.php?id=abc&serial=1&hdw=003&opt=1A&c5=" + kC5 + "&login2="
                              + kLoginQuery
                              + "&event=Pobranie%20typ%C3%B3w%20mo%C5%BCliwych%20aktualizacji&device_id=1"
                              + kHeaderLines);
        // With no choice made, soft is the record's own version byte in hex, so 0x12 is sent as
        // 12. The mode is the 7 of the session plus one.
        QCOMPARE(sent[4], "GET /getupgradefile.php?id=abc&deviceid=1&soft=12&mode=8&c5=" + kC5 + "&login2="
                              + kLoginQuery + "&event=Pobranie%20pliku%20aktualizacji&device_id=1" + kHeaderLines);
        // All five requests share one connection, in line with the keep-alive header.
        QCOMPARE(sim_->connection_count(), 1);
        QCOMPARE(firmware, sim_->last_image());
        QCOMPARE(firmware.size(), 4096);
    }

    void query_values_data()
    {
        QTest::addColumn<int>("hard");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("soft");
        QTest::addColumn<quint64>("device_id");
        QTest::addColumn<QByteArray>("list_query");
        QTest::addColumn<QByteArray>("file_query");
        QTest::newRow("small serial") << 3 << 0x1A << 0x12 << quint64(1)
                                      << QByteArray("serial=1&hdw=003&opt=1A&")
                                      << QByteArray("deviceid=1&soft=12&");
        // The largest serial shows that it is printed as an unsigned 64-bit number; a signed one
        // would come out as -1.
        QTest::newRow("largest serial") << 255 << 0x00 << 0x05 << std::numeric_limits<quint64>::max()
                                        << QByteArray("serial=18446744073709551615&hdw=255&opt=00&")
                                        << QByteArray("deviceid=18446744073709551615&soft=05&");
        // The eight bytes of this serial all differ, so reading them in the wrong order would give
        // another number. The lowercase 0xbc in the source must still be sent as BC.
        QTest::newRow("hex digits") << 42 << 0xbc << 0xf0 << quint64(0x0102030405060708)
                                    << QByteArray("serial=72623859790382856&hdw=042&opt=BC&")
                                    << QByteArray("deviceid=72623859790382856&soft=F0&");
    }

    void query_values()
    {
        QFETCH(int, hard);
        QFETCH(int, model);
        QFETCH(int, soft);
        QFETCH(quint64, device_id);
        QFETCH(QByteArray, list_query);
        QFETCH(QByteArray, file_query);
        TCan_boot_inf info = sample_boot_info(device_id);
        info.hard = quint8(hard);
        info.model = quint8(model);
        info.soft = quint8(soft);
        QByteArray firmware;
        QCOMPARE(run(&firmware, info), int(CAN_UPD_OK));
        const QList<QByteArray> sent = sim_->requests();
        QCOMPARE(sent.size(), 5);
        const QByteArray id = QByteArray::number(device_id);
        // The text after the number pins device_id as the last parameter and keeps a longer number
        // from matching.
        for (const QByteArray &r : sent)
            QVERIFY2(r.contains("&device_id=" + id + " HTTP/1.1\r\n"), r.constData());
        QVERIFY(sent[3].contains(list_query));
        QVERIFY(sent[4].contains(file_query));
    }

    void mode_data()
    {
        QTest::addColumn<QByteArray>("mode_text");
        QTest::addColumn<QByteArray>("sent");
        // The leading digits are read as a number, cut to 8 bits, and one is added, again within 8
        // bits. So 255 gives 256, sent as 0, and 300 is 0x12C, whose low byte 44 gives 45.
        QTest::newRow("7") << QByteArray("7") << QByteArray("&mode=8&");
        QTest::newRow("255 wraps") << QByteArray("255") << QByteArray("&mode=0&");
        QTest::newRow("300 low bits") << QByteArray("300") << QByteArray("&mode=45&");
        QTest::newRow("digits then text") << QByteArray("12ab") << QByteArray("&mode=13&");
        // With no leading digit the number is 0 and 1 is sent. A minus sign counts as no digit: -3
        // read as a number would have given 254.
        QTest::newRow("none") << QByteArray("") << QByteArray("&mode=1&");
        QTest::newRow("sign") << QByteArray("-3") << QByteArray("&mode=1&");
    }

    void mode()
    {
        QFETCH(QByteArray, mode_text);
        QFETCH(QByteArray, sent);
        sim_->set_session("abc", mode_text);
        QByteArray firmware;
        QCOMPARE(run(&firmware), int(CAN_UPD_OK));
        // value(4) gives an empty array if fewer than five requests came, so the check fails
        // instead of reading past the end.
        QVERIFY(sim_->requests().value(4).contains(sent));
    }

    void results_data()
    {
        QTest::addColumn<int>("fault");
        // Counts requests from 1, so 3 is the date request and 5 the image. It is 0 in rows with
        // no fault and in those whose fault belongs to one answer only.
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("challenge");     // length; 0: the fixed one
        QTest::addColumn<QByteArray>("list");   // empty: the stand-in's own
        QTest::addColumn<int>("image_size");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("requests");      // how many were sent

        const QByteArray pw = kPassword;
        // Converts enums and literals to the exact column types, because QTest matches row data to
        // columns by type.
        auto row = [&](const char *name, Fault f, int at, int challenge, const QByteArray &list, int image,
                       const QByteArray &password, ECan_upd_res result, int requests) {
            QTest::newRow(name) << int(f) << at << challenge << list << image << password << int(result) << requests;
        };
        row("success", Fault::None, 0, 0, "", 4096, pw, CAN_UPD_OK, 5);
        // 2048 bytes is the smallest image taken. One byte less is reported as a login failure,
        // not as a server error.
        row("image of 2048", Fault::None, 0, 0, "", 2048, pw, CAN_UPD_OK, 5);
        row("image of 2047", Fault::None, 0, 0, "", 2047, pw, CAN_UPD_AUTH_ERROR, 5);
        row("short image", Fault::ShortImage, 0, 0, "", 4096, pw, CAN_UPD_AUTH_ERROR, 5);
        // A challenge of the wrong length stops the download at once, before any login answer is
        // sent.
        row("challenge of 39", Fault::None, 0, 39, "", 4096, pw, CAN_UPD_AUTH_ERROR, 1);
        row("challenge of 41", Fault::None, 0, 41, "", 4096, pw, CAN_UPD_AUTH_ERROR, 1);
        // A wrong password does not stop the exchange early: all five requests go out and the
        // failure shows only at the last.
        row("wrong password", Fault::None, 0, 0, "", 4096, "wrong", CAN_UPD_AUTH_ERROR, 5);
        row("no semicolon", Fault::NoSemicolon, 0, 0, "", 4096, pw, CAN_UPD_ID_ERROR, 2);
        row("empty list", Fault::EmptyList, 0, 0, "", 4096, pw, CAN_UPD_NO_UPDATES, 4);
        // The first line looks like an entry but lacks the double semicolon, so nothing counts as
        // firmware and no file is requested.
        row("list without firmware", Fault::None, 0, 0, "3;1;5\nno firmware\n", 4096, pw, CAN_UPD_NO_UPDATES, 4);
        // The entry line takes 9 bytes, so 502 more make 511, the longest list accepted. At 512
        // the answer is refused, although it starts with a good entry.
        row("list of 511 bytes", Fault::None, 0, 0, "3;26;5;;\n" + QByteArray(502, '#'), 4096, pw, CAN_UPD_OK, 5);
        row("list of 512 bytes", Fault::None, 0, 0, "3;26;5;;\n" + QByteArray(503, '#'), 4096, pw,
            CAN_UPD_SERVER_ERROR, 4);
        // From here on the answer itself is malformed or missing. The result is the same server
        // error at whichever step it happens, and the request count equals the step, so nothing is
        // sent after a bad answer.
        row("wrong status, challenge", Fault::WrongStatus, 1, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 1);
        row("wrong status, date", Fault::WrongStatus, 3, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 3);
        row("wrong status, image", Fault::WrongStatus, 5, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 5);
        row("content length, challenge", Fault::NoChunking, 1, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 1);
        row("content length, image", Fault::NoChunking, 5, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 5);
        row("big chunk, session", Fault::BigChunk, 2, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 2);
        row("big chunk, image", Fault::BigChunk, 5, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 5);
        row("silence, challenge", Fault::Silence, 1, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 1);
        row("silence, image", Fault::Silence, 5, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 5);
        // A short answer has to come in a single chunk, even if its content is right. Only the
        // image may be spread over several.
        row("two chunks, challenge", Fault::TwoChunks, 1, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 1);
        row("two chunks, list", Fault::TwoChunks, 4, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 4);
        row("stops mid-chunk, list", Fault::StopMidChunk, 4, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 4);
        row("stops mid-chunk, image", Fault::StopMidChunk, 5, 0, "", 4096, pw, CAN_UPD_SERVER_ERROR, 5);
    }

    void results()
    {
        QFETCH(int, fault);
        QFETCH(int, at);
        QFETCH(int, challenge);
        QFETCH(QByteArray, list);
        QFETCH(int, image_size);
        QFETCH(QByteArray, password);
        QFETCH(int, result);
        QFETCH(int, requests);
        sim_->set_fault(Fault(fault), at);
        if (challenge) {
            sim_->set_challenge(QByteArray());
            sim_->set_challenge_length(challenge);
        }
        if (!list.isEmpty())
            sim_->set_firmware_list(list);
        sim_->set_image_size(image_size);
        // 700 does not divide 4096, so the image comes as five full chunks and one of 596 bytes,
        // which tests joining them and a short last one.
        sim_->set_image_chunk_size(700);

        QByteArray firmware;
        QCOMPARE(run(&firmware, sample_boot_info(), password), result);
        QCOMPARE(sim_->requests().size(), requests);
        // One connection even in the failing rows, so the loader does not reconnect and try again.
        QCOMPARE(sim_->connection_count(), 1);
        if (result == CAN_UPD_OK) {
            QCOMPARE(firmware.size(), image_size);
            QCOMPARE(firmware, sim_->last_image());
        }
    }

    void no_service()
    {
        const quint16 port = sim_->port();
        sim_->stop();
        Can_service_config c = config();
        c.port = port;
        Can_loader loader(c);
        loader.set_login_data(QString::fromUtf8(kLoginText), QString::fromUtf8(kPassword));
        QByteArray firmware;
        QCOMPARE(loader.download_firmware(sample_boot_info(), &firmware, false), int(CAN_UPD_SERVER_ERROR));
    }

    void request_too_long()
    {
        // 400,000 bytes of login grow to 1.2 MB when percent-encoded.
        Can_loader loader(config());
        // U+0436 takes two bytes in UTF-8 and each byte becomes three characters, so one letter
        // costs six in the query.
        loader.set_login_data(QString(200000, QChar(0x0436)), QStringLiteral("x"));
        QByteArray firmware;
        QCOMPARE(loader.download_firmware(sample_boot_info(), &firmware, false), int(CAN_UPD_MEMORY_ERROR));
        // The size is checked before connecting: the service does not see even a connection.
        QCOMPARE(sim_->connection_count(), 0);
    }

    void firmware_choice_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("has_chooser");
        QTest::addColumn<QString>("pick");  // empty: the user cancels
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("soft");
        const QByteArray list = "3;1;5;;\n3;1;15;;\nnot firmware\n3;1;99;;\n";
        const QStringList labels{"X3-1-5", "X3-1-15", "X3-1-99"};
        // In this table soft is the decimal version from the list, padded to two digits: 5 becomes
        // 05 and 15 stays 15, where hex would give 0F.
        QTest::newRow("picked 15") << list << true << "X3-1-15" << labels << int(CAN_UPD_OK) << QByteArray("soft=15&");
        QTest::newRow("picked 5") << list << true << "X3-1-5" << labels << int(CAN_UPD_OK) << QByteArray("soft=05&");
        QTest::newRow("picked 99") << list << true << "X3-1-99" << labels << int(CAN_UPD_OK) << QByteArray("soft=99&");
        // A label that is not in the list does not stop the download: version 00 is requested
        // instead.
        QTest::newRow("unknown label") << list << true << "X9-9-9" << labels << int(CAN_UPD_OK) << QByteArray("soft=00&");
        QTest::newRow("cancelled") << list << true << "" << labels << int(CAN_UPD_CANCELLED) << QByteArray();
        // Without a chooser nobody can pick, which counts as cancelling and not as an error.
        QTest::newRow("no chooser") << list << false << "" << QStringList() << int(CAN_UPD_CANCELLED) << QByteArray();
        // The missing entries decide the result, even though this chooser would have accepted.
        QTest::newRow("empty list") << QByteArray("nothing\n") << true << "X3-1-5" << QStringList()
                                    << int(CAN_UPD_NO_UPDATES) << QByteArray();
    }

    void firmware_choice()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, has_chooser);
        QFETCH(QString, pick);
        QFETCH(QStringList, labels);
        QFETCH(int, result);
        QFETCH(QByteArray, soft);
        sim_->set_firmware_list(list);
        QStringList offered;
        Firmware_chooser chooser;
        if (has_chooser)
            chooser = [&](const QStringList &l, QString *chosen) {
                // Keeps what was offered for the comparison below. The captured locals outlive the
                // call, because run() returns only when the download is over.
                offered = l;
                *chosen = pick;
                return !pick.isEmpty();
            };
        QByteArray firmware;
        QCOMPARE(run(&firmware, sample_boot_info(), kPassword, true, chooser), result);
        QCOMPARE(offered, labels);
        const QList<QByteArray> sent = sim_->requests();
        // An empty soft in the row means that no file may be requested, so the exchange ends after
        // the list.
        QCOMPARE(sent.size(), soft.isEmpty() ? 4 : 5);
        if (!soft.isEmpty())
            QVERIFY(sent[4].contains("&" + soft));
    }

    void firmware_list_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("versions");
        // An entry needs the double semicolon, so the last line is passed over.
        QTest::newRow("two of three lines") << QByteArray("3;1;5;;\n3;1;6;;\nno double semicolon")
                                            << QStringList{"X3-1-5", "X3-1-6"} << QList<int>{5, 6};
        QTest::newRow("none") << QByteArray("3;1;5\n\n") << QStringList() << QList<int>();
        QTest::newRow("empty") << QByteArray() << QStringList() << QList<int>();
        // A carriage return after the double semicolon must get into neither the label nor the
        // version.
        QTest::newRow("CRLF lines") << QByteArray("12;26;7;;\r\n") << QStringList{"X12-26-7"} << QList<int>{7};
        // Fields that are not numbers count as 0, and a line of just two semicolons still makes an
        // entry.
        QTest::newRow("not numbers") << QByteArray("a;b;c;;\n;;\n") << QStringList{"X0-0-0", "X0-0-0"}
                                     << QList<int>{0, 0};
        // The empty middle field keeps its place as 0. Were it skipped, the 5 would move into the
        // model position.
        QTest::newRow("empty fields after")
            << QByteArray("3;;5;;\n") << QStringList{"X3-0-5"} << QList<int>{5};
    }

    void firmware_list()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, versions);
        const QVector<TCan_fw_entry> list = parse_firmware_list(body);
        QStringList got_labels;
        QList<int> got_versions;
        for (const TCan_fw_entry &e : list) {
            got_labels << e.label;
            got_versions << e.ver;
        }
        QCOMPARE(got_labels, labels);
        QCOMPARE(got_versions, versions);
    }

    void debug_log_keeps_secrets()
    {
        // A session id that is easy to search for; the usual abc could turn up in the log by
        // chance.
        sim_->set_session("s3ss10n-secret", "7");
        {
            std::lock_guard<std::mutex> lock(g_log_mutex);
            g_log.clear();
        }
        // Installed only around the download and put back before the first check, since a failing
        // QCOMPARE returns from the function and would leave capture() in place.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        QByteArray firmware;
        const int result = run(&firmware);
        qInstallMessageHandler(previous);
        QCOMPARE(result, int(CAN_UPD_OK));

        const QString log = g_log.join(QLatin1Char('\n'));
        // These lines must be present, otherwise the checks for absent secrets would pass on an
        // empty log. The challenge itself may be logged. The list line shows model in decimal, so
        // 0x1A appears as 26.
        for (const char *line : {"curr inf: X003-1A-12 (31.07.19)", "got auth_key:" "0123456789abcdef0123456789abcdef01234567",
                                 "mode: 7", "firmwaredate:\n2019-07-31", "avl_fw_list:\n", "hard 3 model 26 ver 5",
                                 "got chunk: 1000 bytes", "file downloading success, file_size: 4096 bytes"})
            QVERIFY2(log.contains(QString::fromUtf8(line)), line);
        QVERIFY(!log.contains(QString::fromUtf8(kPassword)));
        QVERIFY(!log.contains(QStringLiteral("s3ss10n")));
        // A part of the password in plain ASCII, which would still be found if the rest were
        // garbled by a wrong text encoding.
        QVERIFY(!log.contains(QStringLiteral("pa ss")));
        // The login answer depends on the session's challenge; none of it may show.
        const QByteArray auth = QCryptographicHash::hash(kLoginText + kChallenge + kPassword,
                                                         QCryptographicHash::Sha1).toHex();
        QVERIFY(!log.contains(QString::fromLatin1(auth)));
        // The first 12 characters are searched for as well, so a shortened hash in the log would
        // also be noticed.
        QVERIFY(!log.contains(QString::fromLatin1(auth.left(12))));
    }

    void result_texts()
    {
        QCOMPARE(QString::fromUtf8(can_update_result_text(CAN_UPD_OK)),
                 QStringLiteral("Обновление ПО CAN-процессора загружено"));
        QCOMPARE(QString::fromUtf8(can_update_result_text(CAN_UPD_CANCELLED)),
                 QStringLiteral("Обновление ПО CAN-процессора отменено"));
        // A code without a text gives null, so a caller has to check before showing it.
        QVERIFY(!can_update_result_text(0));
        QVERIFY(!can_update_result_text(8));
    }
};

QTEST_GUILESS_MAIN(TestCanLoader)
#include "test_can_loader.moc"
