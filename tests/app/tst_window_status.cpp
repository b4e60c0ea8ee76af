// What the status line tells a user through the real window against simulated
// trackers: a result stays until the next one, through polling, menus and
// language switches, in one place and in the language of the moment; routine
// texts stand beside it without covering it; the history keeps every result.
#include "window_rig.h"

#include "status_line.h"
#include "usb_handler.h"

#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace {

StatusLine *status_line(Rig &rig)
{
    return rig.window->findChild<StatusLine *>();
}

QLabel *bar_label(Rig &rig, const char *name)
{
    return rig.window->statusBar()->findChild<QLabel *>(QLatin1String(name));
}

// The engine has served what was asked before now: a read asked after it
// (the identity's, or the CAN co-processor's information) ends after it, and
// its end reaches the window after every text the engine sent before.
bool engine_caught_up(Rig &rig, int operation = usb_handler::OP_IDENTITY)
{
    QueuedSpy done(rig.window->engine(), &usb_handler::operation_done);
    if (operation == usb_handler::OP_CAN_INFO)
        rig.window->engine()->can_info_req = true;
    else
        rig.window->engine()->get_imei_req = true;
    return QTest::qWaitFor([&] {
        return std::any_of(done.begin(), done.end(), [operation](const QList<QVariant> &args) {
            return args.at(0).toInt() == operation;
        });
    }, kWait);
}

} // namespace

class TestWindowStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(collect_log);
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    // "Settings read" is not put back to "connected" by a language switch, a
    // menu or polling, and follows the language both ways, whichever language
    // the engine said it in.
    void result_stays_in_the_language_of_the_moment_data()
    {
        QTest::addColumn<int>("first");
        QTest::newRow("read in Russian") << 0;
        QTest::newRow("read in English") << 1;
    }
    void result_stays_in_the_language_of_the_moment()
    {
        QFETCH(int, first);
        const QString ru = QStringLiteral("Настройки загружены");
        const QString en = QStringLiteral("Settings read");
        Rig rig({36});
        rig.set_language(first);
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        QVERIFY(QTest::qWaitFor([&] { return rig.status() == (first ? en : ru); }, kWait));

        for (int lang : {1 - first, first, 1 - first, first})
        {
            rig.set_language(lang);
            QCOMPARE(rig.status(), lang ? en : ru);
        }

        // Polling on the state page says its texts beside the result.
        rig.find<QCommandLinkButton>("SystemState")->click();
        QVERIFY(QTest::qWaitFor([&] { return !status_line(rig)->activity().isEmpty(); }, kWait));
        QCOMPARE(rig.status(), first ? en : ru);

        // A menu item's tip passes over the result; the result is back after the menu.
        QMenu *file = rig.find<QMenu>("FileMenu");
        QAction *history = status_line(rig)->history_action();
        rig.window->menuBar()->setActiveAction(file->menuAction());
        QVERIFY(QTest::qWaitFor([&] { return file->isVisible(); }, kWait));
        file->setActiveAction(history);
        QCOMPARE(rig.status(), history->statusTip());
        file->hide();
        rig.window->menuBar()->setActiveAction(nullptr);
        QCOMPARE(rig.status(), first ? en : ru);
        QVERIFY(bar_label(rig, "status_result")->isVisible());
        QCOMPARE(bar_label(rig, "status_result")->text(), first ? en : ru);
        rig.set_language(0);
    }

    // One place says a result: a routine text equal to it is not said beside
    // it, the engine's reading texts end with polling, and a long result is
    // cut before the routine texts begin, whole on hovering.
    void one_place_and_no_overlap()
    {
        Rig rig({36});
        rig.window->resize(900, 600);
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        QVERIFY(QTest::qWaitFor([&] { return rig.status() == QStringLiteral("Настройки загружены"); }, kWait));
        // The CAN information read after the download says the same: not twice.
        QVERIFY(engine_caught_up(rig, usb_handler::OP_CAN_INFO));
        QCOMPARE(status_line(rig)->activity(), QString());
        QVERIFY(!bar_label(rig, "activity")->isVisible());

        rig.find<QCommandLinkButton>("SystemState")->click();
        QVERIFY(QTest::qWaitFor([&] { return !status_line(rig)->activity().isEmpty(); }, kWait));
        QLabel *result = bar_label(rig, "status_result");
        QLabel *activity = bar_label(rig, "activity");
        const QString long_result = QStringLiteral("Настройки переданы, но не проверены: ") + QString(200, QChar(0x416));
        status_line(rig)->show_result(long_result);
        QVERIFY(QTest::qWaitFor([&] { return activity->isVisible(); }, kWait));
        QApplication::processEvents();
        const QRect r(result->mapTo(rig.window.get(), QPoint(0, 0)), result->size());
        const QRect a(activity->mapTo(rig.window.get(), QPoint(0, 0)), activity->size());
        QVERIFY2(r.right() < a.left(), qPrintable(QStringLiteral("%1 against %2").arg(r.right()).arg(a.left())));
        QVERIFY(result->fontMetrics().horizontalAdvance(result->text()) <= result->width());
        QVERIFY(result->text().endsWith(QChar(0x2026)));
        QCOMPARE(rig.status(), long_result);
        QCOMPARE(rig.window->statusBar()->toolTip(), long_result);

        // Polling stopped: what it was reading is no longer said.
        rig.find<QCommandLinkButton>("SystemSettings")->click();
        QVERIFY(engine_caught_up(rig));
        QCOMPARE(status_line(rig)->activity(), QString());
        QVERIFY(!activity->isVisible());
    }

    // Every result of the session, with its time, in the language of the
    // moment, from the File menu, and copied whole.
    void history_keeps_every_result()
    {
        Rig rig({36});
        QVERIFY(rig.connect_to(QString::fromLatin1(kImei36)));
        QVERIFY(rig.download_settings());
        QVERIFY(QTest::qWaitFor([&] { return rig.status() == QStringLiteral("Настройки загружены"); }, kWait));
        rig.disconnect_device();
        QVERIFY(QTest::qWaitFor([&] { return rig.status() == QStringLiteral("Устройство отключено"); }, kWait));

        QStringList texts;
        for (const StatusLine::Entry &e : status_line(rig)->history()) {
            QVERIFY(e.time.isValid());
            texts << e.text;
        }
        const QStringList expected{QStringLiteral("Соединение не установлено"), QStringLiteral("Устройство подключено"),
                                   QStringLiteral("Загрузка настроек"), QStringLiteral("Настройки загружены"),
                                   QStringLiteral("Устройство отключено")};
        int at = 0;
        for (const QString &t : texts)
            if (at < expected.size() && t == expected.at(at))
                ++at;
        QVERIFY2(at == expected.size(), qPrintable(texts.join(QStringLiteral(" | "))));

        QMenu *file = rig.find<QMenu>("FileMenu");
        QAction *action = status_line(rig)->history_action();
        QVERIFY(file->actions().contains(action));
        QCOMPARE(action->text(), QStringLiteral("Сообщения…"));
        action->trigger();
        auto *dialog = rig.window->findChild<QDialog *>(QStringLiteral("message_history"));
        QVERIFY(dialog && dialog->isVisible());
        auto *view = dialog->findChild<QPlainTextEdit *>();
        QVERIFY(view->isReadOnly());
        const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), texts.size());
        const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  (.+)$"));
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = line.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            QCOMPARE(m.captured(1), texts.at(i));
        }

        // A result that arrives while it is open is added; the language follows.
        status_line(rig)->show_result(QStringLiteral("Файл «Настройки №1.psf» сохранён"));
        QVERIFY(view->toPlainText().endsWith(QStringLiteral("  Файл «Настройки №1.psf» сохранён")));
        rig.set_language(1);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Messages"));
        QVERIFY(view->toPlainText().contains(QStringLiteral("  Settings read\n")));
        QVERIFY(view->toPlainText().contains(QStringLiteral("  Device disconnected\n")));

        auto *copy = dialog->findChild<QPushButton *>(QStringLiteral("copy"));
        QCOMPARE(copy->text(), QStringLiteral("Copy all"));
        QApplication::clipboard()->clear();
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), view->toPlainText());
        rig.set_language(0);
        dialog->close();
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(TestWindowStatus)
#include "tst_window_status.moc"
