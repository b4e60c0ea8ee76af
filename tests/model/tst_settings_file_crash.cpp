// A process saving a settings file is killed at random moments: the file is
// always a whole image, the old one or the new one, and its signature holds.
#include "saver_images.h"
#include "settings_file.h"
#include "test_programs.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TestSettingsFileCrash : public QObject
{
    Q_OBJECT

private slots:
    void killed_while_saving();
};

void TestSettingsFileCrash::killed_while_saving()
{
    QByteArray images[kSaverImages];
    for (int k = 0; k < kSaverImages; ++k)
        images[k] = saver_image(k);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.psf"));
    QVERIFY(save_settings_file(path, images[0]));

    // The seed is printed so that the delays of a failed run can be had again by putting it in
    // here; where in a save each kill lands still depends on the scheduler.
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo() << "seed" << seed;
    QRandomGenerator random(seed);
    // Holds the index of the image found after each kill. With a single index in it, the
    // whole-image checks could have passed on a file that was never replaced.
    QSet<int> seen;
    for (int kill = 0; kill < 200; ++kill) {
        QProcess saver;
        saver.start(test_program("SETTINGS_SAVER"), {path});
        QVERIFY(saver.waitForStarted());
        // The first output shows that the saver is up, so the delay below counts from running code
        // and not from process start-up.
        QVERIFY2(saver.waitForReadyRead(10000), qPrintable(saver.readAllStandardError()));
        // The delay is 0 to 19999 microseconds, so the kills are spread over about 20 ms.
        QThread::usleep(random.bounded(20000));
        saver.kill();
        QVERIFY(saver.waitForFinished(10000));
        // A saver that had ended by itself would report a normal exit, and that round would have
        // interrupted nothing.
        QVERIFY2(saver.exitStatus() == QProcess::CrashExit, qPrintable(saver.readAllStandardError()));

        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        const QByteArray now = file.readAll();
        int which = -1;
        for (int k = 0; k < kSaverImages; ++k)
            if (now == images[k])
                which = k;
        QString why;
        QVERIFY2(which >= 0, qPrintable(QStringLiteral("after kill %1: %2 bytes, not a whole image (%3)")
                                            .arg(kill).arg(now.size())
                                            .arg(verify_settings_blob(now, &why) ? QStringLiteral("verifies") : why)));
        QVERIFY(verify_settings_blob(now, &why));
        seen.insert(which);
    }
    // The kills did land while saves went on.
    QVERIFY(seen.size() > 1);
}

QTEST_GUILESS_MAIN(TestSettingsFileCrash)
#include "tst_settings_file_crash.moc"
