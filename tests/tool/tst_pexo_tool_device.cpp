// pexo-tool device against pexo-sim, both as separate processes, as an engineer
// would run them.
#include "request_table.h"
#include "run_tool.h"
#include "settings_files.h"
#include "settings_file.h"
#include "stop_process.h"
#include "test_programs.h"

#include "../link/scripted_relay.h"
#include "../link/sim_host.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

#include <csignal>

// Runs pexo-tool as a child process and judges it from outside: exit status, standard output,
// standard error, JSON and the files it leaves. Most tests talk to a pexo-sim process.
// initTestCase() starts a shared one whose port and first tracker relay() turns into arguments,
// while tests that need a fault, a counter or the simulator's own output start another. A few use
// an in-process relay (SimHost, ScriptedRelay) or a bare QTcpServer to script what a simulator
// would not do. Uploads to the shared tracker stay in force for later tests, so comparisons are
// made against a state read or set within the same test.
class TestPexoToolDevice : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared, and a slot named like a test
    // with _data appended supplies that test's rows. This one goes first, and when it fails no
    // test is run.
    void initTestCase();
    void cleanupTestCase();
    void devices();
    void device_list_answers_data();
    void device_list_answers();
    void relay_outage_told_apart_data();
    void relay_outage_told_apart();
    void devices_escape_what_the_relay_says();
    void settings_round_trip();
    void info_and_state();
    void stats_of_the_action_alone();
    void log_as_utf8();
    void exit_statuses_data();
    void exit_statuses();
    void faults_data();
    void faults();
    void usb_port_by_name_data();
    void usb_port_by_name();
    void sim_faults_reach_their_layer_data();
    void sim_faults_reach_their_layer();
    void backup_holds_the_previous_settings();
    void upload_safeguards_data();
    void upload_safeguards();
    void upload_takes_only_whole_settings_data();
    void upload_takes_only_whole_settings();
    void lost_right_after_connecting_data();
    void lost_right_after_connecting();
    void full_disk_leaves_no_cut_file_data();
    void full_disk_leaves_no_cut_file();
    void settings_by_name_on_the_tracker();
    void interrupted_upload_ends_its_step_and_says_so();
    void set_reads_the_tracker_once_data();
    void set_reads_the_tracker_once();
    void json_results_parse_back();
    void messages_in_one_language_data();
    void messages_in_one_language();
    void fleet_of_simulated_trackers();
    void help_lists_the_engines_requests();
    void out_of_range_refused_before_connecting_data();
    void out_of_range_refused_before_connecting();
    void commands_reach_the_tracker();

private:
    // Leading arguments for a run against the shared simulator; an empty `id` means its first
    // type-36 tracker. The list is returned by value, so callers append options and then the
    // action with <<, and nothing carries over to the next call.
    QStringList relay(const QString &id = QString()) const
    {
        QStringList a{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port_)};
        a << "--device" << (id.isEmpty() ? first_id_ : id);
        return a;
    }
    // Shared by the tests that need a well-behaved tracker. It holds one tracker of type 36 and
    // one of type 38, and keeps what is uploaded to it until cleanupTestCase().
    QProcess sim_;
    // Zero until start_sim() has read the real port from the banner, so relay() is of use only
    // after initTestCase().
    quint16 port_ = 0;
    QString first_id_;
    // Removed with its contents when the test object goes. File names in it are fixed, so a test
    // that checks for a missing file removes the one an earlier row may have left.
    QTemporaryDir dir_;
};

namespace {

// Starts pexo-sim with `args`; its relay port and the first type-36 tracker's
// identifier (and the path of its pty tracker, with --pty), or false.
bool start_sim(QProcess &sim, const QStringList &args, quint16 *port, QString *id, QString *pty = nullptr)
{
    // Port 0 lets the system pick a free one, which keeps parallel runs from colliding; the number
    // actually taken can then be learnt only from the banner.
    start_stoppable(sim, pexo_sim_program(), QStringList{"--relay", "127.0.0.1:0", "--ping-interval", "300"} + args);
    if (!sim.waitForStarted())
        return false;
    QString banner;
    // Output arrives in pieces of any size, so it is gathered until "running" shows. That word is
    // taken as the end of the banner: the lines matched below have to come before it.
    if (!QTest::qWaitFor([&] {
            banner += QString::fromUtf8(sim.readAllStandardOutput());
            return banner.contains(QStringLiteral("running"));
        }, 10000))
        return false;
    const QRegularExpressionMatch p = QRegularExpression(QStringLiteral(":(\\d+)\\n")).match(banner);
    const QRegularExpressionMatch i = QRegularExpression(QStringLiteral("tracker (\\d+) type 36")).match(banner);
    if (!p.hasMatch() || !i.hasMatch())
        return false;
    *port = quint16(p.captured(1).toUInt());
    *id = i.captured(1);
    // With a pty asked for, a banner that names none is a failure, rather than an empty path that
    // the tool would be given as its port. `port` and `id` are already set by then.
    if (pty) {
        const QRegularExpressionMatch t = QRegularExpression(QStringLiteral("pty tracker type \\d+ on (\\S+)")).match(banner);
        if (!t.hasMatch())
            return false;
        *pty = t.captured(1);
    }
    return true;
}

// Replaces the file if it exists. The size comparison turns a short write into false, and the file
// is closed on return, so a tool started next reads all of it.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Asks first and kills only if the request cannot be made or five seconds pass. What the simulator
// printed can still be read from `sim` afterwards, and several tests count its lines then.
void stop_sim(QProcess &sim)
{
    if (!ask_to_stop(sim) || !sim.waitForFinished(5000))
        sim.kill();
}

} // namespace

// The order matters: the directory is checked before paths are made in it, and the data directory
// is set before processes are started, because they inherit the environment as it is at their
// start.
void TestPexoToolDevice::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The tool's backups go to the user's data directory: here, one of ours.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
    // Type 36 is given first, and tests rely on that: it is the tracker relay() addresses and the
    // first in the relay's list.
    QVERIFY(start_sim(sim_, {"--type", "36", "--type", "38"}, &port_, &first_id_));
}

void TestPexoToolDevice::cleanupTestCase()
{
    stop_sim(sim_);
}

// One line a tracker, in the relay's order. Just the start of the line is compared, which leaves
// the rest of the description free to change.
void TestPexoToolDevice::devices()
{
    const Run r = tool({"devices", "--relay", QStringLiteral("127.0.0.1:%1").arg(port_)});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.first().startsWith(first_id_ + QStringLiteral(": Pexo type 36")));
}

// What the relay answers to the list request, and what an engineer reads.
void TestPexoToolDevice::device_list_answers_data()
{
    // `relay` picks how the relay behaves. `out` is compared as a whole, whereas `err` need only
    // occur in standard error, so an empty `err` demands nothing of it.
    QTest::addColumn<QString>("relay");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("a tracker described in Russian")
        << "tracker" << 0 << QStringLiteral("869311000000001: Камаз №5\n") << "";
    // An empty list is a success: status 0 with nothing on standard output, so a script reading
    // lines gets none, and the remark for people goes to standard error.
    QTest::newRow("no trackers") << "none" << 0 << "" << "no devices connected";
    QTest::newRow("list never sent") << "silent" << 3 << "" << "did not send its device list";
    QTest::newRow("nothing listening") << "unreachable" << 3 << "" << "cannot reach the relay server";
}

// The relay runs inside the test process here, which lets a row choose the tracker's description
// or silence the relay without a pexo-sim of its own.
void TestPexoToolDevice::device_list_answers()
{
    QFETCH(QString, relay);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    SimHost host;
    quint16 port = 0;
    if (relay == QLatin1String("unreachable")) {
        // Listening and then letting the server go out of scope yields a port that was free a
        // moment ago and has nobody behind it, so the connection is refused at once instead of
        // timing out.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        port = gone.serverPort();
    } else {
        if (relay == QLatin1String("tracker"))
            host.add_tracker(36, "869311000000001", "Камаз №5");
        port = host.start_relay([&](SimRelayServer &server) {
            SimRelayFaults f;
            // The flag is false for the "tracker" and "none" rows, so the same callback serves all
            // three rows that have a relay.
            f.set(SimRelayFault::Silence, relay == QLatin1String("silent"));
            server.set_faults(f);
        });
    }
    // Zero means the relay could not listen; without this check the run below would fail with a
    // misleading message about an unreachable server.
    QVERIFY(port != 0);
    const Run r = tool({"devices", "--relay", QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY2(r.status == status, qPrintable(r.err));
    QCOMPARE(r.out, out);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

void TestPexoToolDevice::relay_outage_told_apart_data()
{
    // "none" has nobody listening, "closes" accepts and hangs up before the list, and "closes on
    // connect" sends the list and hangs up when the device is asked for. All three must read the
    // same to the user.
    QTest::addColumn<QString>("relay");
    QTest::addColumn<QStringList>("args");  // after the relay's address
    QTest::addColumn<QString>("says");      // followed by the relay's address
    // The space at the end belongs to the text: the test appends the server's address to it and
    // looks for both as one string.
    const QString en = QStringLiteral("cannot reach the relay server ");
    QTest::newRow("device info, nothing listening")
        << "none" << QStringList{"--device", "869311000000001", "info"} << en;
    QTest::newRow("device info, closed before the list")
        << "closes" << QStringList{"--device", "869311000000001", "info"} << en;
    QTest::newRow("device info, closed before the connect result")
        << "closes on connect" << QStringList{"--device", "869311000000001", "info"} << en;
    QTest::newRow("device info in Russian, nothing listening")
        << "none" << QStringList{"--device", "869311000000001", "--lang", "ru", "info"}
        << QStringLiteral("нет связи с сервером-ретранслятором ");
    // Empty arguments stand for the `devices` command; the other rows go to `device`.
    QTest::newRow("devices, nothing listening") << "none" << QStringList() << en;
}

// No relay server there is said as such, with exit status 3, and told to
// scripts and jobs by "relay_unreachable".
void TestPexoToolDevice::relay_outage_told_apart()
{
    QFETCH(QString, relay);
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    ScriptedRelay scripted;
    quint16 port = 0;
    if (relay == QLatin1String("none")) {
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        port = gone.serverPort();
    } else if (relay == QLatin1String("closes")) {
        // Packet 12 is the request that the branch below answers with the list in packet 13; here
        // the answer is to close, so the tool loses the relay before it knows of any device.
        scripted.set_script(12, {{0, QByteArray(), ScriptedRelay::Step::Close}});
        port = scripted.port();
    } else {
        // The device is listed; the connection goes when it is asked for.
        QByteArray list;
        // The list holds a 16-bit count of 1 and then one entry of 57 bytes: 15 for the identifier
        // and 57 - 15 = 42 zero bytes for the rest.
        sim_put16(list, 1);
        list.append("869311000000001").append(QByteArray(57 - 15, '\0'));
        // Packet 12 now gets its list, so the tool finds the device and goes on to packet 14.
        // Closing there tests the later of the two moments at which a relay can vanish.
        scripted.set_script(12, {{0, sim_packet(13, list)}});
        scripted.set_script(14, {{0, QByteArray(), ScriptedRelay::Step::Close}});
        port = scripted.port();
    }
    QVERIFY(port != 0);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString command = args.isEmpty() ? QStringLiteral("devices") : QStringLiteral("device");
    // Options common to both commands come before `args`, since for `device` those end with the
    // action.
    const Run plain = tool(QStringList{command, "--relay", server} + args);
    QCOMPARE(plain.status, 3);
    QVERIFY2(plain.err.contains(says + server), qPrintable(plain.err));
    // Run a second time for the JSON. The outage has to repeat for a new connection, which a dead
    // port gives by itself and the scripted relay gives by its script.
    const Run json = tool(QStringList{command, "--json", "--relay", server} + args);
    QCOMPARE(json.status, 3);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(o.value("relay_unreachable").toBool(), true);
    QCOMPARE(o.value("status").toInt(), 3);
    // The message for people has to be the first of the errors, as scripts are likely to show that
    // one.
    QVERIFY(o.value("errors").toArray().at(0).toString().contains(says + server));
}

// A relay's identifiers and descriptions reach the terminal with their control
// characters escaped, one line a tracker; the JSON holds them as they came.
void TestPexoToolDevice::devices_escape_what_the_relay_says()
{
    // Bytes a terminal would act on: escape sequences that clear the screen and set the window
    // title, then a tab and a newline. The newline would split the tracker's line in two if it
    // were printed raw.
    const QByteArray id = "\x1b[2J\x1b]0;t\x07\t1\n";
    // The bytes c2 9b are UTF-8 for the single control character U+009B, which many terminals take
    // as the start of a sequence. It is above the ASCII range, so escaping just the characters
    // below 32 would miss it.
    const QByteArray description = "\x1b]52;c;eA==\x07 Склад\r\xc2\x9b\\";
    SimHost host;
    host.add_tracker(36, id, description);
    const quint16 port = host.start_relay();
    QVERIFY(port != 0);
    const QString relay = QStringLiteral("127.0.0.1:%1").arg(port);
    const Run r = tool({"devices", "--relay", relay});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // U+009B becomes \x9b and the lone backslash is doubled, so an escaped character cannot be
    // confused with text that merely looks like one. Ordinary Cyrillic stays as it is, and the one
    // real newline is the tool's own line end.
    QCOMPARE(r.out, QStringLiteral("\\x1b[2J\\x1b]0;t\\x07\\t1\\n: \\x1b]52;c;eA==\\x07 Склад\\r\\x9b\\\\\n"));
    // JSON has escaping of its own, so after parsing, the strings must equal the relay's bytes;
    // the terminal's escapes would corrupt identifiers that scripts pass back.
    const QJsonArray list = QJsonDocument::fromJson(tool({"devices", "--json", "--relay", relay}).out.toUtf8())
                                .object()
                                .value("devices")
                                .toArray();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).toObject().value("id").toString(), QString::fromUtf8(id));
    QCOMPARE(list.at(0).toObject().value("description").toString(), QString::fromUtf8(description));
}

// Downloads the settings, uploads the same file and downloads again. As the content does not
// change, the shared tracker is left as it was found.
void TestPexoToolDevice::settings_round_trip()
{
    const QString a = dir_.filePath(QStringLiteral("a.psf")), b = dir_.filePath(QStringLiteral("b.psf"));
    Run r = tool(relay() << "--lang" << "ru" << "settings-download" << a);
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.contains(QStringLiteral("Настройки загружены")));
    // The check needs no device, so it shows that the download is a complete file in its own
    // right.
    QCOMPARE(tool({"psf", "verify", a}).status, 0);
    // settings-upload sends the file even though the tracker holds the same settings already;
    // `set` with values already held sends nothing, as settings_by_name_on_the_tracker() shows.
    r = tool(relay() << "--lang" << "ru" << "settings-upload" << a);
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.contains(QStringLiteral("Настройки переданы")));
    QCOMPARE(tool(relay() << "settings-download" << b).status, 0);
    QCOMPARE(read_all(b), read_all(a));  // the tracker's settings are unchanged, byte for byte
}

void TestPexoToolDevice::info_and_state()
{
    Run r = tool(relay() << "--lang" << "en" << "info");
    QCOMPARE(r.status, 0);
    // The identifier the relay lists and the IMEI the tracker reports are the same number, which
    // ties the answer to the tracker that was asked for.
    QVERIFY2(r.out.startsWith(QStringLiteral("Device type = 36\nIMEI = ") + first_id_), qPrintable(r.out));
    QVERIFY(r.err.contains(QStringLiteral("Device connected")));
    r = tool(relay() << "--lang" << "ru" << "state" << "3");
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Group 3 has 15 values on type 36, one to a line. The count catches a value dropped without a
    // word.
    QCOMPARE(lines.size(), 15);
    QVERIFY(lines.first().startsWith(QStringLiteral("MCC = ")));
    // Either state of the sensor will do; what is fixed is the Russian label and that the value is
    // shown as 0 or 1.
    QVERIFY(lines.contains(QStringLiteral("Датчик глушения GSM = 0")) ||
            lines.contains(QStringLiteral("Датчик глушения GSM = 1")));
}

// --stats: one line after the action with what the action alone exchanged.
void TestPexoToolDevice::stats_of_the_action_alone()
{
    const Run r = tool(relay() << "--stats" << "state" << "3");
    QCOMPARE(r.status, 0);
    // Each value of the group takes one line, so the number of lines is the number of reads the
    // action should have needed.
    const int values = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    // The statistics are printed after everything else, so they are looked for in the last line
    // that is not empty.
    const QString last = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+) exchanges, (\\d+) bytes, (\\d+) ms$")).match(last);
    QVERIFY2(m.hasMatch(), qPrintable(r.err));
    // One read a value: the connection's own exchanges are not counted.
    QCOMPARE(m.captured(1).toInt(), values);
    QVERIFY(m.captured(2).toULongLong() > 0);
    // The same action without the option must not print the line.
    QVERIFY(!tool(relay() << "state" << "3").err.contains(QStringLiteral(" exchanges, ")));
}

void TestPexoToolDevice::log_as_utf8()
{
    const QString path = dir_.filePath(QStringLiteral("device.log"));
    const Run r = tool(relay() << "log" << path);
    QCOMPARE(r.status, 0);
    const QByteArray log = read_all(path);
    // A lower bound, so that an empty or barely started log does not pass the encoding checks
    // below.
    QVERIFY(log.size() > 2000);
    const QString text = QString::fromUtf8(log);
    // fromUtf8() puts U+FFFD in place of a malformed sequence, so encoding the text again gives
    // the same bytes only if there was none.
    QCOMPARE(text.toUtf8(), log);  // valid UTF-8
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]{4}"))));
}

void TestPexoToolDevice::exit_statuses_data()
{
    // A first argument "@nobody" is the identifier of the device to ask for, and "@junk" is
    // replaced by the path of a file made for the row.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("PIN rejected") << QStringList{"--pin", "9876", "info"} << 4 << "rejected the PIN";
    QTest::newRow("unknown device") << QStringList{"@nobody", "info"} << 3 << "lists no device 'nobody'";
    // Output 3 is within the range the tool knows, so it passes the check made before connecting;
    // it is refused because type 36 lacks it. Numbers outside the range are covered by
    // out_of_range_refused_before_connecting().
    QTest::newRow("no output 3 on type 36") << QStringList{"output", "3", "on"} << 2 << "has no output 3";
    QTest::newRow("unknown command") << QStringList{"command", "fly"} << 2 << "unknown command 'fly'";
    QTest::newRow("bad group") << QStringList{"state", "13"} << 2 << "group number";
    QTest::newRow("missing firmware file") << QStringList{"firmware", "/no/such.pbf"} << 2 << "cannot open";
    QTest::newRow("refused firmware") << QStringList{"firmware", "@junk"} << 6
                                      << "refused the upload: its signature does not fit";
}

void TestPexoToolDevice::exit_statuses()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QStringList a = relay();
    // "@nobody" is taken off the list and turned into --device nobody. "@junk" begins with the
    // same sign but is a file, so it is excluded here and replaced in the loop.
    if (!args.isEmpty() && args.first().startsWith(QLatin1Char('@')) && args.first() != QLatin1String("@junk"))
        a = relay(args.takeFirst().mid(1));
    // By reference, since the placeholder is overwritten in the list that is then passed to the
    // tool.
    for (QString &arg : args) {
        if (arg == QLatin1String("@junk")) {
            arg = dir_.filePath(QStringLiteral("junk.pbf"));
            QFile f(arg);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1000, 'j'));  // no valid signature: the tracker refuses it
        }
    }
    const Run r = tool(a + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestPexoToolDevice::faults_data()
{
    QTest::addColumn<QString>("fault");      // the simulated tracker's misbehaviour, or "relay:" and the relay's
    QTest::addColumn<QStringList>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");    // on standard error
    // Faults that spoil replies in general already hit the first read, that of the device type.
    // The action then never begins, and the status is 3, as for a failed connection.
    const QString no_type = QStringLiteral("could not read the device type");
    QTest::newRow("info, wrong transaction") << "wrong-transaction" << QStringList{"info"} << 3 << no_type;
    QTest::newRow("state, wrong size") << "wrong-size" << QStringList{"state", "3"} << 3 << no_type;
    QTest::newRow("settings download, wrong transaction")
        << "wrong-transaction" << QStringList{"settings-download", "@out"} << 3 << no_type;
    QTest::newRow("settings upload, wrong transaction")
        << "wrong-transaction" << QStringList{"settings-upload", "@psf"} << 3 << no_type;
    // Here the connection succeeds and just some values are lost, so the result is shown with gaps
    // and the status is 1 instead of 3.
    QTest::newRow("info, some values missing") << "partial-reads" << QStringList{"info"} << 1 << "did not arrive";
    QTest::newRow("state, some values missing") << "partial-reads" << QStringList{"state", "3"} << 1
                                                << "did not arrive";
    QTest::newRow("settings download, pieces of the wrong size")
        << "wrong-piece-size" << QStringList{"settings-download", "@out"} << 1 << "failed a check";
    QTest::newRow("settings upload, line lost") << "disconnect-mid-file" << QStringList{"settings-upload", "@psf"}
                                                << 5 << "device was lost";
    // The contents of the file do not matter: the line goes while the file is being sent, before
    // the tracker could refuse it as it does in exit_statuses().
    QTest::newRow("firmware, line lost") << "disconnect-mid-file" << QStringList{"firmware", "@junk"} << 5
                                         << "device was lost";
    QTest::newRow("info, one reply spoilt on the line") << "wrong-crc-param" << QStringList{"info"} << 1
                                                        << "did not arrive";
    QTest::newRow("settings download, relay drops the connection")
        << "relay:drop-mid-file" << QStringList{"settings-download", "@out"} << 5 << "device was lost";
    QTest::newRow("settings upload, relay drops the connection")
        << "relay:drop-mid-file" << QStringList{"settings-upload", "@psf"} << 5 << "device was lost";
    QTest::newRow("info, relay never sends its list")
        << "relay:silence" << QStringList{"info"} << 3 << "did not send its device list";
    // There is no fault in the simulator here; the file itself is the problem, and the tool has to
    // reject it with status 1.
    QTest::newRow("firmware too large to count its chunks") << "" << QStringList{"firmware", "@huge"} << 1
                                                            << "too large";
    // The control row: with the same set-up and no fault the action succeeds, so the failures
    // above come from the faults.
    QTest::newRow("info, no fault") << "" << QStringList{"info"} << 0 << "";
}

// Prepares the files while only the shared, well-behaved simulator is in play, then starts a
// second one with the row's fault and runs the action against it.
void TestPexoToolDevice::faults()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, action);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString out = dir_.filePath(QStringLiteral("fault.psf"));
    // An earlier row may have left this file, and the check below that a failed download leaves
    // none would then blame the wrong run.
    QFile::remove(out);
    for (QString &arg : action) {
        if (arg == QLatin1String("@out")) {
            arg = out;
        } else if (arg == QLatin1String("@psf")) {
            arg = dir_.filePath(QStringLiteral("good.psf"));
            // Taken from the shared tracker, because the faulty one could not give a good file.
            // Both are of type 36, so the file holds the records the second tracker needs.
            QCOMPARE(tool(relay() << "settings-download" << arg).status, 0);
        } else if (arg == QLatin1String("@junk") || arg == QLatin1String("@huge")) {
            const bool huge = arg == QLatin1String("@huge");
            arg = dir_.filePath(huge ? QStringLiteral("huge.pbf") : QStringLiteral("junk.pbf"));
            QFile f(arg);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 65535 * 485 is 31784475 bytes. resize() sets the length without building the
            // contents in memory; the small file is 1000 bytes.
            QVERIFY(f.resize(huge ? qint64(65535) * 485 : 1000));
        }
    }
    QProcess sim;
    quint16 port = 0;
    QString id;
    QStringList args{"--type", "36"};
    // mid(6) drops the six characters of "relay:", so "relay:silence" becomes --relay-fault
    // silence. Anything else that is not empty goes to the tracker as --fault.
    if (fault.startsWith(QLatin1String("relay:")))
        args << "--relay-fault" << fault.mid(6);
    else if (!fault.isEmpty())
        args << "--fault" << fault;
    QVERIFY(start_sim(sim, args, &port, &id));
    const Run r = tool(QStringList{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id}
                       + action);
    // Stopped before the checks, because a failed check returns from the function at once.
    stop_sim(sim);
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("%1\n%2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    if (action.first() == QLatin1String("settings-download") && status != 0)
        QVERIFY(!QFile::exists(out));  // no file from a failed download
    if (action.first() == QLatin1String("settings-upload"))
        QVERIFY(!r.err.contains(QStringLiteral("Настройки переданы")));
    if (fault == QLatin1String("partial-reads") || fault == QLatin1String("wrong-crc-param")) {
        // Only values that arrived are shown; the others as the window shows them.
        QVERIFY2(r.out.contains(QStringLiteral(" = ---\n")), qPrintable(r.out));
        // At least one number must be there too; otherwise a run in which no value arrived would
        // pass as a partial one.
        QVERIFY(r.out.contains(QRegularExpression(QStringLiteral(" = [0-9]"))));
    }
}

void TestPexoToolDevice::usb_port_by_name_data()
{
    // The path of the simulated port is known only once the simulator runs, so the row holds
    // "@pty" and the test puts the path in.
    QTest::addColumn<QString>("port");  // "@pty": the simulated tracker's
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("the tracker's port") << "@pty" << 0 << "IMEI = " << "Device connected";
    QTest::newRow("no such port") << "/no/such/port" << 3 << "" << "cannot connect to the device";
}

// A tracker on a port that does not say it is one (or one of several): named.
void TestPexoToolDevice::usb_port_by_name()
{
    // The simulator opens a pseudo-terminal next to its relay, and the tool is given that path
    // with --port, with neither a relay nor a device identifier.
    QFETCH(QString, port);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess sim;
    quint16 relay_port = 0;
    QString id, pty;
    QVERIFY(start_sim(sim, {"--type", "36", "--pty"}, &relay_port, &id, &pty));
    // The row with a missing port starts the simulator as well, so a tool that fell back on
    // another port would not go unnoticed for want of one.
    const Run r = tool({"device", "--port", port == QLatin1String("@pty") ? pty : port, "info"});
    stop_sim(sim);
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("%1\n%2").arg(r.status).arg(r.err)));
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

void TestPexoToolDevice::sim_faults_reach_their_layer_data()
{
    // `devices` is expected to succeed in every row, the busy relay included, because the faults
    // show only once a device is connected to. That is what separates a tracker's trouble from a
    // relay that is out of reach.
    QTest::addColumn<QStringList>("sim_args");
    QTest::addColumn<int>("devices_status");
    QTest::addColumn<int>("info_status");
    QTest::addColumn<QString>("message");
    // Silence gives status 5, as the connection is there and the device does not answer. A tracker
    // that answers with errors gives 3, as its type cannot be read.
    QTest::newRow("a silent tracker behind a good relay")
        << QStringList{"--fault", "silence"} << 0 << 5 << "the device does not answer";
    QTest::newRow("a tracker refusing everything behind a good relay")
        << QStringList{"--fault", "error-result"} << 0 << 3 << "could not read the device type";
    QTest::newRow("a busy relay in front of a good tracker")
        << QStringList{"--relay-fault", "busy"} << 0 << 3 << "the device is busy with another configurator";
}

// pexo-sim's tracker faults reach the tracker and leave the relay's list alone;
// its relay faults reach the relay.
void TestPexoToolDevice::sim_faults_reach_their_layer()
{
    QFETCH(QStringList, sim_args);
    QFETCH(int, devices_status);
    QFETCH(int, info_status);
    QFETCH(QString, message);
    QProcess sim;
    quint16 port = 0;
    QString id;
    QVERIFY(start_sim(sim, QStringList{"--type", "36"} + sim_args, &port, &id));
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    // Both runs use the same simulator, so the list and the failure are seen under the same fault.
    const Run list = tool({"devices", "--relay", server});
    const Run info = tool({"device", "--relay", server, "--device", id, "info"});
    stop_sim(sim);
    QVERIFY2(list.status == devices_status, qPrintable(list.err));
    QVERIFY2(list.out.startsWith(id + QStringLiteral(": Pexo type 36")), qPrintable(list.out));
    QVERIFY2(info.status == info_status, qPrintable(info.err));
    QVERIFY2(info.err.contains(message), qPrintable(info.err));
}

namespace {

// The backups pexo-tool keeps for a device under a data directory.
QStringList backups(const QString &data_home, const QString &imei)
{
    // Each device has a directory of its own, named by its IMEI. If it does not exist, entryList()
    // is empty, so "no backup" is simply a size of 0.
    const QDir dir(data_home + QStringLiteral("/pexo-tool/backups/") + imei);
    QStringList paths;
    for (const QString &name : dir.entryList({QStringLiteral("*.psf")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// Points the tool at another data directory for one run. The variable belongs to the whole test
// process and is inherited by the child, so it is put back before returning, for the sake of the
// tests that follow.
Run tool_with_data_home(const QStringList &args, const QString &data_home)
{
    const QByteArray kept = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_home));
    const Run r = tool(args);
    qputenv("XDG_DATA_HOME", kept);
    return r;
}

} // namespace

// Before an upload the device's settings are kept in a settings file of their
// own, byte for byte what the tracker held, and named on standard error.
void TestPexoToolDevice::backup_holds_the_previous_settings()
{
    // A simulator of its own, as the upload replaces the tracker's settings with nearly empty ones
    // that the shared tracker should not be left with.
    QProcess sim;
    quint16 port = 0;
    QString id;
    QVERIFY(start_sim(sim, {"--type", "36"}, &port, &id));
    const QStringList device{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id};
    const QString home = dir_.filePath(QStringLiteral("home-backup"));
    const QString before = dir_.filePath(QStringLiteral("before.psf"));
    const QString zeroed = dir_.filePath(QStringLiteral("zeroed-backup.psf"));
    const QString after = dir_.filePath(QStringLiteral("after.psf"));
    QCOMPARE(tool_with_data_home(device + QStringList{"settings-download", before}, home).status, 0);
    QCOMPARE(tool({"psf", "new", "--type", "36", zeroed}).status, 0);
    // New settings have no device PIN and the tool refuses to upload such a file, so one is put
    // in; upload_takes_only_whole_settings() covers the refusal.
    QVERIFY(write_file(zeroed, with_pin(read_all(zeroed))));
    // If the two files were equal, a backup of the wrong one would pass the comparisons below.
    QVERIFY(read_all(before) != read_all(zeroed));

    const Run r = tool_with_data_home(device + QStringList{"settings-upload", zeroed}, home);
    // Read back in a separate run, so the proof that the upload took place does not rest on the
    // tool's own verification.
    QCOMPARE(tool_with_data_home(device + QStringList{"settings-download", after}, home).status, 0);
    stop_sim(sim);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QStringList kept = backups(home, id);
    // Exactly one, although the tool ran three times with this data directory: the downloads make
    // no backup.
    QCOMPARE(kept.size(), 1);
    // Eight digits, a hyphen and six digits, such as 20240131-235959.psf.
    QVERIFY(QFileInfo(kept.first()).fileName().contains(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}\\.psf$"))));
    QVERIFY2(r.err.contains(QStringLiteral("backup: ") + QDir::toNativeSeparators(kept.first())), qPrintable(r.err));
    QCOMPARE(read_all(kept.first()), read_all(before));
    QCOMPARE(tool({"psf", "verify", kept.first()}).status, 0);  // a settings file like any other
    QCOMPARE(read_all(after), read_all(zeroed));                  // and the upload did take place
}

void TestPexoToolDevice::upload_safeguards_data()
{
    QTest::addColumn<QString>("fault");          // the simulated tracker's
    QTest::addColumn<QStringList>("options");    // after the file
    QTest::addColumn<QString>("home");           // "file": the data directory cannot be made
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");            // expected on standard output
    QTest::addColumn<QString>("err");            // expected on standard error
    QTest::addColumn<bool>("backup");            // a backup was written
    QTest::addColumn<bool>("applied");           // the tracker took the upload
    QTest::newRow("verified") << "" << QStringList() << "dir" << 0 << "" << "upload verified" << true << true;
    // The file is zeroed, so the field was sent as 0, and the tracker keeps 1. The difference is
    // named by record 3101, sub-id 0 and the setting's name. The status is 1 although the tracker
    // applied the upload, hence `applied` is true.
    QTest::newRow("a byte kept wrong is named by its field")
        << "alter-upload" << QStringList() << "dir" << 1 << "3101 0 track.every_s: sent 0, read 1\n"
        << "upload verify failed: 1 field differs" << true << true;
    // The same wrong byte with verification off: the tool cannot know, so it ends with 0 and says
    // nothing about verifying.
    QTest::newRow("a byte kept wrong, unverified") << "alter-upload" << QStringList{"--no-verify"} << "dir" << 0
                                                   << "" << "" << true << true;
    QTest::newRow("no backup") << "" << QStringList{"--no-backup"} << "dir" << 0 << "" << "upload verified"
                               << false << true;
    // "@before" is not passed on; it tells the test to place the options ahead of the action
    // instead of after the file.
    QTest::newRow("no backup, no read-back, before the file")
        << "" << QStringList{"@before", "--no-backup", "--no-verify"} << "dir" << 0 << "" << "" << false << true;
    QTest::newRow("backup cannot be written: nothing sent")
        << "" << QStringList() << "file" << 1 << "" << "nothing was uploaded" << false << false;
    // The fault spoils the reading that the backup is made from. The upload itself would not need
    // that reading, but without a backup nothing may be sent.
    QTest::newRow("backup cannot be read: nothing sent")
        << "wrong-piece-size" << QStringList() << "dir" << 1 << "" << "nothing was uploaded" << false << false;
}

// The upload never goes without a backup unless told, and never passes for done
// when the device keeps something else.
void TestPexoToolDevice::upload_safeguards()
{
    // Three witnesses are compared: what the tool says, which backups lie on the disk and what the
    // simulator printed about applying settings.
    QFETCH(QString, fault);
    QFETCH(QStringList, options);
    QFETCH(QString, home);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, backup);
    QFETCH(bool, applied);
    const QString zeroed = dir_.filePath(QStringLiteral("zeroed.psf"));
    QCOMPARE(tool({"psf", "new", "--type", "36", zeroed}).status, 0);
    QVERIFY(write_file(zeroed, with_pin(read_all(zeroed))));
    // A directory for each row, named after it with spaces replaced, so "no backup" gives
    // home-no-backup. Backups of one row are then not counted in another.
    const QString data_home = dir_.filePath(QStringLiteral("home-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    // Both removals are needed: what is left at this path can be a directory or, after the "file"
    // row, a plain file.
    QDir(data_home).removeRecursively();
    QFile::remove(data_home);
    // A plain file where the data directory should be: directories cannot be made under it, so the
    // backup must fail.
    if (home == QLatin1String("file")) {
        QFile f(data_home);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QProcess sim;
    quint16 port = 0;
    QString id;
    QVERIFY(start_sim(sim, fault.isEmpty() ? QStringList{"--type", "36"}
                                           : QStringList{"--type", "36", "--fault", fault}, &port, &id));
    QStringList args{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id};
    QStringList after_file;
    // value(0) gives an empty string for an empty list, where first() would not be allowed. The
    // two branches show that the options are accepted on either side of the action.
    if (options.value(0) == QLatin1String("@before"))
        args << options.mid(1);
    else
        after_file = options;
    const Run r = tool_with_data_home(args + QStringList{"settings-upload", zeroed} + after_file, data_home);
    stop_sim(sim);
    // Read after the simulator has ended, so a line printed late is not missed.
    const QString sim_out = QString::fromUtf8(sim.readAllStandardOutput());
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("%1\n%2").arg(r.status).arg(r.err)));
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(backups(data_home, id).size(), backup ? 1 : 0);
    QCOMPARE(r.err.contains(QStringLiteral("backup: ")), backup);
    // The simulator's own word on whether it took the upload, which the tool's messages cannot
    // influence.
    QCOMPARE(sim_out.contains(QStringLiteral("settings applied")), applied);
    // "upload verif" begins both "upload verified" and "upload verify failed", so neither may
    // appear when verification is off.
    if (options.contains(QStringLiteral("--no-verify")))
        QVERIFY2(!r.err.contains(QStringLiteral("upload verif")), qPrintable(r.err));
}

void TestPexoToolDevice::upload_takes_only_whole_settings_data()
{
    // The rows fail at successive checks: no header, a header whose signature does not fit, a
    // sound signature over too few records, and complete records without a PIN. The messages
    // differ so that the cause can be told.
    QTest::addColumn<QString>("file");  // how the file is made from the tracker's own settings
    QTest::addColumn<QString>("err");
    QTest::newRow("random bytes") << "random" << "is not a whole settings file: no settings file header";
    QTest::newRow("a settings file cut to 600 bytes") << "cut" << "is not a whole settings file: its signature";
    QTest::newRow("a header and nothing else") << "header" << "lacks";
    QTest::newRow("not a settings file at all") << "text" << "no settings file header";
    QTest::newRow("one record left out") << "no-track" << "lacks 1 of the device type's settings records (id/sub-id 3101/0)";
    QTest::newRow("empty settings") << "zeroed" << "holds empty settings (no device PIN)";
}

// A file that is not all of the device's settings would be laid over nothing
// and zero the rest of the tracker: it is refused before anything is sent.
void TestPexoToolDevice::upload_takes_only_whole_settings()
{
    // Takes the tracker's settings before and after the attempt. Equal files, together with the
    // simulator's silence about applying, show that the refusal came before anything was changed.
    QFETCH(QString, file);
    QFETCH(QString, err);
    QProcess sim;
    quint16 port = 0;
    QString id;
    QVERIFY(start_sim(sim, {"--type", "36"}, &port, &id));
    const QStringList device{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id};
    const QString own = dir_.filePath(QStringLiteral("own.psf")), path = dir_.filePath(QStringLiteral("upload.psf"));
    QCOMPARE(tool(device + QStringList{"settings-download", own}).status, 0);
    QByteArray bytes;
    if (file == QLatin1String("random")) {
        // The bytes differ from run to run, as the global generator seeds itself.
        for (int i = 0; i < 3000; ++i)
            bytes.append(char(QRandomGenerator::global()->bounded(256)));
    } else if (file == QLatin1String("cut")) {
        // The start of the file, header included, is intact, so the refusal has to come from the
        // signature.
        bytes = read_all(own).left(600);
    } else if (file == QLatin1String("header")) {
        // Signed over no records at all: the signature fits, and the missing records have to be
        // noticed by themselves.
        bytes = sign_settings_records(QByteArray());
    } else if (file == QLatin1String("text")) {
        // 21 bytes repeated 40 times make 840, so the text is not refused merely for being short.
        bytes = QByteArray("[settings]\nperiod=30\n").repeated(40);
    } else if (file == QLatin1String("no-track")) {
        // Emptying the data of record 3101/0 leaves the file without it; the error must name that
        // very record.
        bytes = with_record(read_all(own), 3101, 0, [](QByteArray &d) { d.clear(); });
    } else {
        QCOMPARE(tool({"psf", "new", "--type", "36", path}).status, 0);
        bytes = read_all(path);
    }
    QVERIFY(write_file(path, bytes));
    const QString home = dir_.filePath(QStringLiteral("home-whole"));
    const Run r = tool_with_data_home(device + QStringList{"settings-upload", path}, home);
    const QString after = dir_.filePath(QStringLiteral("after-whole.psf"));
    QCOMPARE(tool(device + QStringList{"settings-download", after}).status, 0);
    stop_sim(sim);
    // Status 2, as for wrong arguments: the fault lies in what the tool was given, not in the
    // device or the link.
    QVERIFY2(r.status == 2, qPrintable(QStringLiteral("%1\n%2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("nothing was sent")), qPrintable(r.err));
    QVERIFY(!QString::fromUtf8(sim.readAllStandardOutput()).contains(QStringLiteral("settings applied")));
    QCOMPARE(read_all(after), read_all(own));
}

void TestPexoToolDevice::lost_right_after_connecting_data()
{
    // The actions cover reading, writing files, sending files and one-shot requests, since each
    // waits for a different end and any of them could hang.
    QTest::addColumn<QStringList>("action");
    QTest::newRow("info") << QStringList{"info"};
    QTest::newRow("state") << QStringList{"state", "3"};
    QTest::newRow("settings download") << QStringList{"settings-download", "@out"};
    QTest::newRow("settings upload") << QStringList{"settings-upload", "@psf"};
    QTest::newRow("log") << QStringList{"log", "@out"};
    // The settings file stands in for firmware; nothing of it reaches the tracker, so its kind is
    // of no matter.
    QTest::newRow("firmware") << QStringList{"firmware", "@psf"};
    QTest::newRow("command") << QStringList{"command", "photo"};
    QTest::newRow("counter reset") << QStringList{"reset", "odometer"};
    QTest::newRow("output") << QStringList{"output", "1", "on"};
}

// The relay drops the line right after the device type arrived: whatever was
// asked is never served, and the tool says the device was lost at once rather
// than waiting for an end that cannot come.
void TestPexoToolDevice::lost_right_after_connecting()
{
    QFETCH(QStringList, action);
    const QString out = dir_.filePath(QStringLiteral("lost.out"));
    QFile::remove(out);
    for (QString &arg : action) {
        if (arg == QLatin1String("@out")) {
            arg = out;
        } else if (arg == QLatin1String("@psf")) {
            arg = dir_.filePath(QStringLiteral("whole.psf"));
            // Made by the first row that needs it and used again by the next. It comes from the
            // shared simulator, as the one started below drops the line.
            if (!QFile::exists(arg))
                QCOMPARE(tool(relay() << "settings-download" << arg).status, 0);
        }
    }
    QProcess sim;
    quint16 port = 0;
    QString id;
    QVERIFY(start_sim(sim, {"--type", "36", "--relay-fault", "drop-after-type"}, &port, &id));
    // The time is used in the failure message, where it tells a prompt failure from a run that
    // waited.
    QElapsedTimer clock;
    clock.start();
    const Run r = tool(QStringList{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id}
                       + action, 45000);
    stop_sim(sim);
    QVERIFY2(r.status == 5, qPrintable(QStringLiteral("%1 after %2 ms\n%3").arg(r.status).arg(clock.elapsed()).arg(r.err)));
    // The loss may be noticed as a dropped connection or as a missing answer; either wording will
    // do, but the status must be 5.
    QVERIFY2(r.err.contains(QStringLiteral("lost")) || r.err.contains(QStringLiteral("does not answer")),
             qPrintable(r.err));
    // Downloads and logs must not leave an empty or partial file behind; for the other actions the
    // check holds trivially.
    QVERIFY(!QFile::exists(out));
}

void TestPexoToolDevice::full_disk_leaves_no_cut_file_data()
{
    QTest::addColumn<QStringList>("action");
    // With 0 nothing can be written at all. With 4 KiB a write can begin and fail midway, which is
    // when a cut file could be left.
    QTest::addColumn<int>("free_kb");  // left on the disk before the tool runs
    QTest::newRow("settings download, disk full") << QStringList{"settings-download", "@out"} << 0;
    QTest::newRow("settings download, 4 KiB free") << QStringList{"settings-download", "@out"} << 4;
    QTest::newRow("log, disk full") << QStringList{"log", "@out"} << 0;
    QTest::newRow("log, 4 KiB free") << QStringList{"log", "@out"} << 4;
}

// On a full disk the tool fails, and the file it would have replaced is left
// as it was: never a cut file with exit 0.
void TestPexoToolDevice::full_disk_leaves_no_cut_file()
{
    QFETCH(QStringList, action);
    QFETCH(int, free_kb);
    // unshare gives the tool a mount namespace in which an ordinary user may mount a tmpfs. Where
    // it is lacking the test is skipped, since the real disk must not be filled.
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("no unshare: a small disk of our own cannot be made");
    const QString disk = dir_.filePath(QStringLiteral("disk-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    const QString kept = disk + QStringLiteral(".kept");
    QVERIFY(QDir().mkpath(disk));
    // The script copies the surviving file here. A copy from an earlier run would hide the fact
    // that nothing survived this time.
    QFile::remove(kept);
    for (QString &arg : action)
        if (arg == QLatin1String("@out"))
            arg = disk + QStringLiteral("/out");
    // A private tmpfs of 64 KiB in a mount namespace of the tool's own: the
    // previous file first, then filler up to what is to be left free.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k none \"$DISK\" || exit 99\n"
        "printf previous > \"$DISK/out\"\n"
        "dd if=/dev/zero of=\"$DISK/fill\" bs=1024 count=$((60 - FREE_KB)) 2>/dev/null\n"
        "[ \"$FREE_KB\" = 0 ] && cat /dev/zero > \"$DISK/fill2\" 2>/dev/null\n"
        "\"$@\"\n"
        "status=$?\n"
        "cp \"$DISK/out\" \"$KEPT\" 2>/dev/null\n"
        "ls \"$DISK\" | grep -v -e '^out$' -e '^fill' >&2\n"
        "exit $status\n");
    // The script's sum with 4 KiB pages: "out" takes 4 of the 64 KiB and the filler 60 - FREE_KB.
    // With 0 the disk is full, and cat takes up any remainder; with 4 the filler is 56 KiB and one
    // page stays free. The tmpfs vanishes with the namespace, so "out" is copied away before the
    // script ends.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Paths go in through the environment and are quoted in the script, so spaces in them do no
    // harm.
    env.insert(QStringLiteral("DISK"), disk);
    env.insert(QStringLiteral("KEPT"), kept);
    env.insert(QStringLiteral("FREE_KB"), QString::number(free_kb));
    p.setProcessEnvironment(env);
    // After -c the script comes first, the second "sh" becomes $0, and the tool with its arguments
    // becomes "$@", which the script runs unchanged.
    p.start(QStringLiteral("unshare"), QStringList{"-rm", "sh", "-c", script, "sh", pexo_tool_program()}
                                           + in_english(relay()) + action);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    show_sanitizer_report(err);
    // 99 is the script's own mark for a failed mount, kept apart from the tool's statuses so that
    // a system that forbids it skips the test instead of failing it.
    if (p.exitCode() == 99)
        QSKIP("a tmpfs cannot be mounted here");
    QVERIFY2(p.exitCode() == 1, qPrintable(QStringLiteral("%1\n%2").arg(p.exitCode()).arg(err)));
    QVERIFY2(err.contains(QStringLiteral("cannot write")), qPrintable(err));
    // The tool must have written elsewhere first and replaced the file only on success; opening it
    // for writing directly would have emptied it.
    QCOMPARE(read_all(kept), QByteArray("previous"));
    // No temporary file left behind either (listed on standard error by the script).
    QVERIFY2(!err.contains(QStringLiteral("out.")), qPrintable(err));
}


namespace {

// The whole of standard output must be one object: any other text around it makes the parsing
// fail. The result is then empty with a warning, and the callers' checks of values fail.
QJsonObject json_of(const Run &r)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &e);
    if (!doc.isObject())
        qWarning("not one JSON object: %s\n%s", qPrintable(e.errorString()), qPrintable(r.out.left(400)));
    return doc.object();
}

} // namespace

// Ctrl-C during an upload: the upload under way ends, nothing begins after
// it, and the tool says what the tracker now holds; a second one stops at once.
void TestPexoToolDevice::interrupted_upload_ends_its_step_and_says_so()
{
#ifdef Q_OS_WIN
    QSKIP("signals are sent as on a POSIX terminal");
#else
    QProcess sim;
    quint16 port = 0;
    QString id;
    // Slow enough that the upload is still under way when its progress is read.
    QVERIFY(start_sim(sim, {"--type", "36", "--latency", "10"}, &port, &id));
    // The language is set here because the upload below is started directly and not through
    // tool(), and its English messages are compared.
    const QStringList device{"device", "--lang", "en", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id};
    const QString file = dir_.filePath(QStringLiteral("interrupted.psf"));
    QCOMPARE(tool(device + QStringList{"settings-download", file}).status, 0);
    QString applied = QString::fromUtf8(sim.readAllStandardOutput());
    // Simulator output is gone from the process once read, so it is gathered in `applied`, and
    // later counts are compared with this one.
    const int before = applied.count(QStringLiteral("settings applied"));

    // The order matters. One interruption lets the upload finish, so exactly one more "settings
    // applied" can be demanded; two leave its outcome open, and that round comes last with nothing
    // counted after it.
    for (int interruptions : {1, 2}) {
        QProcess upload;
        // With no backup there is no reading ahead of the upload whose progress could be mistaken
        // for the upload's.
        upload.start(pexo_tool_program(), device + QStringList{"--json", "--no-backup", "settings-upload", file});
        QVERIFY(upload.waitForStarted());
        // Under way: its progress shows.
        QString said;
        QVERIFY(QTest::qWaitFor([&] {
            said += QString::fromUtf8(upload.readAllStandardError());
            return said.contains(QLatin1Char('%'));
        }, 60000));
        // Interrupted while the tracker, stopped, holds the upload where it is;
        // the second interruption while the first waits for it.
        ::kill(pid_t(sim.processId()), SIGSTOP);
        ::kill(pid_t(upload.processId()), SIGINT);
        // The simulator is stopped at this point, so the step cannot end by chance before the
        // message has been seen.
        QVERIFY(QTest::qWaitFor([&] {
            said += QString::fromUtf8(upload.readAllStandardError());
            return said.contains(QStringLiteral("stopping:"));
        }, 60000));
        // A second signal has to end the tool while the tracker still hangs. After a single one
        // the tracker is resumed, because the tool is waiting for the step to end.
        if (interruptions == 2)
            ::kill(pid_t(upload.processId()), SIGINT);
        else
            ::kill(pid_t(sim.processId()), SIGCONT);
        // The result is checked only after the simulator is resumed: a failed check returns at
        // once and would leave a stopped process that cannot respond to being asked to end.
        // Resuming one that already runs does no harm.
        const bool ended = upload.waitForFinished(60000);
        ::kill(pid_t(sim.processId()), SIGCONT);
        QVERIFY(ended);
        said += QString::fromUtf8(upload.readAllStandardError());
        // A normal exit shows that the tool handled the signal and chose its status, 7, instead of
        // being killed by it.
        QCOMPARE(upload.exitStatus(), QProcess::NormalExit);
        QCOMPARE(upload.exitCode(), 7);
        QVERIFY2(said.contains(QStringLiteral("stopping: the step under way ends first")), qPrintable(said));
        if (interruptions == 2) {
            QVERIFY2(said.contains(QStringLiteral("stopped at once")), qPrintable(said));
            continue;
        }
        QVERIFY2(said.contains(QStringLiteral("interrupted after the upload: the tracker holds the new settings, not "
                                              "read back")),
                 qPrintable(said));
        // An interrupted run still owes scripts its JSON object, with the same status as the
        // process.
        const QJsonObject o = QJsonDocument::fromJson(upload.readAllStandardOutput()).object();
        QCOMPARE(o.value(QStringLiteral("status")).toInt(), 7);
        QCOMPARE(o.value(QStringLiteral("interrupted")).toBool(), true);
        // As said: the tracker took the whole upload.
        applied += QString::fromUtf8(sim.readAllStandardOutput());
        // The simulator's line may arrive after the tool has ended, so it is waited for instead of
        // being read once.
        QVERIFY(QTest::qWaitFor([&] {
            applied += QString::fromUtf8(sim.readAllStandardOutput());
            return applied.count(QStringLiteral("settings applied")) == before + 1;
        }, 10000));
    }
    stop_sim(sim);
#endif
}

// A customer's variant on the tracker itself: read, changed by name, sent with
// a backup first and read back; a value the pages could not show sends nothing.
void TestPexoToolDevice::settings_by_name_on_the_tracker()
{
    QProcess sim;
    quint16 port = 0;
    QString id;
    QVERIFY(start_sim(sim, {"--type", "36"}, &port, &id));
    const QStringList device{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id};
    // Three settings in one run go out as one upload, which the count at the end of the test
    // confirms.
    const Run set = tool(device + QStringList{"set", "server[1].address=gps.example.ru:20332", "track.every_s=30",
                                              "server[1].protocol=PEXO"});
    QVERIFY2(set.status == 0, qPrintable(set.err));
    QVERIFY2(set.err.contains(QStringLiteral("backup: ")), qPrintable(set.err));
    QVERIFY2(set.err.contains(QStringLiteral("upload verified")), qPrintable(set.err));
    const Run get = tool(device + QStringList{"get", "server[1].address", "track.every_s", "server[1].protocol"});
    QCOMPARE(get.status, 0);
    // One name=value line for each name, in the order asked, in the form that `set` takes.
    QCOMPARE(get.out, QStringLiteral("server[1].address=gps.example.ru:20332\ntrack.every_s=30\n"
                                     "server[1].protocol=PEXO\n"));

    // Values it holds already send nothing, with a backup first or without one.
    for (const QStringList &more : {QStringList(), QStringList{"--no-backup"}}) {
        // The first round passes no option and the second --no-backup, since the comparison with
        // the tracker's settings must not depend on a backup being made.
        const Run held = tool(device + more + QStringList{"--json", "set", "track.every_s=30", "server[1].protocol=PEXO"});
        QVERIFY2(held.status == 0, qPrintable(held.err));
        QVERIFY2(held.err.contains(QStringLiteral("holds these settings already: nothing was sent")), qPrintable(held.err));
        QCOMPARE(json_of(held).value(QStringLiteral("held")).toBool(), true);
    }

    // Two bad values in one run. 70000 is above the limit of 65535, and the message gives the
    // allowed range, with 0 set apart as "off".
    const Run refused = tool(device + QStringList{"set", "track.every_s=70000", "server[1].protocol=HTTP"});
    QCOMPARE(refused.status, 10);
    QVERIFY2(refused.err.contains(QStringLiteral("track.every_s: '70000' is not allowed; allowed: 0 (off) or 1..65535")),
             qPrintable(refused.err));
    QVERIFY(refused.err.contains(QStringLiteral("nothing was sent")));
    // A name unknown to every type is refused before anything is connected.
    const Run unknown = tool(device + QStringList{"get", "track.every_hour"});
    QCOMPARE(unknown.status, 2);
    QVERIFY2(unknown.err.contains(QStringLiteral("no setting is named 'track.every_hour'")), qPrintable(unknown.err));
    // Still 30 from the first `set`, so the refused run changed nothing.
    QCOMPARE(tool(device + QStringList{"get", "track.every_s"}).out, QStringLiteral("track.every_s=30\n"));
    stop_sim(sim);
    const QString sim_out = QString::fromUtf8(sim.readAllStandardOutput());
    // One upload in the whole test: the two runs with values already held, the refused one and the
    // readings added none.
    QCOMPARE(sim_out.count(QStringLiteral("settings applied")), 1);
}

void TestPexoToolDevice::set_reads_the_tracker_once_data()
{
    QTest::addColumn<QStringList>("action");
    QTest::addColumn<int>("downloads");  // of the tracker's settings, counted by the tracker
    QTest::addColumn<bool>("backup");
    // Two readings: one to change the settings by name, which also serves as the backup, and one
    // to verify. Without the read-back one remains. Without a backup there are still two, as the
    // settings must be read to be changed.
    QTest::newRow("set") << QStringList{"set", "track.every_s=201"} << 2 << true;
    QTest::newRow("set, no read-back") << QStringList{"--no-verify", "set", "track.every_s=202"} << 1 << true;
    QTest::newRow("set, no backup") << QStringList{"--no-backup", "set", "track.every_s=203"} << 2 << false;
    QTest::newRow("get") << QStringList{"get", "track.every_s"} << 1 << false;
}

// set reads the tracker's settings once to change them by name, and that
// reading is the backup: the tracker is asked for its settings again only to
// read them back after the upload. The backup holds what it held before.
void TestPexoToolDevice::set_reads_the_tracker_once()
{
    QFETCH(QStringList, action);
    QFETCH(int, downloads);
    QFETCH(bool, backup);
    QTemporaryDir here;
    const QString counts = here.filePath(QStringLiteral("counts.json"));
    QProcess sim;
    quint16 port = 0;
    QString id;
    QVERIFY(start_sim(sim, {"--type", "36", "--counts", counts}, &port, &id));
    const QStringList device{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id};
    // The simulator keeps its counts in a JSON file, by tracker identifier. A missing file or key
    // gives -1, which the check that the first count is above 0 catches.
    const auto downloaded = [&] {
        return QJsonDocument::fromJson(read_all(counts)).object().value(id).toObject().value("base_downloads").toInt(-1);
    };
    const QString home = here.filePath(QStringLiteral("data"));
    const QString before = here.filePath(QStringLiteral("before.psf"));
    // Kept to compare with the backup. This download is counted too, so the test works with the
    // difference between two readings of the counter.
    QCOMPARE(tool_with_data_home(device + QStringList{"settings-download", before}, home).status, 0);
    const int read_before = downloaded();
    QVERIFY(read_before > 0);

    const Run r = tool_with_data_home(device + QStringList{"--json"} + action, home);
    const int read_after = downloaded();
    stop_sim(sim);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(read_after - read_before, downloads);
    const QJsonObject o = json_of(r);
    const QStringList kept = backups(home, id);
    QCOMPARE(kept.size(), backup ? 1 : 0);
    if (!backup)
        return;
    // The backup comes from the reading that `set` modifies, so this also shows that it was saved
    // before the new value went in.
    QCOMPARE(read_all(kept.first()), read_all(before));
    QCOMPARE(QDir::fromNativeSeparators(o.value("backup").toString()), kept.first());
    QByteArray blob;
    QVERIFY(read_settings_file(before, &blob) == SettingsFileRead::Ok);
    // The report identifies the earlier settings by the SHA-1, in hex, of the bytes after the file
    // header, so the same hash can be worked out from a settings file.
    QCOMPARE(o.value("settings_before").toString(),
             QString::fromLatin1(QCryptographicHash::hash(blob.mid(kSettingsHeaderSize), QCryptographicHash::Sha1)
                                     .toHex()));
}

// Scripts read one object per run, the same keys whatever the language.
void TestPexoToolDevice::json_results_parse_back()
{
    const QJsonObject info = json_of(tool(relay() << "--json" << "--lang" << "ru" << "info"));
    QCOMPARE(info.value("action").toString(), QStringLiteral("info"));
    QCOMPARE(info.value("ok").toBool(), true);
    QCOMPARE(info.value("type").toInt(), 36);
    bool imei = false;
    // Looks through the values for the one with id 5, which must hold the tracker's own identifier
    // as a string.
    for (const QJsonValue v : info.value("values").toArray())
        imei = imei || (v.toObject().value("id").toInt() == 5 && v.toObject().value("value").toString() == first_id_);
    QVERIFY(imei);

    const QJsonObject list = json_of(tool({"devices", "--json", "--relay", QStringLiteral("127.0.0.1:%1").arg(port_)}));
    QCOMPARE(list.value("devices").toArray().size(), 2);
    QCOMPARE(list.value("devices").toArray().at(0).toObject().value("id").toString(), first_id_);

    const QString file = dir_.filePath(QStringLiteral("json.psf"));
    QCOMPARE(tool(relay() << "settings-download" << file).status, 0);
    const QJsonObject upload = json_of(tool(relay() << "--json" << "settings-upload" << file));
    QCOMPARE(upload.value("status").toInt(), 0);
    QCOMPARE(upload.value("verified").toBool(), true);
    QVERIFY(QFileInfo::exists(upload.value("backup").toString()));
    // Verified and nothing found: an empty list. The run without a read-back below must give null
    // instead, so a script can tell "no differences" from "not known".
    QCOMPARE(upload.value("differences").toArray().size(), 0);
    // Not read back: the same keys, with nothing known.
    const QJsonObject unverified = json_of(tool(relay() << "--json" << "--no-verify" << "set" << "track.every_s=203"));
    QCOMPARE(unverified.value("status").toInt(), 0);
    for (const char *key : {"verified", "differences", "settings_after"})
        QVERIFY2(unverified.contains(key) && unverified.value(key).isNull(), key);
    // A value set goes to the report as a number, as psf gives it.
    QCOMPARE(unverified.value("settings").toObject().value("track.every_s"), QJsonValue(203));
    QVERIFY(unverified.value("raw").toObject().isEmpty());

    // A run that fails still prints its object, with the error inside, so a script needs one way
    // of reading results.
    const QJsonObject failed = json_of(tool(relay() << "--json" << "command" << "fly"));
    QCOMPARE(failed.value("status").toInt(), 2);
    QCOMPARE(failed.value("ok").toBool(), false);
    QVERIFY(failed.value("errors").toArray().at(0).toString().contains(QStringLiteral("unknown command 'fly'")));
}

void TestPexoToolDevice::messages_in_one_language_data()
{
    // The texts differ in their quotation marks as well: « » in Russian, plain apostrophes in
    // English.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("action");
    QTest::addColumn<QString>("says");
    const QString zeroed = QStringLiteral("@zeroed");
    QTest::newRow("ru, no such device") << "ru" << QStringList{"@nobody", "info"}
                                        << QStringLiteral("в списке сервера-ретранслятора нет устройства «nobody»");
    QTest::newRow("en, no such device") << "en" << QStringList{"@nobody", "info"}
                                        << QStringLiteral("the relay server lists no device 'nobody'");
    QTest::newRow("ru, refused value") << "ru" << QStringList{"set", "track.every_s=70000"}
                                       << QStringLiteral("track.every_s: «70000» недопустимо; допустимо: 0 (выключено) "
                                                         "или 1..65535");
    QTest::newRow("en, refused value") << "en" << QStringList{"set", "track.every_s=70000"}
                                       << QStringLiteral("track.every_s: '70000' is not allowed; allowed: 0 (off) or "
                                                         "1..65535");
    // The two upload rows use the same tracker, one after the other, so they need different
    // values: with 45 again the second would find it held already and upload nothing.
    QTest::newRow("ru, verified upload") << "ru" << QStringList{"set", "track.every_s=45"}
                                         << QStringLiteral("передача проверена: устройство хранит переданные настройки");
    QTest::newRow("en, verified upload") << "en" << QStringList{"set", "track.every_s=46"}
                                         << QStringLiteral("upload verified: the device holds the settings sent");
}

// Everything a run says, the engine's texts and the tool's own, is in the one
// language of --lang (Russian unless told).
void TestPexoToolDevice::messages_in_one_language()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, action);
    QFETCH(QString, says);
    QStringList a = action.first().startsWith(QLatin1Char('@')) ? relay(action.takeFirst().mid(1)) : relay();
    // Russian by default, or asked for.
    if (lang == QLatin1String("en") || QTest::currentDataTag() == QLatin1String("ru, verified upload"))
        a << "--lang" << lang;
    // The Russian rows without --lang test the tool's default, so no language may be added to the
    // arguments on the way.
    const Run r = tool_as_given(a + action);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    // Ё and ё are listed separately because they lie outside the ranges А-Я and а-я.
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    // Common words an untranslated message would hardly do without. They are matched as whole
    // words, so parts of other names do not count.
    static const QRegularExpression english(QStringLiteral("\\b(the|is|was|not|device|settings)\\b"));
    for (const QString &line : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Paths, names of settings and values are the same in both.
        static const QRegularExpression progress(QStringLiteral("^[0-9%\\[\\]# ]+$"));
        if (line.startsWith(QLatin1String("backup: ")) || line.startsWith(QLatin1String("резервная копия: "))
            || progress.match(line).hasMatch())
            continue;
        // An English line may hold no Cyrillic letter at all. A Russian line may contain Latin
        // names of settings, so it has to show some Cyrillic and none of the English words.
        if (lang == QLatin1String("en"))
            QVERIFY2(!line.contains(cyrillic), qPrintable(line));
        else
            QVERIFY2(line.contains(cyrillic) && !line.contains(english), qPrintable(line));
    }
}

// A fleet to run jobs against: trackers of their own IMEI and description
// behind one relay, a link's latency, and faults that hit a share of them,
// the same ones each run.
void TestPexoToolDevice::fleet_of_simulated_trackers()
{
    // Started without start_sim(), which looks for a single type-36 tracker; here the banner has
    // to yield all the trackers and which of them are faulty.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // 20 trackers of the default type and 3 of type 38 make 23, and about 0.3 of them are to stay
    // silent.
    start_stoppable(sim, pexo_sim_program(), {"--relay", "127.0.0.1:0", "--ping-interval", "300", "--trackers", "20",
                                   "--trackers", "3:38", "--fault", "silence", "--fault-share", "0.3",
                                   "--latency", "20"});
    QVERIFY(sim.waitForStarted());
    QString banner;
    QVERIFY(QTest::qWaitFor([&] {
        banner += QString::fromUtf8(sim.readAll());
        return banner.contains(QStringLiteral("running"));
    }, 10000));
    const quint16 port = quint16(QRegularExpression(QStringLiteral("relay server on 127.0.0.1:(\\d+)"))
                                     .match(banner).captured(1).toUInt());
    QStringList faulty, good;
    for (const QString &line : banner.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("tracker (\\d+) type \\d+: Fleet unit"))
                                              .match(line);
        // A faulty tracker's line ends in "[faults]", which sorts the identifiers into the two
        // lists used below.
        if (m.hasMatch())
            (line.endsWith(QLatin1String("[faults]")) ? faulty : good) << m.captured(1);
    }
    QCOMPARE(faulty.size() + good.size(), 23);
    // Both kinds are needed, as the first of each list is asked for its info further on.
    QVERIFY2(!faulty.isEmpty() && !good.isEmpty(), qPrintable(banner));
    QVERIFY2(banner.contains(QStringLiteral("(%1 of 23 trackers)").arg(faulty.size())), qPrintable(banner));

    const Run list = tool({"devices", "--json", "--relay", QStringLiteral("127.0.0.1:%1").arg(port)});
    QCOMPARE(list.status, 0);
    // Sets drop duplicates, so a size of 23 means that no two trackers share an identifier or a
    // description.
    QSet<QString> ids, descriptions;
    for (const QJsonValue d : QJsonDocument::fromJson(list.out.toUtf8()).object().value("devices").toArray()) {
        ids << d.toObject().value("id").toString();
        descriptions << d.toObject().value("description").toString();
    }
    QCOMPARE(ids.size(), 23);
    QCOMPARE(descriptions.size(), 23);
    // Units are numbered across both groups: 1 to 20 are the first, so the first of type 38 is 21.
    QVERIFY(descriptions.contains(QStringLiteral("Fleet unit 21, type 38")));

    const QStringList device{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device"};
    const Run answered = tool(device + QStringList{good.first(), "info"});
    QVERIFY2(answered.status == 0, qPrintable(answered.err));
    QVERIFY(answered.out.contains(QStringLiteral("IMEI = ") + good.first()));
    const Run silent = tool(device + QStringList{faulty.first(), "info"});
    // The silent tracker is listed like the others and fails with 5 only when spoken to.
    QCOMPARE(silent.status, 5);
    stop_sim(sim);

    // The same trackers misbehave again in the next run.
    QProcess again;
    // The same fleet and fault share; the latency is left out, as the choice of faulty trackers
    // should not depend on it.
    start_stoppable(again, pexo_sim_program(), {"--relay", "127.0.0.1:0", "--trackers", "20", "--trackers", "3:38", "--fault",
                                     "silence", "--fault-share", "0.3"});
    QVERIFY(again.waitForStarted());
    QString second;
    QVERIFY(QTest::qWaitFor([&] {
        second += QString::fromUtf8(again.readAllStandardOutput());
        return second.contains(QStringLiteral("running"));
    }, 10000));
    stop_sim(again);
    // For each tracker that was faulty before, the text after its identifier is cut at the line
    // end, and what remains must again end in "[faults]".
    for (const QString &imei : qAsConst(faulty))
        QVERIFY(second.contains(imei + QStringLiteral(" type")) &&
                second.section(imei, 1, 1).section(QLatin1Char('\n'), 0, 0).endsWith(QLatin1String("[faults]")));
}

// Guiless, so no display is needed. The tests defined below it run as well, because the slots are
// found through the class declaration.
QTEST_GUILESS_MAIN(TestPexoToolDevice)
// Every command, counter reset and output of the engine's request table is in
// the help, by the names and with the range the tool takes.
void TestPexoToolDevice::help_lists_the_engines_requests()
{
    // The help is compared with the request table linked into this test, so a request added to the
    // table without help text is noticed here.
    const Run r = tool({"device", "--help"});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    for (const QString &action : tool_actions()) {
        // The action's line and the lines that go on with it.
        const int at = lines.indexOf(QRegularExpression(QStringLiteral("  %1 .*").arg(action)));
        // The pattern has to fit a whole line: two spaces, the action, a space and the rest. An
        // action mentioned in the middle of another's text is not found.
        QVERIFY2(at >= 0, qPrintable(action));
        QString text = lines.at(at);
        // Lines indented by at least 20 spaces continue the entry. They are joined with single
        // spaces, so that a list of names broken over two lines can be searched as one text.
        for (int i = at + 1; i < lines.size() && lines.at(i).startsWith(QString(20, QLatin1Char(' '))); ++i)
            text += QLatin1Char(' ') + lines.at(i).trimmed();
        for (const TRequest *row : tool_requests(action)) {
            const QStringList names = tool_names(*row);
            QVERIFY(!names.isEmpty());
            // Three or more names are expected as a range, first..last. One or two must each stand
            // alone, between spaces or bars, so that a name inside a longer one does not count.
            if (names.size() > 2)
                QVERIFY2(text.contains(names.first() + QStringLiteral("..") + names.last()), qPrintable(text));
            else
                for (const QString &name : names)
                    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[ |]%1( |\\||$)").arg(name))),
                             qPrintable(text));
            // The limit comes from the table: a row with 4 numbers needs "(1..4)" in its help.
            if (row->kind == ERequestKind::OutputSwitch)
                QVERIFY2(text.contains(QStringLiteral("(1..%1)").arg(row->numbers)), qPrintable(text));
        }
    }
}

void TestPexoToolDevice::out_of_range_refused_before_connecting_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // One message serves a bad number and a bad state alike, so the rows for `output` share it.
    const QString outputs = QStringLiteral("output takes N (1..4) and on|off");
    const QString ext = QStringLiteral("ext-output takes N (1..15) and on|off");
    QTest::newRow("output 0") << QStringList{"output", "0", "on"} << outputs;
    QTest::newRow("output 5: no device type has a fifth") << QStringList{"output", "5", "on"} << outputs;
    QTest::newRow("output 1 toggle") << QStringList{"output", "1", "toggle"} << outputs;
    // The number must be the whole argument: reading just the leading 2 would switch an output
    // that was not clearly asked for.
    QTest::newRow("output 2x") << QStringList{"output", "2x", "off"} << outputs;
    QTest::newRow("extension output 0") << QStringList{"ext-output", "0", "off"} << ext;
    QTest::newRow("extension output 16") << QStringList{"ext-output", "16", "on"} << ext;
    // 5 and 0 lie just beyond the two ends of the counters' numbers.
    QTest::newRow("traffic 5") << QStringList{"reset", "traffic5"} << "unknown counter 'traffic5'";
    QTest::newRow("traffic 0") << QStringList{"reset", "traffic0"} << "unknown counter 'traffic0'";
    QTest::newRow("unknown command") << QStringList{"command", "reboot"} << "unknown command 'reboot'";
}

// A number or a name the engine's table does not have is a usage error, told
// before the relay is even reached.
void TestPexoToolDevice::out_of_range_refused_before_connecting()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // It listens but is never served. Had the tool connected, the system would have accepted the
    // connection and kept it waiting, so an attempt leaves a trace.
    QTcpServer relay;
    QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
    const Run r = tool(QStringList{"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(relay.serverPort()),
                                   "--device", "1"} + args);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The tool has ended: a connection it made would be waiting here.
    QVERIFY(!relay.waitForNewConnection(0));
    QVERIFY(!relay.hasPendingConnections());
}

// Each one-shot command of the table, given to the tool by its name, reaches
// the simulated tracker once as the code the protocol gives it.
void TestPexoToolDevice::commands_reach_the_tracker()
{
    // Written out here instead of being taken from the table, so a code changed there by mistake
    // does not change the expectation with it.
    const QMap<QString, int> codes = {{"restart", 1},     {"clean-black-box", 6}, {"factory-reset", 5},
                                      {"photo", 8},       {"blinker", 9},         {"open-doors", 11},
                                      {"close-doors", 10}, {"open-driver-door", 12}};
    QStringList names;
    for (const TRequest *row : tool_requests(QStringLiteral("command")))
        names << tool_names(*row);
    QStringList expected = codes.keys();
    QStringList offered = names;
    std::sort(expected.begin(), expected.end());
    std::sort(offered.begin(), offered.end());
    // Both lists are sorted, so the table's order is free. A command added to the table fails here
    // until its code is entered above, and one removed fails too.
    QCOMPARE(offered, expected);

    QTemporaryDir here;
    const QString counts = here.filePath(QStringLiteral("counts.json"));
    QProcess sim;
    quint16 port = 0;
    QString id;
    QVERIFY(start_sim(sim, {"--type", "36", "--counts", counts}, &port, &id));
    const auto count = [&](const char *what) {
        return QJsonDocument::fromJson(read_all(counts)).object().value(id).toObject().value(what).toInt(-1);
    };
    // The commands go to one simulator in turn, restart and factory-reset included, so each run
    // also shows that the tracker still serves after the one before.
    for (const QString &name : names) {
        const int before = count("commands");
        const Run r = tool({"device", "--relay", QStringLiteral("127.0.0.1:%1").arg(port), "--device", id, "command",
                            name});
        QVERIFY2(r.status == 0, qPrintable(name + QStringLiteral(": ") + r.err));
        // The counter has to rise by exactly one: a command sent twice would end with the right
        // last code and still be wrong.
        QCOMPARE(count("commands"), before + 1);
        QCOMPARE(count("last_command"), codes.value(name));
    }
    stop_sim(sim);
}

#include "tst_pexo_tool_device.moc"
