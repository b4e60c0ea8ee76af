// The device session against two simulated trackers behind a relay: who is
// connected, which connection a question was asked about, and the loss.
#include "device_session.h"
#include "engine_thread.h"
#include "link/sim_host.h"
#include "sim_tracker.h"
#include "usb_handler.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using H = usb_handler;
constexpr int kWait = 20000;
const QByteArray kImeiA = "356938035643801";
const QByteArray kImeiB = "869311000001036";

struct Rig {
    Rig() : engine(new usb_handler(&data)), device(engine, data)
    {
        sim.add_tracker(36, kImeiA, "tracker A");
        sim.add_tracker(40, kImeiB, "tracker B");
        port = sim.start_relay();
        QObject::connect(engine, &H::device_list, &context,
                         [this](const QList<TDeviceToConfigInfo> &l) { lists << l; });
        QObject::connect(&device, &DeviceSession::operation_ended, &context,
                         [this](int op, int r) { ops << qMakePair(op, r); });
        thread.reset(new EngineThread(engine));
    }
    ~Rig() { thread.reset(); }

    int run(int op, const std::function<void()> &start)
    {
        const int before = ops.size();
        start();
        int result = -100;
        (void)QTest::qWaitFor([&] {
            for (int i = before; i < ops.size(); ++i)
                if (ops.at(i).first == op)
                    result = ops.at(i).second;
            return result != -100;
        }, kWait);
        return result;
    }
    // Connected to the relay's device `index`, its identity read.
    bool connect_to(int index)
    {
        const int before = lists.size();
        TServerAddress addr;
        addr.address = QStringLiteral("127.0.0.1");
        addr.port = port;
        QMetaObject::invokeMethod(engine, "update_server_param", Qt::QueuedConnection, Q_ARG(TServerAddress, addr));
        if (!QTest::qWaitFor([&] { return lists.size() > before; }, kWait) || lists.last().size() <= index)
            return false;
        device.relay_listed();
        device.choose_relay_device(lists.last().at(index), QStringLiteral("entry %1").arg(index));
        if (run(H::OP_CONNECT, [&] { engine->start_connection(device.reconnect_target()); }) != H::RESULT_DONE)
            return false;
        data.apply_device_type(data.device_type());
        return run(H::OP_IDENTITY, [&] { engine->on_get_imei_command(); }) == H::RESULT_DONE;
    }

    SimHost sim;
    quint16 port = 0;
    DeviceData data;
    usb_handler *engine;
    DeviceSession device;
    QObject context;
    QList<QList<TDeviceToConfigInfo>> lists;
    QList<QPair<int, int>> ops;
    std::unique_ptr<EngineThread> thread;
};

} // namespace

class TestDeviceSession : public QObject
{
    Q_OBJECT

private slots:
    // A question asked about tracker A is not answered for tracker B, though
    // B came on the same relay while it was open; each is named as it is.
    void a_ticket_names_one_connection()
    {
        Rig rig;
        QSignalSpy connected(&rig.device, &DeviceSession::connected);
        QSignalSpy identified(&rig.device, &DeviceSession::identified);
        QSignalSpy lost(&rig.device, &DeviceSession::lost);
        QVERIFY(!rig.device.online());
        QVERIFY(rig.connect_to(0));
        QCOMPARE(connected.count(), 1);
        QCOMPARE(identified.count(), 1);
        QVERIFY(rig.device.online());
        QCOMPARE(rig.device.identity().imei, QString::fromLatin1(kImeiA));
        QCOMPARE(int(rig.device.identity().device_type), 36);
        QVERIFY(!rig.device.identity().firmware.isEmpty());
        QVERIFY(rig.device.link().via_relay);
        QCOMPARE(rig.device.link().title, QStringLiteral("entry 0"));
        const DeviceSession::Ticket asked = rig.device.ticket();
        QVERIFY(rig.device.still(asked));

        QSignalSpy disconnected(&rig.device, &DeviceSession::disconnected);
        rig.engine->stop_connection();
        QVERIFY(disconnected.wait(kWait));
        QCOMPARE(disconnected.first().first().toBool(), false);
        QVERIFY(!rig.device.still(asked));
        QVERIFY(!rig.device.has_identity());
        QVERIFY(!rig.device.link().via_relay);

        QVERIFY(rig.connect_to(1));
        QVERIFY(!rig.device.still(asked));
        QVERIFY(rig.device.still(rig.device.ticket()));
        QCOMPARE(rig.device.identity().imei, QString::fromLatin1(kImeiB));
        QCOMPARE(int(rig.device.identity().device_type), 40);
        QCOMPARE(identified.count(), 2);
        QCOMPARE(lost.count(), 0);
    }

    // A question's answer holds only for the link it was asked about: the same
    // connection, or still none; a yes given while tracker A went and B came
    // on the same relay (or while one came, or went) is not an answer.
    void an_answer_holds_for_the_link_it_was_asked_about_data()
    {
        QTest::addColumn<bool>("connected_first");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("holds");
        QTest::newRow("same tracker, yes") << true << "nothing" << true << true;
        QTest::newRow("same tracker, no") << true << "nothing" << false << false;
        QTest::newRow("another tracker came, yes") << true << "reconnect" << true << false;
        QTest::newRow("the tracker went, yes") << true << "disconnect" << true << false;
        QTest::newRow("still none, yes") << false << "nothing" << true << true;
        QTest::newRow("still none, no") << false << "nothing" << false << false;
        QTest::newRow("one came, yes") << false << "connect" << true << false;
    }
    void an_answer_holds_for_the_link_it_was_asked_about()
    {
        QFETCH(bool, connected_first);
        QFETCH(QString, meanwhile);
        QFETCH(bool, answer);
        QFETCH(bool, holds);
        Rig rig;
        if (connected_first)
            QVERIFY(rig.connect_to(0));
        const auto disconnect = [&] {
            QSignalSpy disconnected(&rig.device, &DeviceSession::disconnected);
            rig.engine->stop_connection();
            return disconnected.wait(kWait);
        };
        bool asked = false;
        const bool said = rig.device.ask([&] {
            asked = true;
            // As a modal dialog would: the events of the meantime are heard while it is open.
            if (meanwhile == QLatin1String("disconnect") || meanwhile == QLatin1String("reconnect"))
                [&] { QVERIFY(disconnect()); }();
            if (meanwhile == QLatin1String("reconnect") || meanwhile == QLatin1String("connect"))
                [&] { QVERIFY(rig.connect_to(1)); }();
            return answer;
        });
        QVERIFY(asked);
        QCOMPARE(said, holds);
        if (meanwhile == QLatin1String("reconnect"))
            QCOMPARE(rig.device.identity().imei, QString::fromLatin1(kImeiB));
    }

    // The relay drops the line: the loss is told once, with what the owner had
    // under way, and the session is settled before anyone hears of it.
    void the_loss_is_told_with_what_was_under_way()
    {
        Rig rig;
        QVERIFY(rig.connect_to(0));
        rig.device.begin_operation(H::OP_LOG);
        bool online_when_told = true;
        QObject::connect(&rig.device, &DeviceSession::lost, &rig.context,
                         [&] { online_when_told = rig.device.online(); });
        QSignalSpy lost(&rig.device, &DeviceSession::lost);
        rig.sim.drop_all();
        // The engine hears of it at its next exchange.
        rig.engine->on_get_imei_command();
        QVERIFY(lost.wait(kWait));
        QCOMPARE(lost.count(), 1);
        QVERIFY(!online_when_told);
        QVERIFY(rig.device.was_lost());
        QCOMPARE(rig.device.operation_at_end(), int(H::OP_LOG));
    }
};

QTEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_device_session.moc"
