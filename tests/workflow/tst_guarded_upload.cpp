// The guarded upload without a window, against a simulated tracker: the steps
// in order, the backup holding what the device held, a read-back that differs,
// a backup that cannot be saved, and a device that goes while its owner is asked.
#include "device_session.h"
#include "engine_thread.h"
#include "guarded_upload.h"
#include "link/sim_host.h"
#include "settings_backup.h"
#include "settings_blob.h"
#include "settings_file.h"
#include "settings_session.h"
#include "sim_tracker.h"
#include "usb_handler.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using H = usb_handler;
using Step = GuardedUpload::Step;
using Outcome = GuardedUpload::Outcome;
constexpr int kWait = 20000;
const char kImei[] = "356938035643809";

// What the upload asked and told.
class Host : public GuardedUpload::Host
{
public:
    void step_begun(Step step) override { steps << step; }
    void backup_saved(const QString &path) override { saved = path; }
    bool send_without_backup(const GuardedUpload::BackupFailure &why) override
    {
        asked << why;
        if (during_question)
            during_question();
        return answer;
    }
    void sent() override { ++sent_count; }
    void finished(const GuardedUpload::Result &r) override { results << r; }

    QList<Step> steps;
    QString saved;
    QList<GuardedUpload::BackupFailure> asked;
    bool answer = false;
    std::function<void()> during_question;
    int sent_count = 0;
    QList<GuardedUpload::Result> results;
};

// A simulated tracker on a pty, the engine in its thread, the upload fed by its reports.
struct Rig {
    Rig() : engine(new usb_handler(&data)), device(engine, data), session(data), upload(device, session, host)
    {
        tracker = sim.add_tracker(36, kImei);
        engine->link()->setSerialPortSource(tracker_port_source(sim.start_pty()));
        QObject::connect(engine, &H::operation_done, &context, [this](int op, int r) { ops << qMakePair(op, r); });
        QObject::connect(engine, &H::settings_downloaded, &context,
                         [this](const QByteArray &records) { downloaded = records; });
        QObject::connect(engine, &H::device_disconnected, &context, [this] {
            lost = true;
            upload.abandon();
        });
        thread.reset(new EngineThread(engine));
    }
    ~Rig() { thread.reset(); }

    // The result of the latest `op` to end after `since` operations; -100 while none has.
    int wait_for(int op, int since)
    {
        int result = -100;
        (void)QTest::qWaitFor([&] {
            for (int i = since; i < ops.size(); ++i)
                if (ops.at(i).first == op)
                    result = ops.at(i).second;
            return result != -100;
        }, kWait);
        return result;
    }
    bool connect_and_download()
    {
        int since = ops.size();
        engine->start_connection(TDeviceToConnect());
        if (wait_for(H::OP_CONNECT, since) != H::RESULT_DONE)
            return false;
        data.apply_device_type(data.device_type());
        since = ops.size();
        engine->on_download_settings();
        if (wait_for(H::OP_SETTINGS_DOWNLOAD, since) != H::RESULT_DONE)
            return false;
        session.arrive();
        return true;
    }
    // The identity read on its own, so that the upload finds the IMEI known.
    bool identify()
    {
        const int since = ops.size();
        engine->on_get_imei_command();
        return wait_for(H::OP_IDENTITY, since) == H::RESULT_DONE;
    }
    SimTrackerStats tracker_stats()
    {
        SimTrackerStats stats;
        sim.run([&] { stats = tracker->stats(); });
        return stats;
    }
    QByteArray device_records()
    {
        QByteArray blob;
        sim.run([&] { blob = tracker->data().build_settings_blob(); });
        return blob.mid(kSettingsHeaderSize);
    }
    void fault(SimFault f, bool on)
    {
        sim.run([&] {
            SimFaults faults = tracker->faults();
            faults.set(f, on);
            tracker->set_faults(faults);
        });
    }
    // The track interval changed, so that the upload changes the device.
    void change_image()
    {
        QByteArray track = data.setting(3101, 0);
        track[0] = char(quint8(track.at(0)) == 90 ? 91 : 90);
        track[1] = 0;
        QVERIFY(data.set_setting(3101, 0, track));
    }
    bool run(const GuardedUpload::Options &options = GuardedUpload::Options())
    {
        upload.start(options);
        return QTest::qWaitFor([&] { return !upload.running(); }, 3 * kWait);
    }

    SimHost sim;
    SimTracker *tracker = nullptr;
    DeviceData data;
    usb_handler *engine;
    DeviceSession device;
    SettingsSession session;
    Host host;
    GuardedUpload upload;
    QObject context;
    QList<QPair<int, int>> ops;
    QByteArray downloaded;  // the records of the latest download, as they came
    bool lost = false;
    std::unique_ptr<EngineThread> thread;
};

QString backup_folder()
{
    return QDir(settings_backup_base()).filePath(QStringLiteral("backups/") + QString::fromLatin1(kImei));
}

QStringList backups()
{
    QStringList found;
    for (QDirIterator it(backup_folder(), {QStringLiteral("*.psf")}, QDir::Files); it.hasNext();)
        found << it.next();
    return found;
}

// A file where the backups' folder belongs: no backup can be saved.
void block_backups()
{
    QVERIFY(QDir().mkpath(settings_backup_base()));
    QFile blocker(QDir(settings_backup_base()).filePath(QStringLiteral("backups")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

} // namespace

Q_DECLARE_METATYPE(QList<GuardedUpload::Step>)

class TestGuardedUpload : public QObject
{
    Q_OBJECT

    QTemporaryDir home_;

private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit()); }
    void init()
    {
        QDir(settings_backup_base()).removeRecursively();
    }

    void backs_up_sends_and_verifies()
    {
        Rig rig;
        QVERIFY(rig.connect_and_download());
        const QByteArray before = rig.device_records();
        rig.change_image();
        const QByteArray image = rig.data.build_settings_blob().mid(kSettingsHeaderSize);
        QVERIFY(rig.run());
        QCOMPARE(rig.host.steps, (QList<Step>{Step::Identity, Step::Upload, Step::ReadBack}));
        QCOMPARE(rig.host.results.size(), 1);
        const GuardedUpload::Result r = rig.host.results.first();
        QCOMPARE(int(r.outcome), int(Outcome::Verified));
        QCOMPARE(rig.host.sent_count, 1);
        QVERIFY(rig.host.asked.isEmpty());
        QCOMPARE(rig.device_records(), image);
        // The backup holds what the device held, and opens as any settings file.
        QCOMPARE(backups(), QStringList{r.backup});
        QCOMPARE(rig.host.saved, r.backup);
        DeviceData kept;
        kept.apply_device_type(36);
        QString error;
        QVERIFY2(load_settings_file(r.backup, kept, nullptr, &error), qPrintable(error));
        QCOMPARE(kept.build_settings_blob().mid(kSettingsHeaderSize), before);

        // The IMEI is known now: the next upload reads no identity first.
        rig.host.steps.clear();
        QVERIFY(rig.run());
        QCOMPARE(rig.host.steps, (QList<Step>{Step::Backup, Step::Upload, Step::ReadBack}));
    }

    void read_back_that_differs_names_the_field()
    {
        Rig rig;
        QVERIFY(rig.connect_and_download());
        rig.change_image();
        const int sent = quint8(rig.data.setting(3101, 0).at(0));
        rig.fault(SimFault::UploadAltersByte, true);
        GuardedUpload::Options options;
        options.english = true;
        QVERIFY(rig.run(options));
        const GuardedUpload::Result r = rig.host.results.value(0);
        QCOMPARE(int(r.outcome), int(Outcome::Differs));
        QCOMPARE(r.differences.size(), 1);
        QCOMPARE(format_setting_difference(r.differences.first()),
                 QStringLiteral("3101 0 track.every_s: sent %1, read %2").arg(sent).arg(sent + 1));
        // What the device holds, the changes counting from what was sent.
        rig.session.take_device_copy();
        QCOMPARE(rig.data.build_settings_blob().mid(kSettingsHeaderSize), rig.device_records());
    }

    // Without a backup the owner decides: no sends nothing, yes sends without one.
    void backup_that_cannot_be_saved_asks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void backup_that_cannot_be_saved_asks()
    {
        QFETCH(bool, yes);
        block_backups();
        Rig rig;
        QVERIFY(rig.connect_and_download());
        const QByteArray before = rig.device_records();
        rig.change_image();
        rig.host.answer = yes;
        QVERIFY(rig.run());
        QCOMPARE(rig.host.asked.size(), 1);
        QCOMPARE(int(rig.host.asked.first().reason), int(GuardedUpload::BackupFailure::NoFolder));
        const GuardedUpload::Result r = rig.host.results.value(0);
        QVERIFY(r.backup.isEmpty());
        if (yes) {
            QCOMPARE(int(r.outcome), int(Outcome::Verified));
            QVERIFY(rig.device_records() != before);
        } else {
            QCOMPARE(int(r.outcome), int(Outcome::NotSent));
            QCOMPARE(rig.host.sent_count, 0);
            QCOMPARE(rig.device_records(), before);
        }
    }

    // Asked about the backup while the device goes: the answer sends nothing.
    void device_gone_while_asked_gets_nothing()
    {
        block_backups();
        Rig rig;
        QVERIFY(rig.connect_and_download());
        const QByteArray before = rig.device_records();
        rig.change_image();
        rig.host.answer = true;
        rig.host.during_question = [&rig] {
            rig.engine->stop_connection();
            QVERIFY(QTest::qWaitFor([&] { return rig.lost; }, kWait));
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.host.asked.size(), 1);
        QVERIFY(rig.host.results.isEmpty());
        QCOMPARE(rig.host.sent_count, 0);
        QCOMPARE(rig.device_records(), before);
    }

    // The records just downloaded in this connection are what the device
    // holds: the backup is made of them, and the tracker is asked for its
    // settings only by the read-back.
    void known_copy_is_the_backup_data()
    {
        QTest::addColumn<bool>("imei_known");
        QTest::addColumn<bool>("change");  // the image differs from the device
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("downloads");  // of its settings, that reached the tracker during the upload
        QTest::newRow("IMEI read first") << false << true << QList<Step>{Step::Identity, Step::Upload, Step::ReadBack}
                                         << int(Outcome::Verified) << 1;
        QTest::newRow("IMEI known") << true << true << QList<Step>{Step::Upload, Step::ReadBack}
                                    << int(Outcome::Verified) << 1;
        QTest::newRow("held already") << true << false << QList<Step>{} << int(Outcome::Held) << 0;
    }
    void known_copy_is_the_backup()
    {
        QFETCH(bool, imei_known);
        QFETCH(bool, change);
        QFETCH(QList<Step>, steps);
        QFETCH(int, outcome);
        QFETCH(int, downloads);
        Rig rig;
        QVERIFY(rig.connect_and_download());
        if (imei_known)
            QVERIFY(rig.identify());
        const QByteArray before = rig.device_records();
        QCOMPARE(rig.downloaded, before);
        if (change)
            rig.change_image();
        else
            rig.data.apply_setting_records(before);  // not even arrival's adjustments
        const QByteArray image = rig.data.build_settings_blob().mid(kSettingsHeaderSize);
        const int read_before = rig.tracker_stats().base_downloads;
        GuardedUpload::Options options;
        options.known_copy = rig.downloaded;
        options.skip_when_held = true;
        QVERIFY(rig.run(options));
        QCOMPARE(rig.host.steps, steps);
        QCOMPARE(rig.host.results.size(), 1);
        const GuardedUpload::Result r = rig.host.results.first();
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(rig.tracker_stats().base_downloads - read_before, downloads);
        QCOMPARE(rig.host.sent_count, change ? 1 : 0);
        QCOMPARE(rig.device_records(), image);
        // Kept as any backup, byte for byte what the device held.
        QCOMPARE(backups(), QStringList{r.backup});
        QCOMPARE(rig.host.saved, r.backup);
        QByteArray kept;
        QString error;
        QVERIFY2(read_settings_file(r.backup, &kept, &error) == SettingsFileRead::Ok, qPrintable(error));
        QCOMPARE(kept.mid(kSettingsHeaderSize), before);
    }

    // Without the read-back the upload ends when the device has taken the image.
    void upload_without_verify_or_backup()
    {
        Rig rig;
        QVERIFY(rig.connect_and_download());
        rig.change_image();
        const QByteArray image = rig.data.build_settings_blob().mid(kSettingsHeaderSize);
        GuardedUpload::Options options;
        options.backup = false;
        options.verify = false;
        QVERIFY(rig.run(options));
        QCOMPARE(rig.host.steps, QList<Step>{Step::Upload});
        QCOMPARE(int(rig.host.results.value(0).outcome), int(Outcome::Sent));
        QVERIFY(backups().isEmpty());
        QCOMPARE(rig.device_records(), image);
    }
};

QTEST_GUILESS_MAIN(TestGuardedUpload)
#include "tst_guarded_upload.moc"
