// The window's settings upload keeps the device's settings as a backup first
// and reads them back afterwards: the backup opens like any settings file, a
// device that keeps something else is caught field by field, and a backup that
// cannot be saved is not skipped without the user's word.
#include "window_rig.h"

#include "dispatcher_barrier.h"

#include "check_edit_widget.h"
#include "device_data.h"
#include "settings_backup.h"
#include "settings_changes.h"
#include "settings_file.h"
#include "sim_tracker.h"
#include "usb_handler.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

QByteArray device_records(SimHost &host)
{
    QByteArray blob;
    host.run([&] { blob = host.tracker(0)->data().build_settings_blob(); });
    return blob.mid(24);
}

int uploads_applied(SimHost &host, int tracker = 0)
{
    int n = 0;
    host.run([&] { n = host.tracker(tracker)->stats().settings_applied; });
    return n;
}

// The upload's result without its count of values adjusted on arrival (the
// simulated tracker holds some that the pages show otherwise).
QString result_text(Rig &rig)
{
    static const QRegularExpression count(QStringLiteral("; исправленных при загрузке значений: \\d+"));
    return rig.status().remove(count);
}

void host_set_setting(SimHost &host, quint16 id, const QByteArray &bytes)
{
    host.run([&] { QVERIFY(host.tracker(0)->data().set_setting(id, 0, bytes)); });
}

void set_fault(SimHost &host, SimFault fault, bool on)
{
    host.run([&] {
        SimFaults f = host.tracker(0)->faults();
        f.set(fault, on);
        host.tracker(0)->set_faults(f);
    });
}

QString backup_folder()
{
    return QDir(settings_backup_base()).filePath(QStringLiteral("backups/") + QString::fromLatin1(kImei36));
}

QStringList backups()
{
    QStringList found;
    for (QDirIterator it(backup_folder(), {QStringLiteral("*.psf")}, QDir::Files); it.hasNext();)
        found << it.next();
    found.sort();
    return found;
}

// The image's track interval changed, so that the upload changes the device.
void change_image(MainWindow *w)
{
    DeviceData &data = w->device_data();
    QByteArray track = data.setting(3101, 0);
    QVERIFY(track.size() >= 2);
    track[0] = char(quint8(track.at(0)) == 90 ? 91 : 90);
    track[1] = 0;
    QVERIFY(data.set_setting(3101, 0, track));
}

struct DifferencesSeen {
    QString title, backup_text;
    QStringList header;
    QList<QStringList> rows;
};

ModalScript::Step read_differences(DifferencesSeen *seen)
{
    return [seen](QWidget *w) {
        auto *d = qobject_cast<QDialog *>(w);
        QVERIFY(d);
        seen->title = d->windowTitle();
        if (auto *table = d->findChild<QTableWidget *>(QStringLiteral("differences"))) {
            for (int c = 0; c < table->columnCount(); ++c)
                seen->header << table->horizontalHeaderItem(c)->text();
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < table->columnCount(); ++c)
                    row << table->item(r, c)->text();
                seen->rows << row;
            }
        }
        if (auto *label = d->findChild<QLabel *>(QStringLiteral("backup")))
            seen->backup_text = label->text();
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    };
}

ModalScript::Step answer(QMessageBox::StandardButton button, BoxSeen *seen)
{
    return [button, seen](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        seen->title = box->windowTitle();
        seen->text = box->text();
        QTimer::singleShot(0, box->button(button), &QAbstractButton::click);
    };
}

} // namespace

class TestUploadGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(collect_log);
        test_data_home();
    }
    void init() { QDir(backup_folder()).removeRecursively(); }

    // A tracker holding a value the pages cannot show as it is (a stop time
    // of 0 s where the least is 10 s): the pages show 10, and that is a change
    // the user sees before anything is written, and that the upload's result counts.
    void adjusted_on_arrival_are_changes()
    {
        Rig rig({36});
        const QByteArray zero(2, '\0');
        host_set_setting(rig.host, 3360, zero);
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        MainWindow *w = rig.window.get();
        QTRY_VERIFY(w->settings_baseline() != nullptr);
        // The baseline is what the tracker holds; the image what the pages show.
        QCOMPARE(w->settings_baseline()->value({3360, 0}), zero);
        QCOMPARE(w->device_data().setting(3360, 0), QByteArray("\x0a\x00", 2));

        rig.find<QPushButton>("Changes")->click();
        auto *dialog = w->findChild<ChangesDialog *>();
        QVERIFY(dialog);
        QTreeWidgetItem *stop = nullptr;
        QTreeWidget *list = dialog->list();
        for (int g = 0; g < list->topLevelItemCount(); ++g)
            for (int i = 0; i < list->topLevelItem(g)->childCount(); ++i)
                if (list->topLevelItem(g)->child(i)->toolTip(0).startsWith(QStringLiteral("3360 / 0 /")))
                    stop = list->topLevelItem(g)->child(i);
        QVERIFY(stop);
        QCOMPARE(stop->text(1), QStringLiteral("0"));
        QCOMPARE(stop->text(2), QStringLiteral("10 (исправлено при загрузке)"));
        QCOMPARE(stop->toolTip(2), QStringLiteral("исправлено при загрузке: было 0, стало 10"));
        const QString summary = dialog->findChild<QLabel *>(QStringLiteral("changes_summary"))->text();
        QVERIFY2(summary.contains(QStringLiteral("Из них исправлено при загрузке: ")), qPrintable(summary));
        const int adjusted = w->settings_document().held_adjustments(image_records(w->device_data()));
        QVERIFY(adjusted >= 1);
        dialog->close();

        rig.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.status().startsWith(QStringLiteral("Настройки переданы и проверены")); },
                                kWait));
        // The count comes before the backup's path, which may be cut at the window's edge.
        QVERIFY2(rig.status().startsWith(QStringLiteral("Настройки переданы и проверены; исправленных при загрузке "
                                                         "значений: %1;").arg(adjusted)),
                 qPrintable(rig.status()));
        // Cut at the window's edge, whole on hovering.
        QCOMPARE(w->statusBar()->toolTip(), rig.status());
        QCOMPARE(device_records(rig.host), w->device_data().build_settings_blob().mid(24));
        // What was sent is what the tracker holds now: nothing left to show.
        QTRY_COMPARE(w->settings_baseline()->value({3360, 0}), QByteArray("\x0a\x00", 2));
        QCOMPARE(w->settings_document().held_adjustments(image_records(w->device_data())), 0);
    }

    // The device's settings before the upload are kept, byte for byte, as a
    // settings file; the upload ends read back and found whole.
    void backup_and_verified_upload()
    {
        Rig rig({36});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        const QByteArray before = device_records(rig.host);
        change_image(rig.window.get());
        const QByteArray image = rig.window->device_data().build_settings_blob();
        QVERIFY(before != image.mid(24));

        rig.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.status().startsWith(QStringLiteral("Настройки переданы и проверены")); },
                                kWait));
        QCOMPARE(uploads_applied(rig.host), 1);
        QCOMPARE(device_records(rig.host), image.mid(24));
        QVERIFY(rig.script.unexpected.isEmpty());

        const QStringList files = backups();
        QCOMPARE(files.size(), 1);
        // The result says where the backup went.
        QCOMPARE(result_text(rig), QStringLiteral("Настройки переданы и проверены; прежние настройки устройства в "
                                              "резервной копии %1").arg(QDir::toNativeSeparators(files.first())));
        DeviceData backup;
        backup.apply_device_type(36);
        QString error;
        QVERIFY2(load_settings_file(files.first(), backup, nullptr, &error), qPrintable(error));
        QCOMPARE(backup.build_settings_blob().mid(24), before);
        // The pages still show what was sent.
        QCOMPARE(rig.window->device_data().build_settings_blob(), image);

        // A second upload keeps a second backup, the first one untouched.
        rig.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY(QTest::qWaitFor([&] { return uploads_applied(rig.host) == 2; }, kWait));
        QVERIFY(QTest::qWaitFor([&] { return backups().size() == 2; }, kWait));
        QVERIFY(backups().contains(files.first()));
    }

    // A device that keeps a byte other than sent: the dialog names the field
    // with both values and where the backup is; the pages show what the device
    // holds, the field it holds otherwise marked.
    void read_back_differences_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("setting");
        QTest::newRow("ru") << 0 << "Настройки отличаются" << "Настройки переданы, но устройство хранит их иначе"
                            << "Её можно открыть как любой файл настроек." << "Записывать трек по времени";
        QTest::newRow("en") << 1 << "Settings differ" << "Settings uploaded, but the device holds them differently"
                            << "It can be opened like any settings file." << "Record the track by time";
    }
    void read_back_differences()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(QString, note);
        QFETCH(QString, setting);
        Rig rig({36});
        rig.set_language(language);
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        change_image(rig.window.get());
        const QByteArray image = rig.window->device_data().build_settings_blob();
        const int sent = quint8(rig.window->device_data().setting(3101, 0).at(0));
        set_fault(rig.host, SimFault::UploadAltersByte, true);

        DifferencesSeen seen;
        rig.script.add(read_differences(&seen));
        rig.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY2(QTest::qWaitFor([&] { return rig.script.done() && rig.status() == status; }, kWait),
                 qPrintable(rig.status() + QLatin1Char(' ') + g_log.filter(QStringLiteral("backup")).join(QLatin1Char(','))));
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.rows.size(), 1);
        const QStringList &row = seen.rows.first();
        QCOMPARE(row.size(), 6);
        QVERIFY2(row.at(0).startsWith(setting), qPrintable(row.at(0)));  // as its page names it
        QCOMPARE(row.at(1), QStringLiteral("3101"));
        QCOMPARE(row.at(2), QStringLiteral("0"));
        QCOMPARE(row.at(3), QStringLiteral("track.every_s"));
        QCOMPARE(row.at(4), QString::number(sent));
        QCOMPARE(row.at(5), QString::number(sent + 1));
        const QStringList files = backups();
        QCOMPARE(files.size(), 1);
        QVERIFY2(seen.backup_text.contains(QDir::toNativeSeparators(files.first())), qPrintable(seen.backup_text));
        QVERIFY2(seen.backup_text.contains(note), qPrintable(seen.backup_text));
        // The pages show what the device holds, not what was sent, and mark the
        // field it holds otherwise.
        QVERIFY(device_records(rig.host) != image.mid(24));
        QCOMPARE(rig.window->device_data().build_settings_blob().mid(24), device_records(rig.host));
        check_edit_widget *every_s = nullptr;
        rig.window->build_all_pages();
        for (check_edit_widget *w : rig.window->findChildren<check_edit_widget *>())
            if (w->field().id() == 3101 && w->field().offset() == 0)
                every_s = w;
        QVERIFY(every_s && every_s->label());
        QTRY_VERIFY(every_s->label()->font().bold());
        for (check_edit_widget *w : rig.window->findChildren<check_edit_widget *>())
            if (w->field().id() == 3101 && w->field().offset() == 2 && w->label())
                QVERIFY(!w->label()->font().bold());
        rig.set_language(0);
    }

    // From the differences: the settings sent go again, or the backup goes
    // back, and the device holds them, checked.
    void read_back_differences_then_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("send again") << "send_again";
        QTest::newRow("restore the backup") << "restore_backup";
    }
    void read_back_differences_then()
    {
        QFETCH(QString, button);
        Rig rig({36});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        const QByteArray held_before = device_records(rig.host);
        change_image(rig.window.get());
        const QByteArray sent = rig.window->device_data().build_settings_blob().mid(24);
        set_fault(rig.host, SimFault::UploadAltersByte, true);

        rig.script.add([&](QWidget *w) {
            auto *d = qobject_cast<QDialog *>(w);
            QVERIFY(d);
            QCOMPARE(d->objectName(), QStringLiteral("upload_differences"));
            // Behind the dialog the pages already show what the device holds.
            QCOMPARE(rig.window->device_data().build_settings_blob().mid(24), device_records(rig.host));
            set_fault(rig.host, SimFault::UploadAltersByte, false);
            auto *b = d->findChild<QPushButton *>(button);
            QVERIFY(b && b->isEnabled());
            QTimer::singleShot(0, b, &QAbstractButton::click);
        });
        rig.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.script.done(); }, kWait));
        QVERIFY(QTest::qWaitFor([&] { return result_text(rig).startsWith(QStringLiteral("Настройки переданы и проверены")); },
                                kWait));
        QCOMPARE(uploads_applied(rig.host), 2);
        QCOMPARE(rig.window->device_data().build_settings_blob().mid(24), device_records(rig.host));
        if (button == QLatin1String("send_again")) {
            QCOMPARE(device_records(rig.host), sent);
        } else {
            // The backup's values as they arrive (those out of range adjusted, and counted).
            DeviceData before;
            before.apply_device_type(36);
            before.apply_setting_records(held_before);
            QCOMPARE(rig.window->device_data().setting(3101, 0), before.setting(3101, 0));
            QVERIFY(device_records(rig.host) != sent);
        }
        QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QStringLiteral(", "))));
    }

    // The device falls silent once the upload is accepted: the upload is not
    // reported as verified, and one message tells the user the device was lost
    // after taking the settings, unchecked, and where the backup is.
    void read_back_without_answer()
    {
        Rig rig({36});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        change_image(rig.window.get());
        // In the engine's thread, before the window hears of the upload's end.
        QObject::connect(rig.window->engine(), &usb_handler::operation_done, rig.window->engine(),
                         [&](int operation, int result) {
                             if (operation == usb_handler::OP_SETTINGS_UPLOAD && result == usb_handler::RESULT_DONE) {
                                 set_fault(rig.host, SimFault::Silence, true);
                                 // The read-back's wait ends as it would after 15 s, sooner.
                                 rig.window->engine()->set_deadlines({2000, 2000, 2000});
                             }
                         },
                         Qt::DirectConnection);
        QStringList boxes;
        for (int i = 0; i < 2; ++i)
            rig.script.add([&boxes](QWidget *w) {
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    boxes << box->text();
                ModalScript::close_later(w);
            });
        const QString lost = QStringLiteral("Потеряно соединение с устройством, проверьте подключение\n"
                                            "Настройки переданы, но не проверены\n"
                                            "Настройки устройства до передачи сохранены в резервной копии:\n");
        rig.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY2(QTest::qWaitFor([&] { return !boxes.isEmpty() && !rig.online(); }, 3 * kWait),
                 qPrintable(boxes.join('|')));
        // Whatever the engine still had to report has been heard (and answered).
        wait_dispatcher_idle(rig.window->engine());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(lost), qPrintable(boxes.first()));
        QVERIFY(boxes.first().endsWith(QDir::toNativeSeparators(backups().value(0, QStringLiteral("?")))));
        rig.script.clear();
        QCOMPARE(uploads_applied(rig.host), 1);
        QVERIFY(!rig.status().startsWith(QStringLiteral("Настройки переданы и проверены")));
    }

    // A backup that cannot be saved asks first: "No" sends nothing, "Yes"
    // uploads without one.
    void backup_failure_asks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void backup_failure_asks()
    {
        QFETCH(bool, yes);
        // A file where the backup folder belongs.
        const QString base = settings_backup_base();
        QVERIFY(QDir().mkpath(base));
        QDir(QDir(base).filePath(QStringLiteral("backups"))).removeRecursively();
        QFile blocker(QDir(base).filePath(QStringLiteral("backups")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        Rig rig({36});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        const QByteArray before = device_records(rig.host);
        change_image(rig.window.get());

        BoxSeen asked;
        rig.script.add(answer(yes ? QMessageBox::Yes : QMessageBox::No, &asked));
        rig.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.script.done(); }, kWait));
        QCOMPARE(asked.text, QStringLiteral("Не удалось сохранить резервную копию настроек устройства. "
                                            "Передать настройки без резервной копии?"));
        if (yes) {
            QVERIFY(QTest::qWaitFor([&] { return result_text(rig) == QStringLiteral("Настройки переданы и проверены"); },
                                    kWait));
            QCOMPARE(uploads_applied(rig.host), 1);
        } else {
            QVERIFY(QTest::qWaitFor([&] { return rig.status() == QStringLiteral("Настройки не переданы"); }, kWait));
            // The engine serves requests in turn: an upload asked for would be done by now.
            QVERIFY(rig.find<QCommandLinkButton>("UploadSettings")->isEnabled());
            // The settings on the pages were neither sent nor saved: the read asks first.
            rig.script.add(answer_unsaved(QMessageBox::Discard));
            QVERIFY(rig.download_settings());
            QCOMPARE(uploads_applied(rig.host), 0);
            QCOMPARE(device_records(rig.host), before);
        }
        QVERIFY(rig.script.unexpected.isEmpty());
        QVERIFY(QFile::remove(blocker.fileName()));
    }

    // The line goes while the backup is read. Whatever the window asks then,
    // answered "yes", sends nothing: not to the device that went, and not to
    // another one connected afterwards.
    void lost_device_gets_nothing_and_neither_does_the_next()
    {
        Rig rig({36, 37});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        change_image(rig.window.get());
        set_fault(rig.host, SimFault::DisconnectMidFile, true);
        QStringList boxes;
        for (int i = 0; i < 3; ++i)
            rig.script.add([&boxes](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                boxes << box->text();
                QAbstractButton *yes = box->button(QMessageBox::Yes);
                QTimer::singleShot(0, yes ? yes : box->buttons().first(), &QAbstractButton::click);
            });
        rig.find<QCommandLinkButton>("UploadSettings")->click();
        QVERIFY(QTest::qWaitFor([&] { return !rig.online() && !boxes.isEmpty(); }, kWait));
        // Every box the loss brings has had its answer.
        wait_dispatcher_idle(rig.window->engine());
        QCoreApplication::sendPostedEvents();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        rig.script.clear();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Потеряно соединение с устройством, проверьте подключение\n"
                                                         "Настройки не переданы: настройки устройства не изменены.")),
                 qPrintable(boxes.join('|')));

        set_fault(rig.host, SimFault::DisconnectMidFile, false);
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei37)));
        QCOMPARE(rig.window->device_data().device_type(), quint8(37));
        // The next device is served: a download goes through, and nothing was uploaded anywhere.
        rig.script.add(answer_unsaved(QMessageBox::Discard));
        QVERIFY(rig.download_settings());
        QCOMPARE(uploads_applied(rig.host, 0), 0);
        QCOMPARE(uploads_applied(rig.host, 1), 0);
    }
};

QTEST_MAIN(TestUploadGuard)
#include "tst_upload_guard.moc"
