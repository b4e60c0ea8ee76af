// The CAN co-processor's update without a window, against a simulated tracker
// and update service: the percentage followed to the new version, a reflash
// that stops moving, a device that goes while the service is asked, and a
// service that refuses.
#include "can_update.h"
#include "device_session.h"
#include "engine_thread.h"
#include "link/sim_host.h"
#include "sim_tracker.h"
#include "update_service_sim.h"
#include "usb_handler.h"

#include <QtTest>

#include <memory>

namespace {

using H = usb_handler;
constexpr int kWait = 20000;
const QByteArray kLogin = "installer";
const QByteArray kPassword = "s3cret-pw";

class Host : public CanUpdate::Host
{
public:
    // Runs the hook inside the exchange itself, so a test can make something happen while the
    // service is still being asked.
    void exchange_step(Can_loader_step step, quint64) override
    {
        steps << step;
        if (during_exchange)
            during_exchange();
    }
    void exchange_done(int result) override { service_results << result; }
    void sending() override { ++sent; }
    void percent(int p) override { percents << p; }
    void finished(const CanUpdate::Result &r) override { results << r; }

    QList<Can_loader_step> steps;
    std::function<void()> during_exchange;
    QList<int> service_results;
    int sent = 0;
    QList<int> percents;
    QList<CanUpdate::Result> results;
};

// Joins the simulated tracker, the simulated service and the real engine to one CanUpdate. Each
// test builds its own, so no state passes from one to the next.
struct Rig {
    explicit Rig(const QVector<double> &steps)
        : engine(new usb_handler(&data))
    {
        tracker = sim.add_tracker(36, "869311000000001");
        tracker->set_can_update_steps(steps);
        engine->link()->setSerialPortSource(tracker_port_source(sim.start_pty()));
        // The context object belongs to the test's thread, so the lambda runs there once the event
        // loop turns, even when the engine emits from its own thread. ops is therefore touched by
        // one thread and needs no lock.
        QObject::connect(engine, &H::operation_done, &context, [this](int op, int r) { ops << qMakePair(op, r); });
        thread.reset(new EngineThread(engine));
        device.reset(new DeviceSession(engine, data));
        update.reset(new CanUpdate(*device, host));
        service.start();
        service.set_account(kLogin, kPassword);
        Can_service_config config = Can_service_config::defaults();
        config.address = QStringLiteral("127.0.0.1");
        config.port = service.port();
        update->set_service(config);
    }
    ~Rig()
    {
        // The update goes first because it refers to the device and the host; the thread is then
        // ended while data and the simulator still exist.
        update.reset();
        thread.reset();
    }
    // Starts an operation and gives its result, or -100 when none came within kWait. Only entries
    // added after the call count: with two operations already in ops the scan starts at index 2,
    // so an earlier end of the same operation is not taken for this one.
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
    // Connected, with the co-processor's information read.
    bool ready(TCan_boot_inf *info)
    {
        if (run(H::OP_CONNECT, [this] { engine->start_connection(TDeviceToConnect()); }) != H::RESULT_DONE)
            return false;
        data.apply_device_type(data.device_type());
        if (run(H::OP_CAN_INFO, [this] { engine->download_can_info(); }) != H::RESULT_DONE)
            return false;
        *info = data.can_boot_info();
        return info->valid;
    }
    // True when the password was wiped: every character left is NUL, which also holds for a string
    // cleared to nothing (0 of 0).
    bool start(const TCan_boot_inf &info, const QByteArray &password = kPassword)
    {
        QString pw = QString::fromLatin1(password);
        update->start(info, QString::fromLatin1(kLogin), pw, false);
        return pw.count(QChar(0)) == pw.size();  // wiped once handed over
    }
    // Three times kWait, 60 s, as one wait covers the exchange, the sending and the following.
    bool wait_end(int ms = 3 * kWait) { return QTest::qWaitFor([&] { return !update->running(); }, ms); }
    int accepted()
    {
        int n = 0;
        sim.run([&] { n = tracker->stats().canpro_accepted; });
        return n;
    }

    // Destruction runs from the last member up, so sim and data outlive the thread, the session
    // and the update declared after them.
    SimHost sim;
    SimTracker *tracker = nullptr;
    DeviceData data;
    usb_handler *engine;
    QObject context;
    QList<QPair<int, int>> ops;
    std::unique_ptr<EngineThread> thread;
    Update_service_sim service;
    Host host;
    std::unique_ptr<DeviceSession> device;
    std::unique_ptr<CanUpdate> update;
};

} // namespace

class TestCanUpdateFlow : public QObject
{
    Q_OBJECT

private slots:
    void followed_to_the_new_version()
    {
        Rig rig({0.0, 37.5, 80.0, 100.0});
        TCan_boot_inf before;
        QVERIFY(rig.ready(&before));
        QVERIFY(rig.start(before));
        QVERIFY(rig.wait_end());
        QCOMPARE(rig.host.service_results, QList<int>{CAN_UPD_OK});
        QCOMPARE(rig.host.sent, 1);
        QCOMPARE(rig.accepted(), 1);
        // The fraction is dropped, not rounded: 37.5 is told as 37.
        QCOMPARE(rig.host.percents, (QList<int>{0, 37, 80, 100}));
        QCOMPARE(rig.host.results.size(), 1);
        const CanUpdate::Result r = rig.host.results.first();
        QCOMPARE(int(r.outcome), int(CanUpdate::Result::Updated));
        QVERIFY(r.info.valid);
        // A changed soft shows that the information was read again after the update, not handed
        // back from before it.
        QVERIFY(r.info.soft != before.soft);
    }

    // A percentage that stops moving is given up, and said so.
    void a_reflash_that_stops_is_given_up()
    {
        Rig rig({10.0});
        TCan_boot_inf info;
        QVERIFY(rig.ready(&info));
        // Two seconds without progress, far inside the 60 s of wait_end(), so the stall ends the
        // update before the test's own wait runs out.
        rig.update->set_stall_limit(2);
        QVERIFY(rig.start(info));
        QVERIFY(rig.wait_end());
        QCOMPARE(int(rig.host.results.value(0).outcome), int(CanUpdate::Result::Stalled));
        QCOMPARE(rig.host.percents, QList<int>{10});
    }

    // The device goes while the service is asked: the image the service brings
    // goes to no tracker.
    void device_gone_during_the_exchange_gets_nothing()
    {
        Rig rig({0.0, 100.0});
        TCan_boot_inf info;
        QVERIFY(rig.ready(&info));
        rig.host.during_exchange = [&rig] {
            rig.host.during_exchange = nullptr;
            rig.update->abandon();
        };
        QVERIFY(rig.start(info));
        QVERIFY(rig.wait_end());
        // The exchange still runs to its end and succeeds; the abandonment shows only in the
        // outcome.
        QCOMPARE(rig.host.service_results, QList<int>{CAN_UPD_OK});
        QCOMPARE(int(rig.host.results.value(0).outcome), int(CanUpdate::Result::NotSent));
        QCOMPARE(rig.host.sent, 0);
        QCOMPARE(rig.accepted(), 0);
    }

    void refused_by_the_service_sends_nothing()
    {
        Rig rig({0.0, 100.0});
        TCan_boot_inf info;
        QVERIFY(rig.ready(&info));
        // The password must be wiped even when the service goes on to refuse it.
        QVERIFY(rig.start(info, "wrong"));
        QVERIFY(rig.wait_end());
        QCOMPARE(int(rig.host.results.value(0).outcome), int(CanUpdate::Result::ServiceRefused));
        QVERIFY(rig.host.results.value(0).service_result != CAN_UPD_OK);
        QCOMPARE(rig.host.sent, 0);
        QCOMPARE(rig.accepted(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCanUpdateFlow)
#include "tst_can_update_flow.moc"
