// Front labels from the real window, against a simulated tracker behind a relay
// server: the production-line switch and the printer kept between runs, the
// label button's refusals in their order, and its one printed page.
#include "mainwindow.h"

#include "pdf_reader.h"
#include "private_cups.h"
#include "zbar_reader.h"
#include "../link/sim_host.h"
#include "connection_window.h"
#include "label_printer.h"
#include "select_device_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <mutex>

namespace {

constexpr int kWait = 10000;
constexpr quint16 kImeiParam = 5;
const QByteArray kImei = "356938035643809";

// The engine thread logs too.
std::mutex g_log_mutex;
QStringList g_log;
void collect_log(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_log << message;
}
bool logged(const QString &line)
{
    std::lock_guard<std::mutex> lock(g_log_mutex);
    return g_log.contains(line);
}

// Answers each modal dialog as it opens with the next step; a dialog nobody
// expected is recorded and closed.
class Modals : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;
    Modals()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || seen_.contains(w))
                return;
            seen_.removeAll(nullptr);
            seen_ << w;
            if (steps_.isEmpty()) {
                unexpected << w->windowTitle();
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
                return;
            }
            steps_.takeFirst()(w);
        });
        timer_.start(10);
    }
    void add(Step step) { steps_ << std::move(step); }
    bool done() const { return steps_.isEmpty(); }
    QStringList unexpected;

private:
    QTimer timer_;
    QList<QPointer<QWidget>> seen_;
    QList<Step> steps_;
};

struct Box {
    QString title, text;
};
Modals::Step press_ok(Box *box)
{
    return [box](QWidget *w) {
        auto *m = qobject_cast<QMessageBox *>(w);
        QVERIFY(m);
        box->title = m->windowTitle();
        box->text = m->text();
        QTimer::singleShot(0, m->buttons().first(), &QAbstractButton::click);
    };
}

// A tracker behind a relay, and the window.
struct Rig {
    Rig()
    {
        host.add_tracker(36, kImei);
        port = host.start_relay();
        window.reset(new MainWindow);
        window->show();
    }
    template <typename T> T *find(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    bool online() { return find<QCommandLinkButton>("DownloadSettings")->isVisible(); }
    bool connect_device()
    {
        modals.add([](QWidget *w) {
            auto *d = qobject_cast<select_device_dialog *>(w);
            QVERIFY(d);
            auto *list = d->findChild<QListWidget *>();
            QVERIFY(list->count() > 0);
            list->setCurrentRow(0);
            QTimer::singleShot(0, d->findChild<QPushButton *>(QStringLiteral("ok")), &QAbstractButton::click);
        });
        find<QCommandLinkButton>("ConnectToDevice")->click();
        connection_window *cw = window->connection();
        cw->findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
        cw->findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->setText(QStringLiteral("127.0.0.1"));
        cw->findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(port);
        cw->findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
        return QTest::qWaitFor([&] { return online(); }, kWait);
    }
    void disconnect_device()
    {
        find<QCommandLinkButton>("ConnectToDevice")->click();
        QVERIFY(QTest::qWaitFor([&] { return !online(); }, kWait));
    }
    // The IMEI the window holds, up to its zero padding.
    QByteArray imei() { return window->device_data().param_value(kImeiParam).split('\0').value(0); }
    // Presses the label button and answers the box it shows.
    Box press_label_button()
    {
        Box box;
        modals.add(press_ok(&box));
        find<QPushButton>("LabelButton")->click();  // returns once the box is answered
        return box;
    }
    void spoil_imei_reads(bool on)
    {
        host.run([&] {
            SimFaults f;
            f.crc_param_id = kImeiParam;
            f.set(SimFault::WrongCrcParam, on);
            host.tracker(0)->set_faults(f);
        });
    }

    SimHost host;
    quint16 port = 0;
    std::unique_ptr<MainWindow> window;
    Modals modals;
};

bool buttons_shown(Rig &rig)
{
    const bool printer = !rig.find<QPushButton>("PrinterSettingsBtn")->isHidden();
    const bool label = !rig.find<QPushButton>("LabelButton")->isHidden();
    return printer && label;
}
bool buttons_hidden(Rig &rig)
{
    return rig.find<QPushButton>("PrinterSettingsBtn")->isHidden() && rig.find<QPushButton>("LabelButton")->isHidden();
}

} // namespace

class LabelActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void production_line_switch_is_kept();
    void printer_choice_data();
    void printer_choice();
    void refusals_in_order_then_one_page();
    void english_refusal();
    void label_on_the_chosen_printer();

private:
    QTemporaryDir dir_;
    PrivateCups cups_;
    QString no_cups_;
};

void LabelActionsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The window's stored choices go to the test's folder, not the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("settings")));
    qInstallMessageHandler(collect_log);
    // Before anything here talks to CUPS: libcups keeps the first server it finds.
    if (cups_.start(&no_cups_))
        qputenv("CUPS_SERVER", cups_.server().toLatin1());
}

void LabelActionsTest::init()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pexo"), QStringLiteral("pexo-configurator"))
        .clear();
}

// Field installers never see the label buttons; a production line turns them
// on once and finds them on in the next run, and off again likewise.
void LabelActionsTest::production_line_switch_is_kept()
{
    {
        Rig rig;
        auto *line = rig.find<QCheckBox>("ProductionLine");
        QVERIFY(line);
        QVERIFY(!line->isChecked());
        QVERIFY(buttons_hidden(rig));
        QCOMPARE(line->text(), QStringLiteral("Производственная линия"));
        line->click();
        QVERIFY(buttons_shown(rig));
    }
    {
        Rig rig;
        auto *line = rig.find<QCheckBox>("ProductionLine");
        QVERIFY(line->isChecked());
        QVERIFY(buttons_shown(rig));
        // The diagnostics page carries them.
        rig.find<QCommandLinkButton>("SystemDiag")->click();
        QVERIFY(rig.find<QPushButton>("LabelButton")->isVisible());
        line->click();
        QVERIFY(buttons_hidden(rig));
    }
    Rig rig;
    QVERIFY(!rig.find<QCheckBox>("ProductionLine")->isChecked());
    QVERIFY(buttons_hidden(rig));
}

void LabelActionsTest::printer_choice_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("to_file");  // "Print to File" chosen in the dialog
    QTest::newRow("accepted") << true << false;
    QTest::newRow("cancelled") << false << false;
    QTest::newRow("print to file") << true << true;
}

// The system print dialog picks the printer; the label stock is 29 x 19 mm
// without margins. The printer is kept for the next run; cancelling changes
// nothing.
void LabelActionsTest::printer_choice()
{
    QFETCH(bool, accept);
    QFETCH(bool, to_file);
    QString chosen = QStringLiteral("not asked");
    QString refusal;
    {
        Rig rig;
        rig.find<QCheckBox>("ProductionLine")->click();
        rig.modals.add([&](QWidget *w) {
            auto *d = qobject_cast<QPrintDialog *>(w);
            QVERIFY(d);
            if (to_file) {
                // As a user would: the last entry of the dialog's printer list.
                auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
                QVERIFY(printers && printers->count() > 0);
                printers->setCurrentIndex(printers->count() - 1);
                QVERIFY2(printers->currentText().contains(QLatin1String("PDF")), qPrintable(printers->currentText()));
            }
            chosen = to_file || d->printer()->outputFormat() == QPrinter::PdfFormat ? QString()
                                                                                    : d->printer()->printerName();
            QMetaObject::invokeMethod(d, accept ? "accept" : "reject", Qt::QueuedConnection);
        });
        // No printer at all (a machine without any) is refused like a file.
        rig.modals.add([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            refusal = box->text();
            QTimer::singleShot(0, box->buttons().first(), &QAbstractButton::click);
        });
        rig.find<QPushButton>("PrinterSettingsBtn")->click();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        QCOMPARE(refusal.isEmpty(), !accept || !chosen.isEmpty());
        if (!refusal.isEmpty())
            QCOMPARE(refusal, QStringLiteral("Для печати этикеток выберите принтер: печать в файл не подходит. "
                                             "Принтер этикеток не изменён."));
        QVERIFY2(rig.modals.unexpected.isEmpty(), qPrintable(rig.modals.unexpected.join(QLatin1Char(','))));
        const TLabelPrinterSettings &s = rig.window->label_printer_settings();
        const bool taken = accept && !chosen.isEmpty();
        QCOMPARE(s.printer_name, taken ? chosen : QString());
        QCOMPARE(s.width_mm, taken ? 29.0 : -1.0);
        QCOMPARE(s.height_mm, taken ? 19.0 : -1.0);
        QCOMPARE(s.margin_left + s.margin_top + s.margin_right + s.margin_bottom, 0.0);
    }
    Rig next_run;
    const TLabelPrinterSettings &s = next_run.window->label_printer_settings();
    if (accept && !chosen.isEmpty()) {
        QCOMPARE(s.printer_name, chosen);
        QCOMPARE(s.width_mm, 29.0);
        QCOMPARE(s.height_mm, 19.0);
    } else {
        QCOMPARE(s.printer_name, QString());
    }
}

// The printer comes first, then the device, then its IMEI; with all three the
// label of the device's IMEI is one page of 29 x 19 mm.
void LabelActionsTest::refusals_in_order_then_one_page()
{
    Rig rig;
    rig.find<QCheckBox>("ProductionLine")->click();

    Box box = rig.press_label_button();
    QCOMPARE(box.title, QStringLiteral("Ошибка"));
    QCOMPARE(box.text, QStringLiteral("Не заданы настройки принтера для печати больших этикеток"));
    QVERIFY(logged(QStringLiteral("Big printer settings empty")));

    const QString pdf = dir_.filePath(QStringLiteral("label.pdf"));
    TLabelPrinterSettings &s = rig.window->label_printer_settings();
    s.printer_name = QStringLiteral("label printer");
    s.output_file = pdf;
    s.width_mm = 29.0;
    s.height_mm = 19.0;
    box = rig.press_label_button();
    QCOMPARE(box.title, QStringLiteral("Ошибка"));
    QCOMPARE(box.text, QStringLiteral("Устройство не подключено"));
    QVERIFY(logged(QStringLiteral("Device not connected")));

    // Connected, but the IMEI's reads fail: it has not been read.
    rig.spoil_imei_reads(true);
    QVERIFY(rig.connect_device());
    QVERIFY(QTest::qWaitFor([&] { return rig.window->device_data().device_type() != 0; }, kWait));
    box = rig.press_label_button();
    QCOMPARE(box.text, QStringLiteral("Дождитесь пока будет считан IMEI"));
    QVERIFY(logged(QStringLiteral("IMEI not readed")));
    QVERIFY(!QFile::exists(pdf));

    // Once read, the label prints without a word.
    rig.spoil_imei_reads(false);
    rig.find<QCommandLinkButton>("SystemState")->click();
    QVERIFY(QTest::qWaitFor([&] { return rig.imei() == kImei; }, kWait));
    rig.find<QPushButton>("LabelButton")->click();
    QVERIFY2(rig.modals.unexpected.isEmpty(), qPrintable(rig.modals.unexpected.join(QLatin1Char(','))));
    PdfInfo info;
    QString error;
    QVERIFY2(pdf_info(pdf, &info, &error), qPrintable(error));
    QCOMPARE(info.pages, 1);
    QVERIFY2(qAbs(info.page_mm.width() - 29) < 0.1 && qAbs(info.page_mm.height() - 19) < 0.1,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(info.page_mm.width()).arg(info.page_mm.height())));
    const QString png = dir_.filePath(QStringLiteral("label-page.png"));
    QVERIFY2(pdf_render_first_page(pdf, png, 600, &error), qPrintable(error));
    QByteArray decoded;
    QVERIFY2(zbar_decode(png, &decoded, &error), qPrintable(error));
    QCOMPARE(decoded, kImei);

    // A printer that has gone since it was chosen is said so, not passed over.
    s.output_file.clear();
    s.printer_name = QStringLiteral("printer taken away");
    box = rig.press_label_button();
    QCOMPARE(box.title, QStringLiteral("Ошибка"));
    QVERIFY2(box.text.startsWith(QStringLiteral("Этикетка не напечатана: ")) && box.text.contains(s.printer_name),
             qPrintable(box.text));

    // After a disconnect the IMEI must be read afresh.
    QVERIFY(QFile::remove(pdf));
    rig.disconnect_device();
    box = rig.press_label_button();
    QCOMPARE(box.text, QStringLiteral("Устройство не подключено"));
    rig.spoil_imei_reads(true);
    QVERIFY(rig.connect_device());
    box = rig.press_label_button();
    QCOMPARE(box.text, QStringLiteral("Дождитесь пока будет считан IMEI"));
    QVERIFY(!QFile::exists(pdf));
}

void LabelActionsTest::english_refusal()
{
    Rig rig;
    rig.find<QComboBox>("LanguageCombo")->setCurrentIndex(1);
    auto *line = rig.find<QCheckBox>("ProductionLine");
    QCOMPARE(line->text(), QStringLiteral("Production line"));
    line->click();
    const Box box = rig.press_label_button();
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.text, QStringLiteral("The printer for large labels is not set up"));
    rig.find<QComboBox>("LanguageCombo")->setCurrentIndex(0);
    QCOMPARE(line->text(), QStringLiteral("Производственная линия"));
}

// The whole production-line path: the switch, the printer picked in the system
// dialog, the device, and one page of 29 x 19 mm in the printer's queue.
void LabelActionsTest::label_on_the_chosen_printer()
{
    if (!no_cups_.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private print queue: %1").arg(no_cups_)));
    Rig rig;
    rig.find<QCheckBox>("ProductionLine")->click();
    QString chosen;
    rig.modals.add([&](QWidget *w) {
        auto *d = qobject_cast<QPrintDialog *>(w);
        QVERIFY(d);
        chosen = d->printer()->printerName();
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    rig.find<QPushButton>("PrinterSettingsBtn")->click();
    QCOMPARE(chosen, QString::fromLatin1(PrivateCups::kQueue));
    QCOMPARE(rig.window->label_printer_settings().printer_name, chosen);

    QVERIFY(rig.connect_device());
    QVERIFY(QTest::qWaitFor([&] { return rig.imei() == kImei; }, kWait));
    const int before = cups_.jobs().size();
    rig.find<QPushButton>("LabelButton")->click();
    QVERIFY2(rig.modals.unexpected.isEmpty(), qPrintable(rig.modals.unexpected.join(QLatin1Char(','))));
    QVERIFY(cups_.wait_for_jobs(before + 1));
    PdfInfo info;
    QString error;
    QVERIFY2(pdf_info(cups_.jobs().constLast(), &info, &error), qPrintable(error));
    QCOMPARE(info.pages, 1);
    QVERIFY2(qAbs(info.page_mm.width() - 29) < 0.2 && qAbs(info.page_mm.height() - 19) < 0.2,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(info.page_mm.width()).arg(info.page_mm.height())));
}

QTEST_MAIN(LabelActionsTest)
#include "tst_label_actions.moc"
