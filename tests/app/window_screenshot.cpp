// Drives the real window against a running pexo-sim and saves what it shows:
// the device list, then the window connected through the relay to the list's
// last tracker, in Russian and in English; the question before changed
// settings are overwritten; an upload's read-back dialog, which shows
// differences when pexo-sim runs with --fault alter-upload; last, disconnected,
// the question for new settings and the pages of type 45; with a second relay
// whose tracker loses its line mid-file, the message an upload lost that way shows.
// Used by scripts/screenshot; not a test.
// Usage: pexo-window-screenshot RELAY_PORT OUTPUT_DIR [LOSS_RELAY_PORT]
#include "mainwindow.h"
#include "status_line.h"
#include "journal.h"
#include "journal_view.h"

#include "connection_window.h"
#include "check_edit_widget.h"
#include "pexo_config.h"
#include "settings_changes.h"
#include "settings_search.h"
#include "select_device_dialog.h"
#include "usb_handler.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

namespace {

// The path's suffix picks the image format, here PNG throughout. Each attempt prints one line on
// stdout, saved or not, and the result is returned so that a caller can fold it into the exit
// code; a few callers let it go.
bool save_picture(const QPixmap &picture, const QString &path)
{
    const bool ok = picture.save(path);
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok;
}

// grab() leaves out the frame: the title is drawn above the window, as a title bar would show it.
QPixmap with_title(QWidget *w)
{
    const QPixmap body = w->grab();
    // The bar is the widget's own font height plus 12 pixels, and the picture grows by as much: a
    // font 18 pixels high gives a bar of 30, with the body drawn from y = 30 down. It follows the
    // font, so a larger one still fits.
    const int bar = w->fontMetrics().height() + 12;
    QPixmap picture(body.width(), body.height() + bar);
    picture.fill(QColor(0xDD, 0xDD, 0xDD));
    QPainter painter(&picture);
    painter.setFont(w->font());
    // The text rectangle starts 8 pixels in and is 16 narrower than the body, which leaves an 8
    // pixel margin on both sides. A longer title is clipped there.
    painter.drawText(QRect(8, 0, body.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
    painter.drawPixmap(0, bar, body);
    return picture;
}

// The wait runs the event loop, so queued repaints are done before the grab and the answering
// timers in main() go on firing meanwhile. It costs 1.5 seconds a picture; where a shorter
// settling time is enough, the code calls save_picture() directly.
bool save(MainWindow &w, const QString &path)
{
    QTest::qWait(1500);  // a few state polls
    return save_picture(with_title(&w), path);
}

} // namespace

// The work is one straight sequence that depends on the state left by the step before: connected,
// settings read, fields changed, offline. A modal dialog runs its own event loop inside the click
// that opens it, so its answer comes from a timer started before that click. The exit code is 2
// for wrong arguments, 1 for a failed step or picture that counts, else 0.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // argc includes the program's own name, so 3 to 5 means two to four arguments.
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: pexo-window-screenshot RELAY_PORT OUTPUT_DIR [LOSS_RELAY_PORT [CLEAN_RELAY_PORT]]\n");
        return 2;
    }
    // Zero stands for "not given" and skips that relay's section further down. toInt() also yields
    // 0 for text that is not a number, so such an argument skips it too.
    const int loss_port = argc >= 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    const int clean_port = argc == 5 ? QString::fromLocal8Bit(argv[4]).toInt() : 0;
    const int port = QString::fromLocal8Bit(argv[1]).toInt();
    const QDir out(QString::fromLocal8Bit(argv[2]));
    MainWindow w;
    w.show();

    // The device list, as shown; then the last entry (pexo-sim lists its
    // tracker with a Russian description last).
    // The tracker asks for a PIN: the window starts from another one. The
    // first answer is wrong, so both PIN dialogs are seen.
    const QString right_pin = QString::fromLatin1(pexo_config::default_pin);
    // A direct call by name: the slot runs in this thread and is done before any connection is
    // opened. The slot's name and argument type are matched only at run time. The starting PIN
    // differs from the right one in either case: a default of 1234 gives 4321, any other default
    // gives 1234.
    QMetaObject::invokeMethod(w.engine(), "on_device_pin", Qt::DirectConnection,
                              Q_ARG(QString, right_pin == QLatin1String("1234") ? QStringLiteral("4321")
                                                                                 : QStringLiteral("1234")));
    QTimer pin_answer;
    int pin_dialogs = 0;
    // This takes whatever input dialog is active, not just one that asks for a PIN. The device
    // type question is an input dialog too, so the timer has to be stopped before that one is
    // opened.
    QObject::connect(&pin_answer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!d || d->property("answered").toBool())
            return;
        // Marked before the wait, not after it: qWait() runs the event loop, the timer fires again
        // inside it, and the same dialog would otherwise be counted and answered twice.
        d->setProperty("answered", true);
        QTest::qWait(200);
        ++pin_dialogs;
        save_picture(with_title(d), out.filePath(QStringLiteral("pin-dialog-%1.png").arg(pin_dialogs)));
        // With the window behind it, as the user sees the status bar.
        save_picture(with_title(&w), out.filePath(QStringLiteral("pin-window-%1.png").arg(pin_dialogs)));
        // The first dialog gets 9876 and the second the right PIN, which makes two numbered pairs
        // of pictures. Were the default itself 9876, the first answer would already be the right
        // one.
        d->setTextValue(pin_dialogs == 1 && right_pin != QLatin1String("9876") ? QStringLiteral("9876") : right_pin);
        // Queued, so that this handler returns before the dialog closes and its event loop ends.
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    pin_answer.start(20);

    QTimer picker;
    bool list_saved = false;
    // Good for one connection: the timer stops itself at the first device list it meets, and each
    // later connection has to start it again. Those write select-device.png and list_saved anew,
    // so the last list shown is the one that counts at exit.
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto *d = qobject_cast<select_device_dialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        picker.stop();
        auto *list = d->findChild<QListWidget *>();
        // Selected before the picture is taken, so that the picture shows the highlighted row that
        // OK then takes.
        list->setCurrentRow(list->count() - 1);
        list_saved = save_picture(with_title(d), out.filePath(QStringLiteral("select-device.png")));
        QTimer::singleShot(0, d->findChild<QPushButton *>(QStringLiteral("ok")), &QAbstractButton::click);
    });
    picker.start(20);

    // The connection window does not block: the click returns and the fields are filled in from
    // here. The same button disconnects when a tracker is connected, so the window must be offline
    // at this point.
    w.findChild<QCommandLinkButton *>(QStringLiteral("ConnectToDevice"))->click();
    connection_window *cw = w.connection();
    cw->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
    cw->findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->setText(QStringLiteral("127.0.0.1"));
    cw->findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(port);
    QTest::qWait(200);
    save_picture(with_title(cw), out.filePath(QStringLiteral("connection-window.png")));
    cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();

    auto *download = w.findChild<QCommandLinkButton *>(QStringLiteral("DownloadSettings"));
    // The button's visibility tells that the window is online, and a type other than 0 that the
    // tracker has said what it is; the pages depend on the type. Both PIN dialogs and the device
    // list are answered by their timers during this wait.
    if (!QTest::qWaitFor([&] { return download->isVisible() && w.device_data().device_type() != 0; }, 15000)) {
        std::fprintf(stderr, "the window did not connect to the simulator\n");
        return 1;
    }
    bool ok = save(w, out.filePath(QStringLiteral("window-ru.png")));
    w.findChild<QComboBox *>(QStringLiteral("LanguageCombo"))->setCurrentIndex(1);
    // The call stands before "&& ok" on purpose: after a failed picture the following ones are
    // still taken, and the failure is still remembered. The other way round, the first failure
    // would skip all the later saves written like this.
    ok = save(w, out.filePath(QStringLiteral("window-en.png"))) && ok;
    w.findChild<QTabWidget *>(QStringLiteral("sysStateTabs"))->setCurrentIndex(4);
    ok = save(w, out.filePath(QStringLiteral("window-en-can.png"))) && ok;

    // The settings as downloaded, every settings tab in both languages.
    w.findChild<QCommandLinkButton *>(QStringLiteral("SystemSettings"))->click();
    // The spy is in place before the click that starts the read. Its wait() returns on an emission
    // that comes after it has begun waiting, so it relies on the read ending later, from the event
    // loop, and not inside click().
    QSignalSpy refreshed(&w, SIGNAL(update_set_views()));
    download->click();
    if (!refreshed.wait(15000)) {
        std::fprintf(stderr, "the settings were not downloaded\n");
        return 1;
    }
    auto *language = w.findChild<QComboBox *>(QStringLiteral("LanguageCombo"));
    // English first, as the window is already in it, then Russian. The files are numbered by tab
    // position, as in settings-en-0.png, so a tab added or moved changes what a given name shows.
    for (int lang : {1, 0}) {
        language->setCurrentIndex(lang);
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"));
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            ok = save(w, out.filePath(QStringLiteral("settings-%1-%2.png").arg(lang ? "en" : "ru").arg(i))) && ok;
        }
    }

    // The tracker's log read, searched and filtered, in both languages; the
    // menus with their keys.
    w.findChild<QCommandLinkButton *>(QStringLiteral("SystemDiag"))->click();
    w.findChild<QPushButton *>(QStringLiteral("GetLOG"))->click();
    auto *log_view = w.findChild<QPlainTextEdit *>(QStringLiteral("LOGOutput"));
    // Text alone may be only the first part of the log; the download button enabled again tells
    // that the job is over. A timeout is only reported: the pictures are still taken and the exit
    // code does not change.
    if (!QTest::qWaitFor([&] { return !log_view->toPlainText().isEmpty() && download->isEnabled(); }, 30000))
        std::fprintf(stderr, "the log was not read\n");
    for (int lang : {0, 1}) {
        language->setCurrentIndex(lang);
        const char *tag = lang ? "en" : "ru";
        auto *find = w.findChild<QLineEdit *>(QStringLiteral("log_search_text"));
        auto *filter = w.findChild<QLineEdit *>(QStringLiteral("log_filter_text"));
        // The second pass finds both fields as the first left them, so they are emptied before
        // anything is typed.
        find->clear();
        filter->clear();
        // Typed letter by letter, as text without a key code: QTest::keyClick() takes a plain
        // char, which cannot hold a Cyrillic letter. Unlike setText(), this goes through the
        // field's own key handling, as a user's typing does.
        for (const QChar c : QStringLiteral("зажигание"))
            QTest::sendKeyEvent(QTest::Click, find, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(find, Qt::Key_F3);
        QTest::qWait(200);
        ok = save_picture(with_title(&w), out.filePath(QStringLiteral("log-search-%1.png").arg(tag))) && ok;
        // The search text stays in its field, so the second picture shows the search and the
        // filter together.
        for (const QChar c : QStringLiteral("геозон"))
            QTest::sendKeyEvent(QTest::Click, filter, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::qWait(200);
        ok = save_picture(with_title(&w), out.filePath(QStringLiteral("log-filter-%1.png").arg(tag))) && ok;
        for (const char *name : {"FileMenu", "SettingsMenu", "HelpMenu"}) {
            auto *menu = w.findChild<QMenu *>(QLatin1String(name));
            if (!menu)
                continue;
            // popup() returns at once, where exec() would block until the menu closes. The menu is
            // then grabbed without a drawn title, and hidden before the next one opens.
            menu->popup(w.mapToGlobal(QPoint(20, 20)));
            QTest::qWait(200);
            ok = save_picture(menu->grab(), out.filePath(QStringLiteral("menu-%1-%2.png").arg(QLatin1String(name), QLatin1String(tag))))
                 && ok;
            menu->hide();
        }
    }
    w.findChild<QLineEdit *>(QStringLiteral("log_filter_text"))->clear();
    w.findChild<QCommandLinkButton *>(QStringLiteral("SystemSettings"))->click();

    // The search and the changes view, in both languages: the search typed in
    // the other language than the window's; two fields changed once, seen in both.
    SettingsSearchBox *search = w.settings_search();
    for (int lang : {0, 1}) {
        language->setCurrentIndex(lang);
        const char *tag = lang ? "en" : "ru";
        QTest::keySequence(&w, QKeySequence::Find);
        search->field()->clear();
        for (const QChar c : lang ? QStringLiteral("трек") : QStringLiteral("server"))
            QTest::sendKeyEvent(QTest::Click, search->field(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::qWait(300);
        ok = save_picture(with_title(&w), out.filePath(QStringLiteral("search-%1.png").arg(tag))) && ok;
        // Down and Return work the result list from the keyboard: the first moves to an entry, the
        // second jumps to its field, which the next picture shows.
        QTest::keyClick(search->field(), Qt::Key_Down);
        QTest::keyClick(search->field(), Qt::Key_Return);
        QTest::qWait(250);  // while the found field is framed
        ok = save_picture(with_title(&w), out.filePath(QStringLiteral("search-jump-%1.png").arg(tag))) && ok;
        QTest::qWait(1600);

        // findChildren() below sees only widgets that exist, and a page is filled when it is first
        // shown, so all of them are built before the boxes are looked up.
        w.build_all_pages();
        // Shown first: a click reaches only a box that is on the screen.
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"));
        tabs->setCurrentWidget(w.findChild<QWidget *>(QStringLiteral("Track")));
        QTest::qWait(100);
        // The boxes are clicked on the Russian pass only. A second click would set them back, and
        // the English pictures would have no changes to show. The labels are compared through
        // translate(), with the Russian text as the key.
        for (check_edit_widget *c : w.findChildren<check_edit_widget *>())
            if (lang == 0 && (c->label_text() == QCoreApplication::translate("MainWindow", "Фильтровать трек при остановках")
                || c->label_text() == QCoreApplication::translate("MainWindow", "Запоминать последние координаты"))) {
                if (c->check_box())
                    QTest::mouseClick(c->check_box(), Qt::LeftButton);
            }
        QTest::qWait(300);
        ok = save_picture(with_title(&w), out.filePath(QStringLiteral("changes-marks-%1.png").arg(tag))) && ok;
        w.findChild<QPushButton *>(QStringLiteral("Changes"))->click();
        QTest::qWait(300);
        // The changes dialog does not block either, so it is looked up after a short wait. Not
        // finding it counts as a failure, unlike a missing menu above.
        if (auto *dialog = w.findChild<ChangesDialog *>()) {
            ok = save_picture(with_title(dialog), out.filePath(QStringLiteral("changes-%1.png").arg(tag))) && ok;
            dialog->close();
        } else {
            ok = false;
        }
        QTest::qWait(100);
    }

    // The question before the changed settings are overwritten by a read from
    // the device, in both languages; answered "Cancel".
    QString question_name;
    bool asked = false;
    QTimer question;
    // The handler reads question_name by reference when the box appears, so the loop has to set it
    // before each click. Matching on the object name leaves other message boxes alone.
    QObject::connect(&question, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("unsaved_changes") || box->property("saved").toBool())
            return;
        box->setProperty("saved", true);
        asked = true;
        QTest::qWait(200);
        ok = save_picture(with_title(box), out.filePath(question_name)) && ok;
        QTimer::singleShot(0, box->findChild<QPushButton *>(QStringLiteral("cancel")), &QAbstractButton::click);
    });
    question.start(20);
    for (int lang : {0, 1}) {
        language->setCurrentIndex(lang);
        question_name = QStringLiteral("unsaved-question-%1.png").arg(lang ? "en" : "ru");
        asked = false;
        // The click returns only after the question has been answered, so "asked" can be read on
        // the very next line. Cancel keeps the two changed fields as they are, which is why the
        // second pass is asked again.
        download->click();
        if (!asked) {
            std::fprintf(stderr, "no question before the read\n");
            ok = false;
        }
    }
    question.stop();

    // The upload, read back: its differences dialog in both languages.
    QString dialog_name;
    QTimer differences;
    // The result of this picture is not added to "ok", and no dialog at all is no failure either:
    // the window picture saved after each upload is the one that counts.
    QObject::connect(&differences, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || d->objectName() != QLatin1String("upload_differences") || d->property("saved").toBool())
            return;
        d->setProperty("saved", true);
        QTest::qWait(200);
        save_picture(with_title(d), out.filePath(dialog_name));
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    });
    differences.start(20);
    auto *upload = w.findChild<QCommandLinkButton *>(QStringLiteral("UploadSettings"));
    for (int lang : {1, 0}) {
        language->setCurrentIndex(lang);
        dialog_name = QStringLiteral("upload-differences-%1.png").arg(lang ? "en" : "ru");
        upload->click();
        // Both conditions are needed: the button tells that the job has ended, the missing modal
        // widget that its dialog has been answered and closed.
        if (!QTest::qWaitFor([&] { return upload->isEnabled() && !QApplication::activeModalWidget(); }, 15000))
            std::fprintf(stderr, "the upload did not end\n");
        QTest::qWait(500);
        ok = save(w, out.filePath(QStringLiteral("upload-%1.png").arg(lang ? "en" : "ru"))) && ok;
    }

    // The question before a firmware is sent, in both languages; answered "No".
    QString firmware_name;
    QTimer firmware_answer;
    const QString firmware_file = QDir::current().filePath(QStringLiteral("tracker-2.4.1.pbf"));
    {
        // A real file is needed, as a file dialog that opens files refuses a name that does not
        // exist. The inner block closes it, which writes out its 183456 bytes before the window
        // can read them.
        QFile f(firmware_file);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(183456, '\x5a'));
    }
    // One timer answers two dialogs in turn: the file dialog gets the path, then the question that
    // follows is pictured and answered "No", so that nothing is sent. Each dialog carries its own
    // mark, as the timer keeps firing while either is open.
    QObject::connect(&firmware_answer, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<QFileDialog *>(m)) {
            if (d->property("answered").toBool())
                return;
            d->setProperty("answered", true);
            d->selectFile(firmware_file);
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(firmware_file);
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(m)) {
            if (box->property("saved").toBool())
                return;
            box->setProperty("saved", true);
            QTest::qWait(200);
            ok = save_picture(with_title(box), out.filePath(firmware_name)) && ok;
            QTimer::singleShot(0, box->button(QMessageBox::No), &QAbstractButton::click);
        }
    });
    firmware_answer.start(20);
    for (int lang : {0, 1}) {
        language->setCurrentIndex(lang);
        firmware_name = QStringLiteral("firmware-question-%1.png").arg(lang ? "en" : "ru");
        w.findChild<QCommandLinkButton *>(QStringLiteral("UpdateFirmware"))->click();
        QTest::qWait(300);
    }
    firmware_answer.stop();

    // Without the device: the type question and the fresh pages of type 45,
    // in both languages.
    pin_answer.stop();
    differences.stop();
    // Whatever the pages still hold is not kept.
    QTimer discard_answer;
    // No mark is needed here: the handler does not wait, so its queued click closes the box before
    // the next tick 20 ms later. The timer is not stopped again, so it also answers the questions
    // that later steps bring up; the loss handler leaves that box to it.
    QObject::connect(&discard_answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->objectName() == QLatin1String("unsaved_changes"))
            QTimer::singleShot(0, box->findChild<QPushButton *>(QStringLiteral("discard")), &QAbstractButton::click);
    });
    discard_answer.start(20);
    w.findChild<QCommandLinkButton *>(QStringLiteral("ConnectToDevice"))->click();
    if (!QTest::qWaitFor([&] { return !download->isVisible(); }, 15000))
        std::fprintf(stderr, "the window did not disconnect\n");
    QString type_question_name;
    QString type_wanted;  // empty: the last type offered
    QTimer type_answer;
    // The last type offered is the default, and an entry that contains type_wanted replaces it.
    // With "36" wanted, the entry with 36 in its text is taken; if there is none, the last one
    // stays. An empty list gives an empty choice.
    QObject::connect(&type_answer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!d || d->objectName() != QLatin1String("device_type_question") || d->property("answered").toBool())
            return;
        d->setProperty("answered", true);
        const QStringList items = d->comboBoxItems();
        QString choice = items.value(items.size() - 1);
        for (const QString &item : items)
            if (!type_wanted.isEmpty() && item.contains(type_wanted))
                choice = item;
        // Set before the picture, so that it shows the type about to be accepted.
        d->setTextValue(choice);
        QTest::qWait(200);
        if (!type_question_name.isEmpty())
            ok = save_picture(with_title(d), out.filePath(type_question_name)) && ok;
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    type_answer.start(20);
    auto *new_settings = w.findChild<QPushButton *>(QStringLiteral("NewSettings"));
    for (int lang : {0, 1}) {
        language->setCurrentIndex(lang);
        const char *tag = lang ? "en" : "ru";
        type_question_name = QStringLiteral("offline-question-%1.png").arg(tag);
        w.findChild<QCommandLinkButton *>(QStringLiteral("SystemSettings"))->click();
        // Returns once the type question has been answered, so the tabs are looked at after the
        // pages have been made anew for that type.
        new_settings->click();
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"));
        tabs->setCurrentIndex(0);
        ok = save(w, out.filePath(QStringLiteral("offline-%1.png").arg(tag))) && ok;
        tabs->setCurrentIndex(tabs->count() - 1);
        ok = save(w, out.filePath(QStringLiteral("offline-%1-last-tab.png").arg(tag))) && ok;
    }
    // New settings of the type of the tracker that follows: those of another
    // type are not sent to it.
    type_question_name.clear();
    type_wanted = QStringLiteral("36");
    w.findChild<QCommandLinkButton *>(QStringLiteral("SystemSettings"))->click();
    // With the picture's name cleared, the question is answered but not saved. It is over when
    // click() returns, so the timer can be stopped right after.
    new_settings->click();
    type_answer.stop();

    // A tracker whose line goes in the middle of a file: the upload's backup
    // read loses it, and one message says what became of the settings.
    if (loss_port) {
        QString loss_name;
        bool loss_seen = false;
        QTimer loss_answer;
        // Takes any message box but the unsaved question. loss_seen holds the result of the save,
        // so a message whose picture could not be written is reported as no message at all.
        QObject::connect(&loss_answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->objectName() == QLatin1String("unsaved_changes") || box->property("saved").toBool())
                return;
            box->setProperty("saved", true);
            QTest::qWait(200);
            loss_seen = save_picture(with_title(box), out.filePath(loss_name));
            QTimer::singleShot(0, box->buttons().first(), &QAbstractButton::click);
        });
        loss_answer.start(20);
        for (int lang : {0, 1}) {
            language->setCurrentIndex(lang);
            loss_name = QStringLiteral("lost-during-upload-%1.png").arg(lang ? "en" : "ru");
            loss_seen = false;
            // The picker stopped itself at the last device list, so each connection starts it
            // again. Only the port changes; the address stays as entered for the first connection.
            picker.start(20);
            w.findChild<QCommandLinkButton *>(QStringLiteral("ConnectToDevice"))->click();
            cw->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
            cw->findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(loss_port);
            cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
            if (!QTest::qWaitFor([&] { return download->isVisible() && w.device_data().device_type() != 0; }, 15000)) {
                std::fprintf(stderr, "the window did not connect to the second simulator\n");
                ok = false;
                break;
            }
            // Settings to send without reading them first (a read would lose the line too).
            w.device_data().set_setting(3251, 0, QByteArray("1234", 5));
            upload->click();
            // Waits for the message and for the window to go offline. The second matters for the
            // next pass, where the same button must connect and not disconnect. A timeout marks
            // the run as failed but lets the other language have its turn.
            if (!QTest::qWaitFor([&] { return loss_seen && !download->isVisible(); }, 30000)) {
                std::fprintf(stderr, "no loss message\n");
                ok = false;
            }
        }
        loss_answer.stop();
    }

    // A tracker that keeps what it is sent: read (its values out of range
    // adjusted on arrival), then written and verified; the result counts the
    // adjusted values.
    if (clean_port) {
        for (int lang : {0, 1}) {
            language->setCurrentIndex(lang);
            picker.start(20);
            w.findChild<QCommandLinkButton *>(QStringLiteral("ConnectToDevice"))->click();
            cw->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
            cw->findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(clean_port);
            cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
            if (!QTest::qWaitFor([&] { return download->isVisible() && w.device_data().device_type() != 0; }, 15000)) {
                std::fprintf(stderr, "the window did not connect to the third simulator\n");
                ok = false;
                break;
            }
            download->click();
            if (!QTest::qWaitFor([&] { return w.settings_document().has_baseline() && upload->isEnabled(); }, 15000)) {
                std::fprintf(stderr, "the settings were not read\n");
                ok = false;
                break;
            }
            // The status text after the read is kept for comparison. An enabled upload button
            // could mean that the upload has not started yet; a changed text shows that it has
            // reported something. The language stays the same in between, so a new translation
            // cannot be taken for a result.
            const QString read = w.findChild<StatusLine *>()->text();
            upload->click();
            if (!QTest::qWaitFor([&] {
                    return upload->isEnabled() && !QApplication::activeModalWidget()
                           && w.findChild<StatusLine *>()->text() != read;
                }, 30000))
                std::fprintf(stderr, "the upload did not end\n");
            QTest::qWait(300);
            ok = save(w, out.filePath(QStringLiteral("upload-verified-%1.png").arg(lang ? "en" : "ru"))) && ok;
            // Disconnects, so that the next pass finds the window offline and its click on this
            // button connects.
            w.findChild<QCommandLinkButton *>(QStringLiteral("ConnectToDevice"))->click();
            if (!QTest::qWaitFor([&] { return !download->isVisible(); }, 5000))
                std::fprintf(stderr, "the window did not disconnect\n");
        }
    }
    // The job journal, as a fleet run left it, in both languages.
    {
        Journal journal;
        QString error;
        QStringList imeis;
        // Thirteen fixed digits and a counter padded to two make the usual 15 digits of an IMEI: 1
        // gives 869312000000001, 12 gives 869312000000012.
        for (int i = 1; i <= 12; ++i)
            imeis << QStringLiteral("8693120000000%1").arg(i, 2, 10, QLatin1Char('0'));
        // What a fleet run wrote there, or, without one, a job of our own.
        const bool opened = journal.open(Journal::default_path(), &error);
        const bool written = opened && !journal.jobs().isEmpty();
        // A journal that already has jobs is shown as it is, by its first listed job, and nothing
        // is added to it. A value of 0 means there is no job to show: both loops below are then
        // skipped, and the exit code stays as it was.
        const qint64 job = !opened ? 0
                           : written ? journal.jobs().first().id
                                     : journal.add_job(QStringLiteral("backup"), QStringLiteral("/srv/backups"), imeis, &error);
        JournalUnit u;
        // Claims at most ten of the twelve units, so a job made here still has two open ones to
        // show. Units 3 and 7, counted from 0, end as failed and the other eight as done. Each is
        // finished before the next is claimed.
        for (int i = 0; job && !written && i < 10 && journal.claim(job, &u, &error); ++i) {
            UnitOutcome o;
            o.state = i % 4 == 3 ? UnitState::Failed : UnitState::Done;
            // As pexo-tool keeps them: read in the window's language.
            o.result = o.state == UnitState::Done ? Message::tr("PexoTool", "settings kept")
                                                  : Message::tr("PexoTool", "the device does not answer");
            // Only a unit that is done names a backup, for instance 20270103-020004.psf for i = 4.
            // The path is merely recorded; no such file is written here.
            if (o.state == UnitState::Done)
                o.backup = QStringLiteral("/srv/backups/%1/20270103-0200%2.psf").arg(u.imei).arg(i, 2, 10, QLatin1Char('0'));
            journal.finish(u.id, o, &error);
        }
        auto *language = w.findChild<QComboBox *>(QStringLiteral("LanguageCombo"));
        for (int lang = 0; lang < 2 && job; ++lang) {
            language->setCurrentIndex(lang);
            w.findChild<QAction *>(QStringLiteral("JournalAction"))->trigger();
            auto *view = w.findChild<JournalView *>(QStringLiteral("journal_view"));
            if (!view) {
                ok = false;
                break;
            }
            QTest::qWait(300);
            ok = save_picture(with_title(view), out.filePath(QStringLiteral("journal-%1.png").arg(lang ? "en" : "ru")))
                 && ok;
            // Deleted at once and not just closed, so that the next pass cannot find this view,
            // still under the same object name, in place of the one it opens.
            delete view;
        }
    }
    // Reads as (ok && list_saved) ? 0 : 1. Steps that only print a message, such as a log that was
    // not read, do not show here.
    return ok && list_saved ? 0 : 1;
}
