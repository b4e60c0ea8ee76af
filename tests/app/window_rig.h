// The real main window against simulated trackers behind a relay server, and
// a script that answers the modal dialogs it opens; shared by the window tests.
#pragma once

#include "mainwindow.h"

#include "../link/sim_host.h"
#include "connection_window.h"
#include "select_device_dialog.h"
#include "status_line.h"
#include "test_user.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QCommandLinkButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <mutex>

namespace {

// The engine thread logs too: Qt Test's own handler is not safe for that.
std::mutex g_log_mutex;
QStringList g_log;
inline void collect_log(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_log << message;
}

constexpr int kWait = 10000;
const QByteArray kImei36 = "356938035643809";
const QByteArray kImei37 = "861234567890123";

// A signal spy for the engine's signals. QSignalSpy records in the emitting
// thread, which is the engine's worker, while the test reads in its own: this
// one hears the signal queued, in the test's thread.
class QueuedSpy : public QObject, public QList<QList<QVariant>>
{
public:
    template <typename Sender, typename... Args>
    QueuedSpy(const Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(sender, signal, this, [this](Args... args) { append(QList<QVariant>{QVariant::fromValue(args)...}); },
                Qt::QueuedConnection);
    }
    // True when the signal arrives (again) within `ms`.
    bool wait(int ms)
    {
        const int before = count();
        return QTest::qWaitFor([&] { return count() > before; }, ms);
    }
};

// Answers modal dialogs as they open, one step per dialog, in order. Each step
// closes its dialog through a queued call, so that nested dialogs (an
// overwrite question inside a file dialog) get their turn.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;
    ModalScript()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            // A dialog is answered once: after a nested one (an overwrite question)
            // closes, its parent is the active modal widget again until it ends.
            QWidget *w = QApplication::activeModalWidget();
            if (!w || seen_.contains(w) || ignored.contains(w->objectName()))
                return;
            seen_.removeAll(nullptr);
            seen_ << w;
            if (steps_.isEmpty()) {
                unexpected << w->windowTitle();
                close_later(w);
                return;
            }
            steps_.takeFirst()(w);
            // A step that failed on a widget it did not expect leaves it open: closed
            // here, so that the test ends rather than waiting on it.
            if (QTest::currentTestFailed())
                close_later(w);
        });
        timer_.start(10);
    }
    void add(Step step) { steps_ << std::move(step); }
    bool done() const { return steps_.isEmpty(); }
    // Steps not needed after all are dropped.
    void clear() { steps_.clear(); }
    static void close_later(QWidget *w)
    {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            QTimer::singleShot(0, box->buttons().first(), &QAbstractButton::click);
        else if (auto *d = qobject_cast<QDialog *>(w))
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    }
    QStringList unexpected;
    QStringList ignored;  // object names of modal widgets left to themselves

private:
    QTimer timer_;
    QList<QPointer<QWidget>> seen_;
    QList<Step> steps_;
};

// A message box: records title and text, then presses its button.
struct BoxSeen {
    QString title, text;
};
inline ModalScript::Step press_box(BoxSeen *seen, std::function<void()> while_shown = {})
{
    return [seen, while_shown](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        seen->title = box->windowTitle();
        seen->text = box->text();
        if (while_shown)
            while_shown();
        ModalScript::close_later(box);
    };
}

// selectFile() leaves the name field alone once it has the focus, which it
// gains when the dialog becomes active: accepting an empty field would then
// keep the dialog open for good. The path goes into the field as typed.
inline void select_file(QFileDialog *d, const QString &path)
{
    d->selectFile(path);
    if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    // A dialog that refuses the name fails the test rather than hanging it.
    QTimer::singleShot(10000, d, [d, path] {
        if (d->isVisible()) {
            qWarning("the file dialog did not take %s", qPrintable(path));
            d->reject();
        }
    });
}

inline ModalScript::Step choose_file(const QString &path)
{
    return [path](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        QVERIFY(d);
        select_file(d, path);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    };
}

inline ModalScript::Step answer_yes()
{
    return [](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        QTimer::singleShot(0, box->button(QMessageBox::Yes), &QAbstractButton::click);
    };
}

// The question before unsaved settings are lost: answered with Save, Discard
// or Cancel, its texts recorded.
inline ModalScript::Step answer_unsaved(QMessageBox::StandardButton answer, BoxSeen *seen = nullptr)
{
    return [answer, seen](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("unsaved_changes"));
        if (seen) {
            seen->title = box->windowTitle();
            seen->text = box->text();
        }
        const char *name = answer == QMessageBox::Save ? "save" : answer == QMessageBox::Discard ? "discard" : "cancel";
        auto *button = box->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        QCOMPARE(button->text(), answer == QMessageBox::Save      ? QStringLiteral("Сохранить")
                                 : answer == QMessageBox::Discard ? QStringLiteral("Не сохранять")
                                                                  : QStringLiteral("Отмена"));
        QTimer::singleShot(0, button, &QAbstractButton::click);
    };
}

inline ModalScript::Step enter_pin(const QString &pin)
{
    return [pin](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Введите pin-код"));
        QCOMPARE(d->textEchoMode(), QLineEdit::Password);
        d->setTextValue(pin);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    };
}

// A PIN the dialog must not take: OK stays off, an accept leaves the dialog
// open saying why, and the step cancels it. What it said goes to `reason`.
inline ModalScript::Step refuse_pin(const QString &pin, QString *reason)
{
    return [pin, reason](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Введите pin-код"));
        d->setTextValue(pin);
        auto *ok = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        d->accept();
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
        if (auto *why = d->findChild<QLabel *>(QStringLiteral("pin_reason")))
            *reason = why->isVisible() ? why->text() : QString();
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    };
}

// Picks the first entry the filter leaves.
inline ModalScript::Step pick_device(const QString &filter)
{
    return [filter](QWidget *w) {
        auto *d = qobject_cast<select_device_dialog *>(w);
        QVERIFY(d);
        d->findChild<QLineEdit *>()->setText(filter);
        auto *list = d->findChild<QListWidget *>();
        QVERIFY(list->count() > 0);
        list->setCurrentRow(0);
        QTimer::singleShot(0, d->findChild<QPushButton *>(QStringLiteral("ok")), &QAbstractButton::click);
    };
}

inline QStringList tab_titles(QTabWidget *tabs)
{
    QStringList t;
    for (int i = 0; i < tabs->count(); ++i)
        t << tabs->tabText(i);
    return t;
}

// The user's data directory (where uploads keep their backups), in a folder
// of the test's own rather than the real home.
inline QString test_data_home()
{
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    return home.path();
}

// The user's stored choices: a folder of their own for each rig (test_user.h).
inline QString fresh_config_home()
{
    static QTemporaryDir base;
    static int count = 0;
    const QString path = base.path() + QStringLiteral("/config-%1").arg(++count);
    use_user_folder(path);
    return path;
}

// Trackers behind a relay, and the window.
struct Rig {
    explicit Rig(const QList<int> &types, const QByteArray &description = "simulated")
    {
        test_data_home();
        config_home = fresh_config_home();
        for (int type : types)
            host.add_tracker(type, type == 37 ? kImei37 : kImei36, description);
        port = host.start_relay();
        window.reset(new MainWindow);
        window->show();
        // Settled as a user first sees it: what it shows at start counts as kept.
        QCoreApplication::sendPostedEvents();
    }
    template <typename T> T *find(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    // A widget of a page, its page filled first (pages are filled when first shown).
    template <typename T> T *built(const char *name)
    {
        T *w = find<T>(name);
        if (w)
            window->build_page(w);
        return w;
    }
    QTabWidget *state_tabs() { return find<QTabWidget>("sysStateTabs"); }
    QString status() { return window->findChild<StatusLine *>()->text(); }
    bool online() { return find<QCommandLinkButton>("DownloadSettings")->isVisible(); }

    // ConnectToDevice, then the relay choice in the connection window.
    void open_relay()
    {
        find<QCommandLinkButton>("ConnectToDevice")->click();
        connection_window *cw = window->connection();
        QVERIFY(cw->isVisible());
        cw->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
        cw->findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->setText(QStringLiteral("127.0.0.1"));
        cw->findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(port);
        cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
        QVERIFY(!cw->isVisible());
    }
    bool connect_to(const QString &filter)
    {
        script.add(pick_device(filter));
        open_relay();
        return QTest::qWaitFor([&] { return online(); }, kWait) && wait_type_pages();
    }
    // The pages follow the device type once it has arrived.
    bool wait_type_pages()
    {
        return QTest::qWaitFor([&] { return window->device_data().device_type() != 0; }, kWait);
    }
    void disconnect_device()
    {
        find<QCommandLinkButton>("ConnectToDevice")->click();
        QVERIFY(QTest::qWaitFor([&] { return !online(); }, kWait));
    }
    // The settings page shown, and the tracker's settings downloaded into it.
    bool download_settings()
    {
        find<QCommandLinkButton>("SystemSettings")->click();
        QSignalSpy views(window.get(), &MainWindow::update_set_views);
        find<QCommandLinkButton>("DownloadSettings")->click();
        return QTest::qWaitFor([&] { return views.count() >= 1; }, kWait);
    }
    void set_language(int lang)
    {
        find<QComboBox>("LanguageCombo")->setCurrentIndex(lang);
    }

    SimHost host;
    quint16 port = 0;
    QString config_home;
    std::unique_ptr<MainWindow> window;
    ModalScript script;
};

} // namespace
