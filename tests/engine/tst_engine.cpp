// The device engine in its real worker thread against the simulated tracker,
// on a pseudo-terminal and through the relay server.
#include "device_data.h"
#include "engine_thread.h"
#include "param_dictionary.h"
#include "settings_signature.h"
#include "text_codec.h"
#include "usb_handler.h"

#include "../link/sim_host.h"

#include "pexo_config.h"

#include <QtTest>

#include <mutex>

namespace {

using H = usb_handler;

// Everything the engine reports, recorded in the test's thread.
class Recorder : public QObject
{
public:
    explicit Recorder(usb_handler *e)
    {
        connect(e, &H::status_message, this, [this](const QString &s) { statuses << s; });
        connect(e, &H::operation_done, this, [this](int op, int r) { ops << qMakePair(op, r); });
        connect(e, &H::device_connected, this, [this] { ++connected; });
        connect(e, &H::device_disconnected, this, [this](bool lost) { disconnects << lost; });
        connect(e, &H::pin_request, this, [this] { ++pin_requests; });
        connect(e, &H::device_type_received, this, [this] { ++types; });
        connect(e, &H::state_updated, this, [this] { ++state_updates; });
        connect(e, &H::settings_updated, this, [this] { ++settings_updates; });
        connect(e, &H::log_data, this, [this](const QByteArray &b) { log_pieces << b; });
        connect(e, &H::device_list, this, [this](const QList<TDeviceToConfigInfo> &l) { lists << l; });
        connect(e, &H::can_info, this, [this](const TCan_boot_inf &i) { can_infos << i; });
        connect(e, &H::can_upd_fail, this, [this] { ++can_fails; });
    }

    // Result of the latest `op`, or -100 while none has ended.
    int result(int op) const
    {
        for (int i = ops.size() - 1; i >= 0; --i)
            if (ops[i].first == op)
                return ops[i].second;
        return -100;
    }
    int count(int op) const
    {
        return int(std::count_if(ops.begin(), ops.end(), [op](const QPair<int, int> &p) { return p.first == op; }));
    }

    QStringList statuses;
    QList<QPair<int, int>> ops;
    QList<bool> disconnects;
    QList<QByteArray> log_pieces;
    QList<QList<TDeviceToConfigInfo>> lists;
    QList<TCan_boot_inf> can_infos;
    int connected = 0, pin_requests = 0, types = 0, state_updates = 0, settings_updates = 0, can_fails = 0;
};

constexpr int kWait = 20000;

// The engine logs from its worker thread; Qt Test's own handler is not made for
// that, so the lines go to a list of ours.
std::mutex g_log_mutex;
QStringList g_log;

void collect_log(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_log << message;
}

// A tracker, the engine in its thread, and what it reported.
struct Rig {
    explicit Rig(int type = 36, bool relay = false) : relay(relay)
    {
        tracker = host.add_tracker(type, "356938035643809");
        engine = new usb_handler(&data);
        if (relay) {
            port = host.start_relay();
        } else {
            engine->link()->setSerialPortSource(tracker_port_source(host.start_pty()));
        }
        rec.reset(new Recorder(engine));
        thread.reset(new EngineThread(engine));
    }
    ~Rig()
    {
        thread.reset();
        rec.reset();
    }

    TDeviceToConnect target()
    {
        TDeviceToConnect t;
        if (relay) {
            TServerAddress addr;
            addr.address = QStringLiteral("127.0.0.1");
            addr.port = port;
            QMetaObject::invokeMethod(engine, "update_server_param", Qt::QueuedConnection, Q_ARG(TServerAddress, addr));
            if (!QTest::qWaitFor([&] { return !rec->lists.isEmpty(); }, kWait) || rec->lists.last().isEmpty())
                return t;
            t.device = rec->lists.last().first();
            t.via_relay = 1;
        }
        return t;
    }

    bool connect_device()
    {
        const int before = rec->count(H::OP_CONNECT);
        engine->start_connection(target());
        if (!QTest::qWaitFor([&] { return rec->count(H::OP_CONNECT) > before; }, kWait))
            return false;
        if (rec->result(H::OP_CONNECT) != H::RESULT_DONE)
            return false;
        data.apply_device_type(data.device_type());
        return true;
    }

    // Starts an operation through `start` and waits for its end.
    int run(int op, const std::function<void()> &start)
    {
        const int before = rec->count(op);
        start();
        if (!QTest::qWaitFor([&] { return rec->count(op) > before; }, kWait))
            return -100;
        return rec->result(op);
    }

    SimTrackerStats stats()
    {
        SimTrackerStats s;
        host.run([&] { s = tracker->stats(); });
        return s;
    }
    void faults(const std::function<void(SimFaults &)> &change)
    {
        host.run([&] {
            SimFaults f = tracker->faults();
            change(f);
            tracker->set_faults(f);
        });
    }

    bool relay;
    SimHost host;
    SimTracker *tracker = nullptr;
    quint16 port = 0;
    DeviceData data;
    usb_handler *engine = nullptr;
    std::unique_ptr<Recorder> rec;
    std::unique_ptr<EngineThread> thread;
};

QByteArray signed_image(int size)
{
    // The simulated tracker takes firmware whose first 8 bytes sign the rest.
    if (size == 0)
        return QByteArray();
    QByteArray body(size - 8, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 13 + 1);
    return settings_signature(body) + body;
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qInstallMessageHandler(collect_log); }
    void connect_and_identify_data();
    void connect_and_identify();
    void pin_rejected_then_new_pin();
    void silent_device();
    void polling_data();
    void polling();
    void polling_needs_switch_and_tick();
    void cancel_group_read();
    void settings_round_trip_data();
    void settings_round_trip();
    void upload_chunking_data();
    void upload_chunking();
    void upload_refused_data();
    void upload_refused();
    void download_sizes_data();
    void download_sizes();
    void download_wrong_piece_size();
    void log_download_interrupted_data();
    void log_download_interrupted();
    void lost_mid_transfer();
    void can_firmware_data();
    void can_firmware();
    void can_info_after_settings();
    void counters_and_outputs();
    void commands_data();
    void commands();
    void restart_ends_connection();
    void requests_wait_for_connection();
    void relay_close_loses_device_data();
    void relay_close_loses_device();
    void spoilt_reply_keeps_connection_data();
    void spoilt_reply_keeps_connection();
    void learning_modes();
};

void TestEngine::connect_and_identify_data()
{
    QTest::addColumn<bool>("relay");
    QTest::addColumn<int>("type");
    QTest::newRow("pty") << false << 36;
    QTest::newRow("relay") << true << 37;
}

void TestEngine::connect_and_identify()
{
    QFETCH(bool, relay);
    QFETCH(int, type);
    Rig rig(type, relay);
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.rec->connected, 1);
    QCOMPARE(rig.rec->types, 1);
    QCOMPARE(int(rig.data.device_type()), type);
    const QStringList expected = {"Поиск устройства", "Устройство найдено, авторизация", "Устройство подключено"};
    QStringList seen;
    for (const QString &s : rig.rec->statuses)
        if (expected.contains(s))
            seen << s;
    QCOMPARE(seen, expected);

    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.data.param_value(5).left(15), QByteArray("356938035643809"));
}

void TestEngine::pin_rejected_then_new_pin()
{
    Rig rig;
    rig.engine->on_device_pin(QStringLiteral("0000") == QLatin1String(pexo_config::default_pin)
                                  ? QStringLiteral("1111") : QStringLiteral("0000"));
    QVERIFY(!rig.connect_device());
    QCOMPARE(rig.rec->pin_requests, 1);
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Введен неверный пин-код")));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Ошибка авторизации"));
    QCOMPARE(rig.stats().pins_rejected, 1);
    // The new PIN and the connect request follow each other at once, as the
    // PIN dialog makes them: the new PIN must be the one sent.
    rig.engine->on_device_pin(QString::fromLatin1(pexo_config::default_pin));
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.stats().pins_accepted, 1);
}

void TestEngine::silent_device()
{
    Rig rig;
    rig.faults([](SimFaults &f) { f.set(SimFault::Silence); });
    const int before = rig.rec->count(H::OP_CONNECT);
    rig.engine->start_connection(rig.target());
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_CONNECT) > before; }, 15000));
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Устройство не отвечает")));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Ошибка авторизации"));
    QVERIFY(!rig.engine->is_connected());
}

void TestEngine::polling_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("requests");
    QTest::newRow("system: proto_ver never asked") << 0 << 18;
    QTest::newRow("navigation") << 1 << 66;
    QTest::newRow("device type") << 9 << 1;
    QTest::newRow("no records") << 11 << 1;
    QTest::newRow("extension unit") << 10 << 75;
}

void TestEngine::polling()
{
    QFETCH(int, group);
    Rig rig;
    QVERIFY(rig.connect_device());
    const int before = rig.stats().requests;
    const int updates = rig.rec->state_updates;
    QCOMPARE(rig.run(H::OP_STATE, [&] {
                 rig.engine->current_state_group = group;
                 rig.engine->on_start_update_state();
                 rig.engine->on_regular_timer();
             }),
             int(H::RESULT_DONE));
    rig.engine->on_stop_update_state();
    QTEST(rig.stats().requests - before, "requests");
    QCOMPARE(rig.rec->state_updates, updates + 1);
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Устройство подключено"));
}

void TestEngine::polling_needs_switch_and_tick()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    const int before = rig.stats().requests;
    rig.engine->current_state_group = 9;
    rig.engine->on_regular_timer();   // a tick while polling is off is kept...
    QTest::qWait(100);
    QCOMPARE(rig.stats().requests, before);
    QCOMPARE(rig.run(H::OP_STATE, [&] { rig.engine->on_start_update_state(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.stats().requests, before + 1);  // ...and served once polling is on
}

void TestEngine::cancel_group_read()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    rig.faults([](SimFaults &f) {
        f.set(SimFault::Delay);
        f.delay_ms = 20;
    });
    const int before = rig.stats().requests;
    const int statuses = rig.rec->statuses.size();
    rig.engine->current_state_group = 1;
    rig.engine->on_start_update_state();
    rig.engine->on_regular_timer();
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->statuses.size() > statuses + 2; }, kWait));
    rig.engine->on_irq();
    rig.engine->on_stop_update_state();
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_STATE) > 0; }, kWait));
    const int asked = rig.stats().requests - before;
    QVERIFY2(asked > 0 && asked < 66, qPrintable(QString::number(asked)));
    QVERIFY(rig.engine->is_connected());
    QVERIFY(!rig.engine->irq);  // consumed by the read it cancelled
}

void TestEngine::settings_round_trip_data()
{
    QTest::addColumn<bool>("relay");
    QTest::addColumn<int>("type");
    QTest::newRow("pty 36") << false << 36;
    QTest::newRow("pty 40") << false << 40;
    QTest::newRow("relay 38") << true << 38;
}

void TestEngine::settings_round_trip()
{
    QFETCH(bool, relay);
    QFETCH(int, type);
    Rig rig(type, relay);
    const QByteArray server = QByteArray("track.example:7000").leftJustified(32, '\0') + QByteArray("\x3c\0\x03", 3);
    rig.host.run([&] {
        rig.tracker->data().set_setting(3001, 1, server);
        rig.tracker->data().set_setting(3301, 49, QByteArray("\x00\x00\x5c\x42\x00\x00\x16\x42\x2c\x01\x00\x00", 12));
    });
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.data.setting(3001, 1), server);
    QCOMPARE(rig.rec->statuses.contains(QStringLiteral("Настройки загружены")), true);
    QByteArray tracker_blob;
    rig.host.run([&] { tracker_blob = rig.tracker->data().build_settings_blob(); });
    QCOMPARE(rig.data.build_settings_blob(), tracker_blob);

    rig.data.set_setting(3104, 0, QByteArray(1, '\x07'));
    rig.data.set_setting(3301, 0, QByteArray(12, '\x11'));
    QCOMPARE(rig.run(H::OP_SETTINGS_UPLOAD, [&] { rig.engine->on_upload_settings(); }), int(H::RESULT_DONE));
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Настройки переданы")));
    rig.host.run([&] { tracker_blob = rig.tracker->data().build_settings_blob(); });
    QCOMPARE(tracker_blob, rig.data.build_settings_blob());
    QCOMPARE(rig.stats().settings_applied, 1);
}

void TestEngine::upload_chunking_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("chunks");  // the status texts of the chunks sent
    QTest::newRow("970: two full chunks, count 3") << 970 << QStringList{"Передача фрагмента 1 из 3",
                                                                           "Передача фрагмента 2 из 3"};
    QTest::newRow("486: a full chunk and one byte") << 486 << QStringList{"Передача фрагмента 1 из 2",
                                                                           "Передача фрагмента 2 из 2"};
    QTest::newRow("empty: nothing sent") << 0 << QStringList{};
}

void TestEngine::upload_chunking()
{
    QFETCH(int, size);
    QFETCH(QStringList, chunks);
    Rig rig;
    QVERIFY(rig.connect_device());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.pbf"));
    const QByteArray image = signed_image(size);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    const int packets = rig.stats().packets;
    rig.rec->statuses.clear();
    QCOMPARE(rig.run(H::OP_FIRMWARE, [&] { rig.engine->update_firmware(path); }), int(H::RESULT_DONE));
    QStringList sent;
    for (const QString &s : rig.rec->statuses)
        if (s.startsWith(QStringLiteral("Передача фрагмента")))
            sent << s;
    QCOMPARE(sent, chunks);
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Прошивка успешно загружена - устройство отключено"));
    QCOMPARE(rig.rec->disconnects.last(), false);  // the program closed the connection
    QVERIFY(!rig.engine->is_connected());
    const SimTrackerStats s = rig.stats();
    QCOMPARE(s.packets - packets, chunks.size());
    if (size > 0) {
        QCOMPARE(s.firmware_accepted, 1);
        QCOMPARE(s.last_firmware, image);
    }
}

void TestEngine::upload_refused_data()
{
    QTest::addColumn<bool>("error_result");  // else: a bad signature
    QTest::newRow("signature error") << false;
    QTest::newRow("wrong result") << true;
}

void TestEngine::upload_refused()
{
    QFETCH(bool, error_result);
    Rig rig;
    QVERIFY(rig.connect_device());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.pbf"));
    QByteArray image = signed_image(1200);
    if (!error_result)
        image[100] = char(image[100] ^ 0x55);
    else
        rig.faults([](SimFaults &f) { f.set(SimFault::ErrorResult); });
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    QCOMPARE(rig.run(H::OP_FIRMWARE, [&] { rig.engine->update_firmware(path); }), int(H::RESULT_FAILED));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Ошибка загрузки прошивки"));
    QVERIFY(rig.engine->is_connected());  // a refused firmware leaves the device connected
    QCOMPARE(rig.stats().firmware_accepted, 0);

    // A file that is not there is never sent.
    rig.faults([](SimFaults &f) { f = SimFaults(); });
    const int packets = rig.stats().packets;
    QCOMPARE(rig.run(H::OP_FIRMWARE, [&] { rig.engine->update_firmware(dir.filePath(QStringLiteral("none"))); }),
             int(H::RESULT_FAILED));
    const int n = rig.rec->statuses.size();
    QCOMPARE(rig.rec->statuses.mid(n - 2), (QStringList{"Файл не найден", "Ошибка загрузки прошивки"}));
    QCOMPARE(rig.stats().packets, packets);
}

void TestEngine::download_sizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("pieces");  // in arrival order: from the end of the file
    QTest::newRow("600") << 600 << QList<int>{488, 112};
    QTest::newRow("100") << 100 << QList<int>{100};
    QTest::newRow("empty") << 0 << QList<int>{};
    QTest::newRow("976: two whole pieces") << 976 << QList<int>{488, 488};
}

void TestEngine::download_sizes()
{
    QFETCH(int, size);
    QFETCH(QList<int>, pieces);
    Rig rig;
    QByteArray log(size, '\0');
    for (int i = 0; i < size; ++i)
        log[i] = char(i % 50 == 49 ? '\n' : 0xC0 + i % 32);  // Windows-1251 Cyrillic
    rig.host.run([&] { rig.tracker->set_log_file(log); });
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_LOG, [&] { rig.engine->on_download_log(); }), int(H::RESULT_DONE));
    QList<int> got;
    QByteArray assembled;
    for (const QByteArray &p : rig.rec->log_pieces) {
        got << p.size();
        assembled.prepend(p);
    }
    QCOMPARE(got, pieces);
    QCOMPARE(assembled, log);
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("LOG файл успешно загружен"));
}

void TestEngine::download_wrong_piece_size()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    rig.faults([](SimFaults &f) { f.set(SimFault::WrongSize); });
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_FAILED));
    QVERIFY(rig.rec->statuses.contains(QStringLiteral("Ошибка загрузк настроек")));
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});  // a failed download loses the device
    QCOMPARE(rig.rec->settings_updates, 0);
}

void TestEngine::log_download_interrupted_data()
{
    QTest::addColumn<bool>("by_disconnect");  // else: cancelled with irq
    QTest::newRow("cancelled") << false;
    QTest::newRow("disconnect request") << true;
}

void TestEngine::log_download_interrupted()
{
    QFETCH(bool, by_disconnect);
    Rig rig;
    rig.host.run([&] { rig.tracker->set_log_file(QByteArray(20 * 488, 'x')); });
    QVERIFY(rig.connect_device());
    rig.faults([](SimFaults &f) {
        f.set(SimFault::Delay);
        f.delay_ms = 20;
    });
    rig.engine->on_download_log();
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->log_pieces.isEmpty(); }, kWait));
    if (by_disconnect)
        rig.engine->stop_connection();
    else
        rig.engine->on_irq();
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_LOG) > 0; }, kWait));
    QCOMPARE(rig.rec->result(H::OP_LOG), int(H::RESULT_CANCELLED));
    QVERIFY(rig.rec->log_pieces.size() < 20);
    if (by_disconnect) {
        // The disconnect request ends the transfer, then the connection.
        QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
        QCOMPARE(rig.rec->disconnects, QList<bool>{false});
        QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Устройство отключено"));
    } else {
        QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Загрузка LOG-файла отменена"));
        QVERIFY(rig.engine->is_connected());
    }
}

void TestEngine::lost_mid_transfer()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    rig.faults([](SimFaults &f) { f.set(SimFault::DisconnectMidFile); });
    QCOMPARE(rig.run(H::OP_SETTINGS_DOWNLOAD, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_FAILED));
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});
    QVERIFY(!rig.engine->is_connected());
}

void TestEngine::can_firmware_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("accepted") << false;
    QTest::newRow("refused") << true;
}

void TestEngine::can_firmware()
{
    QFETCH(bool, refused);
    Rig rig;
    QVERIFY(rig.connect_device());
    if (refused)
        rig.faults([](SimFaults &f) { f.set(SimFault::ErrorResult); });
    QByteArray fw(70000, '\0');  // above 64 KiB: the signature must cover all of it
    for (int i = 0; i < fw.size(); ++i)
        fw[i] = char(i * 7);
    const int r = rig.run(H::OP_CAN_FIRMWARE, [&] {
        QMetaObject::invokeMethod(rig.engine, "upload_can_fw_to_device", Qt::QueuedConnection, Q_ARG(QByteArray, fw));
    });
    if (refused) {
        QCOMPARE(r, int(H::RESULT_FAILED));
        QCOMPARE(rig.rec->can_fails, 1);
        QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Ошибка передачи ПО на устройство"));
    } else {
        QCOMPARE(r, int(H::RESULT_DONE));
        QCOMPARE(rig.stats().canpro_accepted, 1);
        QCOMPARE(rig.rec->statuses.last(), QStringLiteral("ПО CAN-процессора передано на устройство"));
    }
}

void TestEngine::can_info_after_settings()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_CAN_INFO, [&] { rig.engine->on_download_settings(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.rec->count(H::OP_SETTINGS_DOWNLOAD), 1);
    QCOMPARE(rig.rec->can_infos.size(), 1);
    QVERIFY(rig.rec->can_infos.first().valid);
    QCOMPARE(rig.data.can_boot_info().device_id_value(), rig.rec->can_infos.first().device_id_value());
}

void TestEngine::counters_and_outputs()
{
    Rig rig(45);  // four digital outputs
    QVERIFY(rig.connect_device());
    rig.rec->statuses.clear();
    QCOMPARE(rig.run(H::OP_COUNTER_RESET, [&] { rig.engine->on_reset_traffic2(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.rec->statuses, (QStringList{"Передача параметра 2009", "Передача параметра 2013"}));
    QByteArray v2009, v2013;
    rig.host.run([&] {
        v2009 = rig.tracker->data().param_value(2009);
        v2013 = rig.tracker->data().param_value(2013);
    });
    QCOMPARE(v2009, QByteArray(4, '\0'));
    QCOMPARE(v2013, QByteArray(4, '\0'));

    QCOMPARE(rig.run(H::OP_OUTPUT, [&] { rig.engine->on_set_digital_output(4); }), int(H::RESULT_DONE));
    QByteArray out4;
    rig.host.run([&] { out4 = rig.tracker->data().setting(1064, 0); });
    QCOMPARE(out4, QByteArray(1, '\1'));
    QCOMPARE(rig.run(H::OP_OUTPUT, [&] { rig.engine->on_reset_ext_digital_output_15(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.data.param_value(1355), QByteArray(1, '\0'));
}

void TestEngine::commands_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("photo") << 0 << false << "Отправлена команда \"Сделать фото\"";
    QTest::newRow("photo error") << 0 << true << "Ошибка выполнения команды \"Сделать фото\"";
    QTest::newRow("blinker") << 1 << false << "Отправлена команда \"Моргнуть габаритами\"";
    QTest::newRow("open doors") << 2 << false << "Отправлена команда \"Открыть двери\"";
    QTest::newRow("close doors error") << 3 << true << "Ошибка выполнения команды \"Закрыть двери\"";
    QTest::newRow("driver door") << 4 << false << "Отправлена команда \"Открыть дверь водителя\"";
}

void TestEngine::commands()
{
    QFETCH(int, which);
    QFETCH(bool, error);
    QFETCH(QString, text);
    Rig rig;
    QVERIFY(rig.connect_device());
    if (error)
        rig.faults([](SimFaults &f) { f.set(SimFault::ErrorResult); });
    const std::function<void()> slots_[] = {
        [&] { rig.engine->on_take_photo(); }, [&] { rig.engine->on_blinker_flash(); },
        [&] { rig.engine->on_open_doors(); }, [&] { rig.engine->on_close_doors(); },
        [&] { rig.engine->on_open_driverdoor(); },
    };
    QCOMPARE(rig.run(H::OP_COMMAND, slots_[which]), error ? int(H::RESULT_FAILED) : int(H::RESULT_DONE));
    QCOMPARE(rig.rec->statuses.last(), text);
    QVERIFY(rig.engine->is_connected());
}

void TestEngine::restart_ends_connection()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    // Both in one pass: the restart (step 17) ends the connection before the
    // photo (step 20), which waits for the next connection.
    rig.engine->on_take_photo();
    rig.engine->on_reset_device();
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
    QCOMPARE(rig.rec->disconnects, QList<bool>{false});
    QVERIFY(rig.rec->statuses.contains(
        QStringLiteral("Отправлена команда на перезагрузку устройства - устройство отключено")));
    const int commands = rig.stats().commands;
    QTest::qWait(100);
    QCOMPARE(rig.stats().commands, commands);
    QVERIFY(rig.connect_device());
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_COMMAND) == 2; }, kWait));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Отправлена команда \"Сделать фото\""));
}

void TestEngine::requests_wait_for_connection()
{
    Rig rig;
    rig.engine->on_download_settings();
    QTest::qWait(100);
    QCOMPARE(rig.rec->count(H::OP_SETTINGS_DOWNLOAD), 0);
    // Disconnecting while idle still reports it.
    rig.engine->stop_connection();
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
    QCOMPARE(rig.rec->statuses.last(), QStringLiteral("Устройство отключено"));
    QVERIFY(rig.connect_device());
    QVERIFY(QTest::qWaitFor([&] { return rig.rec->count(H::OP_SETTINGS_DOWNLOAD) == 1; }, kWait));
    QCOMPARE(rig.rec->result(H::OP_SETTINGS_DOWNLOAD), int(H::RESULT_DONE));
}

void TestEngine::relay_close_loses_device_data()
{
    QTest::addColumn<bool>("notified");
    QTest::newRow("server sends MSG_CLOSE") << true;
    QTest::newRow("connection dropped without MSG_CLOSE") << false;
}

void TestEngine::relay_close_loses_device()
{
    QFETCH(bool, notified);
    Rig rig(36, true);
    QVERIFY(rig.connect_device());
    rig.engine->on_start_update_state();
    if (notified)
        rig.host.close_all();
    else
        rig.host.drop_all();
    QVERIFY(QTest::qWaitFor([&] { return !rig.rec->disconnects.isEmpty(); }, kWait));
    QCOMPARE(rig.rec->disconnects, QList<bool>{true});
    // The relay is reachable again from the same engine.
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_DONE));
}

void TestEngine::spoilt_reply_keeps_connection_data()
{
    QTest::addColumn<bool>("relay");
    QTest::newRow("pty") << false;
    QTest::newRow("relay") << true;
}

// One reply with a wrong CRC: that value stays as it was, the rest of the group
// is read, and the device stays connected.
void TestEngine::spoilt_reply_keeps_connection()
{
    QFETCH(bool, relay);
    Rig rig(36, relay);
    QVERIFY(rig.connect_device());
    const QByteArray marker2(50, 'x'), marker3(36, 'y');
    QVERIFY(rig.data.store_param_value(2, marker2));
    QVERIFY(rig.data.store_param_value(3, marker3));
    SimFaults f;
    f.set(SimFault::WrongCrcParam);
    f.crc_param_id = 2;
    rig.tracker->set_faults(f);
    QCOMPARE(rig.run(H::OP_IDENTITY, [&] { rig.engine->on_get_imei_command(); }), int(H::RESULT_DONE));
    QCOMPARE(rig.data.param_value(2), marker2);
    QVERIFY(rig.data.param_value(3) != marker3);
    QCOMPARE(rig.data.param_value(5).left(15), QByteArray("356938035643809"));
    QVERIFY(rig.rec->disconnects.isEmpty());
    QVERIFY(rig.engine->is_connected());
}

void TestEngine::learning_modes()
{
    Rig rig;
    QVERIFY(rig.connect_device());
    QCOMPARE(rig.run(H::OP_LEARNING, [&] {
                 QMetaObject::invokeMethod(rig.engine, "on_start_add_keys", Qt::QueuedConnection);
             }),
             int(H::RESULT_DONE));
    QByteArray mode;
    rig.host.run([&] { mode = rig.tracker->data().setting(3369, 0); });
    QCOMPARE(mode, QByteArray(1, '\1'));
    QTest::qWait(300);  // keys appear while learning is on
    const int updates = rig.rec->settings_updates;
    QCOMPARE(rig.run(H::OP_LEARNING, [&] {
                 QMetaObject::invokeMethod(rig.engine, "on_stop_add_keys", Qt::QueuedConnection);
             }),
             int(H::RESULT_DONE));
    QCOMPARE(rig.rec->settings_updates, updates + 1);
    QByteArray tracker_keys, our_keys;
    rig.host.run([&] {
        for (int i = 0; i < 10; ++i)
            tracker_keys += rig.tracker->data().setting(3254, quint16(i));
    });
    for (int i = 0; i < 10; ++i)
        our_keys += rig.data.setting(3254, quint16(i));
    QCOMPARE(our_keys, tracker_keys);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
