// The state pages against a device data object filled by hand: which rows each
// device type gets, what the cells show from the state store, and that every
// button reaches its engine request.
#include "device_data.h"
#include "dispatcher_barrier.h"
#include "engine_thread.h"
#include "nrf_beacons_state_widget.h"
#include "param_dictionary.h"
#include "state_pages.h"
#include "usb_handler.h"

#include "../link/sim_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <QtEndian>

#include <memory>

namespace {

// The type argument fixes how many bytes are made, not only their order: le<quint16>(50000) gives
// the two bytes 50 C3, while le<quint32> of the same number gives four. Pass the width that the
// parameter under test is stored in.
template <typename T>
QByteArray le(T value)
{
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Copies the four bytes of the float as they lie in memory, with no byte-order conversion, unlike
// le().
QByteArray flt(float value)
{
    QByteArray bytes(4, '\0');
    memcpy(bytes.data(), &value, 4);
    return bytes;
}

// One built page: the view the builder filled, whatever widget holds it.
struct Page {
    // Owns the whole widget tree, so `view` must not be used after it is gone. For the tree pages
    // the two point to the same object; for the others the view is a child somewhere inside the
    // holder.
    std::unique_ptr<QWidget> holder;
    QTreeView *view = nullptr;
    QAbstractItemModel *model() const { return view->model(); }
};

// A device of one type with the window's pieces the builders need.
struct Fixture {
    // Declared before the engine that gets its address, so that it is destroyed after it. The
    // tests create their Page after the Fixture for the same reason: widgets go first, then the
    // engine, then `owner` with the models, then the data.
    DeviceData data;
    // Passed to the pages by address, so a test can change it after the page is built and the
    // cells follow at the next read.
    quint8 online = 1;
    QObject owner;
    QWidget parent;
    std::unique_ptr<usb_handler> engine;
    usb_handler *pages_engine = nullptr;  // the buttons' engine, when not `engine`
    // Left empty in the plain fixture. buttons_reach_the_engine() relies on that: with no function
    // to ask, even the reset buttons are expected to place their request at once.
    std::function<bool(const QString &)> confirm;

    explicit Fixture(int type, bool english = false)
    {
        data.apply_device_type(type);
        engine.reset(new usb_handler(&data));
        engine->stop_timer();  // requests stay pending: nothing serves them here
        engine->current_language = english ? 1 : 0;
    }
    // The context points into this fixture, so a page must not be used after it. `pages_engine`
    // and `confirm` are read here, which means they have to be set before build() is called.
    StatePageContext ctx()
    {
        return {&data, &online, pages_engine ? pages_engine : engine.get(), &owner, &parent, confirm, {}};
    }

    // Four names fill a tree view made here, "ext" lets the builder make its own widget, and
    // whatever else is taken as a CAN table: "can2" loses its first three characters and becomes
    // kind 2.
    Page build(const QString &name)
    {
        Page page;
        if (name == "system" || name == "navigation" || name == "io" || name == "network") {
            auto *view = new QTreeView;
            page.holder.reset(view);
            page.view = view;
            if (name == "system")
                build_system_page(view, ctx());
            else if (name == "navigation")
                build_navigation_page(view, ctx());
            else if (name == "io")
                build_io_page(view, ctx());
            else
                build_network_page(view, ctx());
        } else {
            QWidget *w = name == "ext" ? build_extension_unit_page(ctx())
                                       : build_can_table(name.mid(3).toInt(), ctx());
            // Without a parent the widget has one owner, the unique_ptr, and becomes a window of
            // its own. Tests that call show() and wait for exposure need that, because `parent`
            // itself is not shown.
            w->setParent(nullptr);
            page.holder.reset(w);
            // Finds the view by type at whatever depth it sits, and gives null if the widget has
            // none.
            page.view = w->findChild<QTreeView *>();
        }
        return page;
    }
};

// The pages' buttons before a simulated tracker on a pty, reached by an engine
// in its worker thread; every question the buttons ask is answered with `yes`.
struct LiveFixture : Fixture {
    SimHost host;
    SimTracker *tracker = nullptr;
    std::unique_ptr<EngineThread> thread;
    // Receiver for the engine's signal. It lives in the test's thread, so a signal emitted by the
    // worker is queued and its lambda runs here, which lets `connects` be a plain int.
    QObject reports;
    int connects = 0;
    QStringList questions;
    // Looked up at the moment a question is asked, so one built page can be answered No first and
    // Yes later.
    bool yes = false;

    // The base class still makes its own idle engine, but the pages are given the live one. Port
    // source and signal connection are set up before the engine is handed to its thread, so no
    // early report can be missed.
    explicit LiveFixture(int type) : Fixture(type)
    {
        tracker = host.add_tracker(type, "356938035643809");
        auto *live = new usb_handler(&data);
        live->link()->setSerialPortSource(tracker_port_source(host.start_pty()));
        QObject::connect(live, &usb_handler::operation_done, &reports, [this](int op, int result) {
            // Adds 1 for a successful connect and 0 for other operations or results, so a failed
            // attempt does not end the wait in connect_device().
            connects += op == usb_handler::OP_CONNECT && result == usb_handler::RESULT_DONE;
        });
        thread.reset(new EngineThread(live));
        pages_engine = live;
        confirm = [this](const QString &question) {
            questions << question;
            return yes;
        };
    }
    // The thread has to go before the members are destroyed. Left to the default order,
    // `questions` and `reports`, declared after it, would be gone while the engine could still be
    // running.
    ~LiveFixture() { thread.reset(); }

    bool connect_device()
    {
        // The count is taken before the request, and the wait is for it to grow, so a connect that
        // was reported earlier does not count as this one. qWaitFor() runs the event loop, which
        // delivers the queued report; after 20 seconds without one the result is false.
        const int before = connects;
        pages_engine->start_connection(TDeviceToConnect());
        return QTest::qWaitFor([&] { return connects > before; }, 20000);
    }
    SimTrackerStats stats()
    {
        // The tracker is read inside host.run() and copied out, as in stored(). The lambda writes
        // to a local by reference, so this depends on run() returning after the lambda has
        // finished.
        SimTrackerStats s;
        host.run([&] { s = tracker->stats(); });
        return s;
    }
    QByteArray stored(quint16 id)
    {
        QByteArray v;
        host.run([&] { v = tracker->data().setting(id, 0); });
        return v;
    }
    // Puts a value into the simulated tracker itself, not into `data`, so a test can see later
    // whether a button's request really changed it.
    void store(quint16 id, const QByteArray &value)
    {
        host.run([&] { tracker->data().set_setting(id, 0, value); });
    }
};

QString cell(const QAbstractItemModel *m, const QModelIndex &index)
{
    // A cell without data gives an invalid variant and so an empty string, which callers use to
    // tell blank cells from filled ones.
    return m->data(index).toString();
}

// "label[children]" per top-level row, labels without surrounding spaces.
QString outline(const QAbstractItemModel *m)
{
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, 0);
        // Trimming matters for numbered rows: their label is "Аналоговый вход 1:  " with two
        // trailing spaces, while family() produces it without them. labels_and_units() is the test
        // that checks the spaces.
        QString text = cell(m, i).trimmed();
        if (m->rowCount(i))
            text += QStringLiteral("[%1]").arg(m->rowCount(i));
        rows << text;
    }
    return rows.join('|');
}

// "3" is top-level row 3, "12/2" is child 2 of top-level row 12.
QModelIndex at(const QAbstractItemModel *m, const QString &path, int column)
{
    // Children hang from column 0 of their parent, so the parent index uses column 0 whatever
    // column is asked for. at(m, "12/2", 1) is row 2, column 1 under cell (12, 0).
    const QStringList parts = path.split('/');
    if (parts.size() == 1)
        return m->index(parts[0].toInt(), column);
    return m->index(parts[1].toInt(), column, m->index(parts[0].toInt(), 0));
}

// Every cell of the model, children included.
template <typename F>
void for_each_index(const QAbstractItemModel *m, F f, const QModelIndex &parent = QModelIndex())
{
    // Goes depth first: cell (r, 0), then all that hangs below it, then the other cells of row r.
    // The button lists in the tests are written in this order, so changing the walk would shift
    // their numbers.
    for (int r = 0; r < m->rowCount(parent); ++r)
        for (int c = 0; c < m->columnCount(parent); ++c) {
            const QModelIndex i = m->index(r, c, parent);
            f(i);
            if (c == 0)
                for_each_index(m, f, i);
        }
}

QList<QPushButton *> buttons(const Page &page)
{
    // A cell may hold a button directly or a container with several, such as an on and off pair,
    // and both are flattened into one list in page order. Cells without a widget add nothing.
    QList<QPushButton *> found;
    for_each_index(page.model(), [&](const QModelIndex &i) {
        if (QWidget *w = page.view->indexWidget(i)) {
            if (auto *b = qobject_cast<QPushButton *>(w))
                found << b;
            found << w->findChildren<QPushButton *>();
        }
    });
    return found;
}

// The number in brackets is the count of child rows. Positions in this list serve as paths
// elsewhere: black boxes are row 6 and connections row 7, so "7/3" is the fourth server. The last
// three groups have 3 + 1 + 4 = 8 children, matching the eight buttons expected on the page.
const char *const kSystemOutline =
    "IMEI:|Версия прошивки:|Версия прошивки модема:|Версия прошивки GPS приемника:|Текущее время:|"
    "Время с последней перезагрузки:|Количество записей в черных ящиках:[4]|Состояние соединений:[4]|"
    "Управление блоком:[3]|Управление фотокамерой:[1]|Управление по CAN-шине:[4]";
// The geozones are row 15, so path "15/2" in the value tests is geozone 3. A row added above them
// moves those paths.
const char *const kNavigationOutline =
    "Широта:|Долгота:|Скорость:|Курс:|Высота:|HDOP:|PDOP:|VDOP:|Видимых спутников GPS:|"
    "Видимых спутников ГЛОНАСС:|Используемых спутников:|Одометр GPS:|Датчик движения GPS:|Счетчик поездок:|"
    "Датчик глушения GPS:|Геозоны:[50]";
// Five single rows come first, so the traffic of server n is row n + 4: server 2 is row 6.
const char *const kNetworkOutline =
    "MCC:|MNC:|LAC:|CELLID:|Уровень сигнала:|Трафик сервера 1:[3]|Трафик сервера 2:[3]|Трафик сервера 3:[3]|"
    "Трафик сервера 4:[3]";

// family("Цифровой вход ", 2) gives "Цифровой вход 1:|Цифровой вход 2:". A count of 0 gives an
// empty string, which callers must not put into a list they join.
QString family(const char *stem, int count)
{
    QStringList rows;
    for (int n = 1; n <= count; ++n)
        rows << QStringLiteral("%1%2:").arg(QString::fromUtf8(stem)).arg(n);
    return rows.join('|');
}

} // namespace

// Each test function makes its own Fixture, so no device data or pending request passes from one
// row to the next.
class tst_state_pages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: the one ending in _data fills a table, and the one without the
    // suffix runs once per table row. Renaming one of a pair means renaming both. Slots without a
    // partner run once.
    void outline_per_device_type_data();
    void outline_per_device_type();
    void labels_and_units_data();
    void labels_and_units();
    void values_from_the_store_data();
    void values_from_the_store();
    void no_data_while_disconnected_data();
    void no_data_while_disconnected();
    void can_tables_data();
    void can_tables();
    void buttons_reach_the_engine_data();
    void buttons_reach_the_engine();
    void buttons_ask_first_data();
    void buttons_ask_first();
    void radio_tags();
    void a_state_pass_does_not_rebuild();
    void cells_cannot_be_edited_data();
    void cells_cannot_be_edited();
};

void tst_state_pages::outline_per_device_type_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    // These three pages must look the same on the four types, so each type is checked against one
    // shared text.
    for (int type : {36, 38, 40, 45}) {
        const QByteArray t = QByteArray::number(type);
        QTest::newRow("system " + t) << "system" << type << QString::fromUtf8(kSystemOutline);
        QTest::newRow("navigation " + t) << "navigation" << type << QString::fromUtf8(kNavigationOutline);
        QTest::newRow("network " + t) << "network" << type << QString::fromUtf8(kNetworkOutline);
    }
    const QString ign = QString::fromUtf8("Зажигание:");
    const QString accel = QString::fromUtf8("Ось акселерометра Х:|Ось акселерометра Y:|Ось акселерометра Z:|"
                                            "Датчик движения акселерометра:");
    const QString tint = QString::fromUtf8("Датчик температуры внутренний:");
    const QString alarm = QString::fromUtf8("Тревожная кнопка:");
    const QString ext = QString::fromUtf8("Напряжение бортовой сети:");
    const QString batt = QString::fromUtf8("Напряжение встроенного аккумулятора:");
    const QString auth = QString::fromUtf8("Датчик авторизации:|Текущий авторизованный ключ:");
    const QString moto = QString::fromUtf8("Моточасы:");
    const QString fuel = QString::fromUtf8("Датчики уровня топлива:[4]");
    const QString temp = QString::fromUtf8("Датчики температуры 1-Wire:[10]");
    // The counts are given in the order the rows appear: analog, digital in, digital out, pulse,
    // frequency in, frequency out. For type 36 they add up to 2+2+2+2+2+1 = 11, which puts the
    // fuel sensors at row 11 and the 1-Wire sensors at row 12, the paths used by the other tests.
    auto io = [&](int n_ain, int n_din, int n_dout, int n_pulse, int n_freq, int n_fout) {
        QStringList l;
        const std::pair<const char *, int> families[] = {
            {"Аналоговый вход ", n_ain},   {"Цифровой вход ", n_din},  {"Цифровой выход ", n_dout},
            {"Импульсный вход ", n_pulse}, {"Частотный вход ", n_freq}, {"Частотный выход ", n_fout}};
        // An absent family is left out altogether. Appending its empty string would put an extra
        // '|' into the joined outline.
        for (const auto &f : families)
            if (f.second)
                l << family(f.first, f.second);
        return l;
    };
    QTest::newRow("io 36") << "io" << 36
                           << (io(2, 2, 2, 2, 2, 1) << fuel << temp << ign << accel << tint << alarm << ext << batt
                                                    << auth << moto)
                                  .join('|');
    QTest::newRow("io 38: one of each, no 1-Wire")
        << "io" << 38
        << (io(1, 1, 1, 1, 1, 1) << fuel << ign << accel << tint << alarm << ext << batt << auth << moto).join('|');
    QTest::newRow("io 40: no fuel, battery, authorisation, hours")
        << "io" << 40 << (io(2, 2, 2, 2, 2, 1) << ign << accel << tint << alarm << ext).join('|');
    QTest::newRow("io 45: four outputs")
        << "io" << 45 << (io(0, 4, 4, 0, 0, 0) << fuel << ign << accel << tint << alarm << ext << moto).join('|');

    // Five families of 15 give rows 0 to 74. Pulse inputs start at 30, after 15 analog and 15
    // digital ones, and output 15 is the last row, 74.
    const QString ext15 = QStringList{family("Аналоговый вход ", 15), family("Цифровой вход ", 15),
                                      family("Импульсный вход ", 15), family("Частотный вход ", 15),
                                      family("Цифровой выход ", 15)}
                              .join('|');
    QTest::newRow("ext 36") << "ext" << 36 << ext15;
    QTest::newRow("ext 38") << "ext" << 38 << ext15;
    QTest::newRow("ext 45") << "ext" << 45 << ext15;
}

void tst_state_pages::outline_per_device_type()
{
    QFETCH(QString, page);
    QFETCH(int, type);
    QFETCH(QString, expected);
    Fixture f(type);
    const Page p = f.build(page);
    QCOMPARE(outline(p.model()), expected);
    // The model belongs to the owner object and not to the view, so destroying the view leaves it
    // alive.
    QCOMPARE(p.model()->parent(), &f.owner);
}

void tst_state_pages::labels_and_units_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("unit");

    QTest::newRow("time in UTC") << "system" << false << "4" << "Текущее время:" << "UTC";
    QTest::newRow("uptime") << "system" << false << "5" << "Время с последней перезагрузки:" << "сек.";
    QTest::newRow("uptime en") << "system" << true << "5" << "Uptime:" << "s";
    QTest::newRow("black box 2") << "system" << false << "6/1" << "Сервер 2" << "шт.";
    QTest::newRow("black box 2 en") << "system" << true << "6/1" << "Server 2" << "pcs";
    QTest::newRow("geozone 3") << "navigation" << false << "15/2" << "Геозона 3" << "";
    QTest::newRow("direction") << "navigation" << false << "3" << "Курс:" << "град.";
    QTest::newRow("course en") << "navigation" << true << "3" << "Course:" << "deg";
    QTest::newRow("altitude en") << "navigation" << true << "4" << "Altitude:" << "m";
    // The two trailing spaces are part of the expected text here, since this test compares the
    // label untrimmed.
    QTest::newRow("analog input suffix") << "io" << false << "0" << "Аналоговый вход 1:  " << "В";
    QTest::newRow("analog input en") << "io" << true << "0" << "Analog input 1:  " << "V";
    QTest::newRow("fuel sensor") << "io" << false << "11/3" << "Датчик уровня топлива 4:  " << "польз. код";
    QTest::newRow("temperature en") << "io" << true << "12/9" << "Temperature sensor 10:  " << "deg";
    QTest::newRow("accelerometer") << "io" << false << "14" << "Ось акселерометра Х:" << "g";
    QTest::newRow("sent") << "network" << false << "6/0" << "Отправлено:" << "кБ";
    QTest::newRow("second server en") << "network" << true << "6" << "Server 2 traffic:" << "";
    QTest::newRow("ext pulse stem") << "ext" << false << "30" << "Импульсный вход 1:  " << "имп.";
    QTest::newRow("ext pulse en") << "ext" << true << "30" << "Pulse input 1:  " << "pulses";
}

void tst_state_pages::labels_and_units()
{
    QFETCH(QString, page);
    QFETCH(bool, english);
    QFETCH(QString, path);
    QFETCH(QString, label);
    QFETCH(QString, unit);

    // English needs two switches: the translator for texts looked up through Qt, and the engine's
    // language, which the Fixture constructor sets. If loading fails the test stops before the
    // translator is installed.
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral(":/QtLanguage_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    Fixture f(36, english);
    const Page p = f.build(page);
    // Taken out before anything is compared, so the page must have fetched its texts while it was
    // being built. For the Russian rows it was not installed and this does nothing.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(cell(p.model(), at(p.model(), path, 0)), label);
    QCOMPARE(cell(p.model(), at(p.model(), path, 2)), unit);
}

void tst_state_pages::values_from_the_store_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("id");       // 0: write `slot` directly
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<quint32>("radius");  // of geozone 3
    QTest::addColumn<QString>("shown");

    // The explicit length of 16 keeps the NUL after the 15 digits in the array; without it the
    // constructor would stop at the NUL and the cut would go untested.
    QByteArray imei("867530012345678\0", 16);
    QTest::newRow("text, NUL cut") << "system" << 36 << "0" << 5 << 0 << imei << 0u << "867530012345678";
    // The number of seconds falls exactly on the leap day of 2000, a century year that is a leap
    // year because it divides by 400.
    QTest::newRow("date-time") << "system" << 36 << "4" << 10 << 0 << le<quint32>(951782400) << 0u
                               << "2000-02-29T00:00:00Z";
    // Stored as FB FF FF FF. Read as unsigned it would show 4294967291.
    QTest::newRow("number, signed") << "system" << 36 << "5" << 9 << 0 << le<qint32>(-5) << 0u << "-5";
    QTest::newRow("black box 3") << "system" << 36 << "6/2" << 15 << 0 << le<qint32>(1234) << 0u << "1234";
    QTest::newRow("server 4 online") << "system" << 36 << "7/3" << 20 << 0 << QByteArray(1, 1) << 0u << "на связи";
    QTest::newRow("server 1 offline") << "system" << 36 << "7/0" << 17 << 0 << QByteArray(1, 0) << 0u
                                      << "нет соединения";
    // 55.75, like the other fractions in this table, has an exact binary form, so the text can be
    // compared without rounding.
    QTest::newRow("float") << "navigation" << 36 << "0" << 101 << 0 << flt(55.75f) << 0u << "55.75";
    QTest::newRow("float zero") << "navigation" << 36 << "2" << 103 << 0 << flt(0.0f) << 0u << "0";
    // A radius of 256 is stored as 00 01 00 00, so its lowest byte is zero. A test of that byte
    // alone would take the zone for an unconfigured one.
    QTest::newRow("geozone 3 inside") << "navigation" << 36 << "15/2" << 119 << 0 << QByteArray(1, 1) << 256u
                                      << "внутри";
    QTest::newRow("geozone 3 outside") << "navigation" << 36 << "15/2" << 119 << 0 << QByteArray(1, 0) << 256u
                                       << "снаружи";
    // The stored state still says inside; the zero radius alone turns the cell into dashes.
    QTest::newRow("geozone 3 unconfigured") << "navigation" << 36 << "15/2" << 119 << 0 << QByteArray(1, 1) << 0u
                                            << "---";
    // Above 32767, the largest signed 16-bit number; read as signed it would show -15536.
    QTest::newRow("frequency output 16 bit") << "io" << 36 << "10" << 1121 << 0 << le<quint16>(50000) << 0u
                                             << "50000";
    // The stored byte is 2 and not 1, and it must still be shown as on.
    QTest::newRow("digital input 2 flag 2") << "io" << 36 << "3" << 1042 << 0 << QByteArray(1, 2) << 0u << "вкл.";
    // Written through its slot, because id is 0. With no analog inputs and four digital ones on
    // type 45, the outputs take rows 4 to 7, so output 4 is row 7.
    QTest::newRow("digital output 4 of type 45")
        << "io" << 45 << "7" << 0 << digital_output_slot(4) << QByteArray(1, 1) << 0u << "вкл.";
    QTest::newRow("pulse input 2") << "io" << 38 << "3" << 1081 << 0 << le<qint32>(777) << 0u << "777";
    // The text has 17 characters and no NUL after them, so the cell must take its end from the
    // stored length.
    QTest::newRow("authorised key, 17 bytes") << "io" << 36 << "23" << 1257 << 0 << QByteArray("0102030405060708A") << 0u
                                     << "0102030405060708A";
    QTest::newRow("signal level") << "network" << 36 << "4" << 2005 << 0 << QByteArray(1, 23) << 0u << "23";
    QTest::newRow("server 2 received") << "network" << 36 << "6/1" << 2013 << 0 << le<qint32>(4096) << 0u
                                       << "4096";
    QTest::newRow("ext analog 2") << "ext" << 36 << "1" << 1262 << 0 << flt(12.5f) << 0u << "12.5";
    QTest::newRow("ext output 15") << "ext" << 36 << "74" << 1355 << 0 << QByteArray(1, 0) << 0u << "выкл.";
    // Seven significant digits, one more than QString::number() keeps by default, so default
    // formatting would lose the half.
    QTest::newRow("CAN odometer") << "can1" << 36 << "2" << 2103 << 0 << flt(120345.5f) << 0u << "120345.5";
    QTest::newRow("CAN lamp on") << "can2" << 36 << "0" << 2151 << 0 << QByteArray(1, 1) << 0u << "Да";
    // Row 13 is id 2165 and not 2151 + 13 = 2164, because 2164 does not exist and the table closes
    // the gap.
    QTest::newRow("CAN lamp off") << "can2" << 36 << "13" << 2165 << 0 << QByteArray(1, 0) << 0u << "Нет";
}

void tst_state_pages::values_from_the_store()
{
    QFETCH(QString, page);
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(int, id);
    QFETCH(int, slot);
    QFETCH(QByteArray, value);
    QFETCH(quint32, radius);
    QFETCH(QString, shown);

    Fixture f(type);
    const Page p = f.build(page);
    // Values are read when shown: writing after the page is built must show.
    if (id)
        QVERIFY(f.data.store_param_value(quint16(id), value));
    else
        f.data.write_slot(slot, value.constData(), value.size());
    // Only the radius is filled in, as four little-endian bytes at offset 8 of the 12. Index 2 in
    // the call below is geozone 3, since settings count from 0. The write happens for all rows of
    // the table but bears on the geozone ones.
    QByteArray zone(12, '\0');
    qToLittleEndian(radius, zone.data() + 8);
    QVERIFY(f.data.set_setting(3301, 2, zone));
    const QVariant v = p.model()->data(at(p.model(), path, 1));
    // A date-time is compared in ISO form, where Qt writes the closing Z for a UTC value. A value
    // in local time would have no Z and fail.
    QCOMPARE(v.userType() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODate) : v.toString(), shown);
}

void tst_state_pages::no_data_while_disconnected_data()
{
    QTest::addColumn<QString>("page");
    for (const char *page : {"system", "navigation", "io", "network", "ext", "can1", "can2", "can3", "can4"})
        QTest::newRow(page) << page;
}

void tst_state_pages::no_data_while_disconnected()
{
    QFETCH(QString, page);
    Fixture f(36);
    const Page p = f.build(page);
    QByteArray zone(12, '\0');
    // Byte 9 is the second byte of the radius at offset 8, so every one of the 50 zones gets a
    // radius of 256. An unconfigured zone shows dashes anyway and would prove nothing about the
    // connection.
    zone[9] = 1;
    for (int n = 0; n < 50; ++n)
        f.data.set_setting(3301, quint16(n), zone);
    // Cleared after the page is built, so the cells have to look at the flag when they are read.
    f.online = 0;
    int values = 0;
    for_each_index(p.model(), [&](const QModelIndex &i) {
        // Checks value cells only: group rows, whose children hang from column 0, and blank cells
        // are passed over.
        if (i.column() == 1 && !p.model()->hasChildren(i.siblingAtColumn(0)) && !cell(p.model(), i).isEmpty()) {
            ++values;
            // Inside the lambda a failed comparison leaves only the lambda; the test is marked as
            // failed and the walk goes on.
            QCOMPARE(cell(p.model(), i), QStringLiteral("---"));
        }
    });
    // Guards against a pass by default, in case the filter above let no cell through.
    QVERIFY(values > 0);
    // Labels stay.
    QVERIFY(!cell(p.model(), p.model()->index(0, 0)).isEmpty());
    QVERIFY(cell(p.model(), p.model()->index(0, 0)) != QStringLiteral("---"));
}

void tst_state_pages::can_tables_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");

    QTest::newRow("numeric ru") << 1 << false << 34 << 0 << "CAN: Суммарное время работы двигателя, мин.";
    QTest::newRow("numeric en") << 1 << true << 34 << 0 << "CAN engine uptime, min.";
    QTest::newRow("dashboard: 2164 absent") << 2 << false << 22 << 13 << "CAN: ESP";
    QTest::newRow("guard") << 3 << false << 20 << 19 << "CAN: CAN-модуль вошел в режим «sleep»";
    // An empty name means that the text is compared with the parameter dictionary alone, not with
    // a literal.
    QTest::newRow("special: id order, 2253 third") << 4 << false << 53 << 2 << "";
    QTest::newRow("special: 2294 at its id") << 4 << true << 53 << 43 << "";
    QTest::newRow("special: last") << 4 << true << 53 << 52 << "CAN rear three-point suspension system";
}

void tst_state_pages::can_tables()
{
    QFETCH(int, kind);
    QFETCH(bool, english);
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(QString, name);

    Fixture f(36, english);
    const Page p = f.build(QStringLiteral("can%1").arg(kind));
    QCOMPARE(p.model()->rowCount(), rows);
    QCOMPARE(p.model()->columnCount(), 2);
    // Each row is the next existing id of the range.
    const CanTableDef *def = can_table_def(kind);
    QVector<int> ids;
    for (int id = def->first_id; id <= def->last_id; ++id)
        if (find_param(quint16(id)))
            ids << id;
    QCOMPARE(ids.size(), rows);
    const TParamInfo *expected = find_param(quint16(ids[row]));
    QCOMPARE(cell(p.model(), p.model()->index(row, 0)),
             QString::fromUtf8(english ? expected->name_en : expected->name_ru));
    if (!name.isEmpty())
        QCOMPARE(cell(p.model(), p.model()->index(row, 0)), name);
    // Exactly enabled and nothing else: the value cell can be neither selected nor edited.
    QCOMPARE(p.model()->flags(p.model()->index(row, 1)), Qt::ItemIsEnabled);
    QVERIFY(p.view->isHeaderHidden());
}

void tst_state_pages::buttons_reach_the_engine_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("requests");  // "text=request", in page order

    QTest::newRow("system") << "system" << 36
                            << QStringList{"Рестарт блока=reset_device", "Очистка черного ящика=clean_bb",
                                           "Сброс к заводским настройкам=tofactory", "Сделать фото=take_photo",
                                           "Моргнуть поворотниками=blinker_flash", "Открыть двери=open_doors",
                                           "Закрыть двери=close_doors", "Открыть дверь водителя=open_driverdoor"};
    QTest::newRow("navigation") << "navigation" << 36
                                << QStringList{"Сбросить=reset_odo", "Сбросить=reset_tripcounter"};
    QTest::newRow("io 36") << "io" << 36
                           << QStringList{"Вкл.=set_output 1", "Выкл.=reset_output 1", "Вкл.=set_output 2",
                                          "Выкл.=reset_output 2", "Сбросить=reset_motohours"};
    QTest::newRow("io 40: no hours") << "io" << 40
                                     << QStringList{"Вкл.=set_output 1", "Выкл.=reset_output 1", "Вкл.=set_output 2",
                                                    "Выкл.=reset_output 2"};
    QTest::newRow("io 45: four outputs")
        << "io" << 45
        << QStringList{"Вкл.=set_output 1", "Выкл.=reset_output 1", "Вкл.=set_output 2", "Выкл.=reset_output 2",
                       "Вкл.=set_output 3", "Выкл.=reset_output 3", "Вкл.=set_output 4", "Выкл.=reset_output 4",
                       "Сбросить=reset_motohours"};
    QTest::newRow("network") << "network" << 36
                             << QStringList{"Сбросить=reset_traffic 1", "Сбросить=reset_traffic 2",
                                            "Сбросить=reset_traffic 3", "Сбросить=reset_traffic 4"};
    // For each output the on button comes before the off button, so the on button of output n has
    // index 2(n - 1).
    QStringList ext;
    for (int n = 1; n <= 15; ++n)
        ext << QStringLiteral("Вкл.=set_ext_output %1").arg(n) << QStringLiteral("Выкл.=reset_ext_output %1").arg(n);
    QTest::newRow("extension unit") << "ext" << 36 << ext;
}

void tst_state_pages::buttons_reach_the_engine()
{
    QFETCH(QString, page);
    QFETCH(int, type);
    QFETCH(QStringList, requests);

    Fixture f(type);
    Page p = f.build(page);
    p.holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.holder.get()));
    const QList<QPushButton *> found = buttons(p);
    QCOMPARE(found.size(), requests.size());
    for (int i = 0; i < found.size(); ++i) {
        // "Вкл.=set_output 1" splits into the button text "Вкл." and the request "set_output 1".
        const QString text = requests[i].section('=', 0, 0);
        const QString request = requests[i].section('=', 1);
        QCOMPARE(found[i]->text(), text);
        // A widget set on a cell is drawn over the cell's own contents, and a filled background
        // keeps those from showing through.
        QVERIFY(found[i]->autoFillBackground());
        // Requests pile up because the engine's timer is stopped. Clearing this one before the
        // click ties the "irq" found afterwards to the button just pressed.
        f.engine->reset_irq();
        const QStringList before = f.engine->pending_requests();
        QTest::mouseClick(found[i], Qt::LeftButton);
        const QStringList after = f.engine->pending_requests();
        QVERIFY2(after.contains(request), qPrintable(after.join(',')));
        // Earlier clicks are still pending, so finding the request afterwards is not enough; it
        // must also have been absent before.
        QVERIFY(!before.contains(request));
        QVERIFY(after.contains(QStringLiteral("irq")));
    }
}

void tst_state_pages::buttons_ask_first_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("button");      // in page order
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("subject"); // what the question names, if anything
    QTest::addColumn<QString>("effect");  // at the tracker: "command C", "zero ID ...", "one ID"

    // "command 1" is checked against the last command number that the tracker received.
    QTest::newRow("restart") << "system" << 0 << "reset_device" << true << "" << "command 1";
    QTest::newRow("black box") << "system" << 1 << "clean_bb" << true << "" << "command 6";
    QTest::newRow("factory reset") << "system" << 2 << "tofactory" << true << "" << "command 5";
    QTest::newRow("photo: no question") << "system" << 3 << "take_photo" << false << "" << "command 8";
    QTest::newRow("driver's door: no question") << "system" << 7 << "open_driverdoor" << false << ""
                                                << "command 12";
    // "zero 113" means that the tracker's setting 113 must end as four zero bytes.
    QTest::newRow("odometer") << "navigation" << 0 << "reset_odo" << true << "Одометр GPS" << "zero 113";
    QTest::newRow("trip counter") << "navigation" << 1 << "reset_tripcounter" << true << "Счетчик поездок"
                                  << "zero 115";
    // Index 4 follows from the page order: on and off for output 1, on and off for output 2, then
    // the hours.
    QTest::newRow("machine hours") << "io" << 4 << "reset_motohours" << true << "Моточасы" << "zero 1258";
    QTest::newRow("output 2 on: no question") << "io" << 2 << "set_output 2" << false << "" << "one 1062";
    // Both settings listed must be cleared by the one click.
    QTest::newRow("server 3 traffic") << "network" << 2 << "reset_traffic 3" << true << "Трафик сервера 3"
                                      << "zero 2010 2014";
    // Output 9 gives index 2 x 8 = 16. "one 1349" expects a single byte of 1 in the tracker.
    QTest::newRow("extension output 9 on: no question") << "ext" << 16 << "set_ext_output 9" << false << ""
                                                         << "one 1349";
}

// A button that cannot be undone asks first, naming what it clears; a No
// sends nothing to the tracker, a Yes sends it once. The others go at once.
void tst_state_pages::buttons_ask_first()
{
#ifdef Q_OS_WIN
    QSKIP("its tracker sits on a pseudo-terminal, and Windows has none");
#endif
    QFETCH(QString, page);
    QFETCH(int, button);
    QFETCH(QString, request);
    QFETCH(bool, asks);
    QFETCH(QString, subject);
    QFETCH(QString, effect);

    LiveFixture f(36);
    QVERIFY(f.connect_device());
    const QStringList words = effect.split(' ');
    // Seeds the opposite of the expected result, four bytes of 7 before a clear and one byte of 0
    // before a switch-on, so that an untouched setting cannot pass the final comparison.
    for (const QString &id : words.mid(1))
        f.store(quint16(id.toUInt()), QByteArray(words.first() == "zero" ? 4 : 1, words.first() == "zero" ? '\x07' : '\0'));
    Page p = f.build(page);
    p.holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.holder.get()));
    const QList<QPushButton *> found = buttons(p);
    QVERIFY(button < found.size());
    QPushButton *b = found[button];
    usb_handler *engine = f.pages_engine;
    // Taken after the connection is up, whose own traffic would otherwise be counted against the
    // refused click.
    const int requests = f.stats().requests;

    if (asks) {
        f.yes = false;
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(f.questions.size(), 1);
        if (!subject.isEmpty())
            QVERIFY2(f.questions.first().contains(QStringLiteral("«%1»").arg(subject)), qPrintable(f.questions.first()));
        QVERIFY2(!engine->pending_requests().contains(request), qPrintable(engine->pending_requests().join(',')));
        // The worker gets time to send whatever the click may have queued; only then does an
        // unchanged request count show that a No sends nothing.
        wait_dispatcher_idle(engine);
        QCOMPARE(f.stats().requests, requests);
        f.yes = true;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    // Two questions for a button that asks, one answered No and one Yes, and none for the others.
    QCOMPARE(f.questions.size(), asks ? 2 : 0);
    wait_dispatcher_idle(engine);
    if (words.first() == "command") {
        // Exactly one command, although an asking button has been clicked twice by now.
        QCOMPARE(f.stats().commands, 1);
        QCOMPARE(f.stats().last_command, words.at(1).toInt());
    } else {
        for (const QString &id : words.mid(1))
            QCOMPARE(f.stored(quint16(id.toUInt())), QByteArray(words.first() == "zero" ? 4 : 1,
                                                               words.first() == "zero" ? '\0' : '\1'));
    }
}

void tst_state_pages::radio_tags()
{
    Fixture f(36);
    // As with the pages made by Fixture::build(), the parent is checked and then removed, so that
    // the unique_ptr is the one owner.
    std::unique_ptr<NRFBeaconsStateWidget> w(build_radio_tag_page(f.ctx()));
    QCOMPARE(w->parentWidget(), &f.parent);
    w->setParent(nullptr);
    QCOMPARE(w->minimumWidth(), 640);
    QCOMPARE(w->scanner_text(), QStringLiteral("состояние не известно"));
    QCOMPARE(w->authorised_text(), QStringLiteral("состояние не известно"));
    QCOMPARE(w->tag_name_text(96), QStringLiteral("Радиометка 96 "));
    for (int tag : {1, 32, 33, 96}) {
        QCOMPARE(w->tag_range_text(tag), QStringLiteral("не в зоне видимости"));
        QCOMPARE(w->tag_battery_text(tag), QStringLiteral("батарея ок"));
    }

    QVERIFY(f.data.store_param_value(1650, QByteArray(1, 1)));
    QVERIFY(f.data.store_param_value(1651, QByteArray(1, 1)));
    // Bit n stands for tag n + 1, so 0x80000001 puts tags 1 and 32 in range. The lowest bit of
    // 1654 is tag 33, and the top bit of 1657 marks the battery of tag 96 as low.
    QVERIFY(f.data.store_param_value(1652, le<quint32>(0x80000001u)));
    QVERIFY(f.data.store_param_value(1654, le<quint32>(0x1u)));
    QVERIFY(f.data.store_param_value(1657, le<quint32>(0x80000000u)));

    // Not the selected tab: a state pass leaves every label as it was.
    emit f.engine->state_updated();
    // Lets a queued update run, if there is one, so that the unchanged labels below mean
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(w->scanner_text(), QStringLiteral("состояние не известно"));
    QCOMPARE(w->tag_range_text(1), QStringLiteral("не в зоне видимости"));

    w->SetCanBeUpdated(true);
    emit f.engine->state_updated();
    // Compared with no event processing after the signal, so the labels must be up to date by the
    // time the emit returns.
    QCOMPARE(w->scanner_text(), QStringLiteral("на связи"));
    QCOMPARE(w->authorised_text(), QStringLiteral("да"));
    for (int tag : {1, 32, 33})
        QCOMPARE(w->tag_range_text(tag), QStringLiteral("в зоне видимости"));
    // Neighbours of the set bits and both sides of the 64/65 word border, where a bit shifted by
    // one would show.
    for (int tag : {2, 31, 34, 64, 65, 96})
        QCOMPARE(w->tag_range_text(tag), QStringLiteral("не в зоне видимости"));
    QCOMPARE(w->tag_battery_text(96), QStringLiteral("батарея разряжена"));
    QCOMPARE(w->tag_battery_text(32), QStringLiteral("батарея ок"));

    // Scanner states other than 1, which gave "на связи" above; 3 and 0 share one text.
    const struct {
        char scanner;
        const char *text;
    } scanner[] = {{2, "отключен в настройках"}, {3, "нет связи"}, {0, "нет связи"}};
    for (const auto &s : scanner) {
        QVERIFY(f.data.store_param_value(1650, QByteArray(1, s.scanner)));
        // Authorisation reads as yes for 1 above, and 2 must read as no.
        QVERIFY(f.data.store_param_value(1651, QByteArray(1, 2)));
        w->dataChanged();
        QCOMPARE(w->scanner_text(), QString::fromUtf8(s.text));
        QCOMPARE(w->authorised_text(), QStringLiteral("нет"));
    }

    // Deselected again: the last texts stay.
    w->SetCanBeUpdated(false);
    // Tag 1 is no longer in range in the store, yet its label keeps the old text because the page
    // is deselected.
    QVERIFY(f.data.store_param_value(1652, le<quint32>(0)));
    w->dataChanged();
    QCOMPARE(w->tag_range_text(1), QStringLiteral("в зоне видимости"));
}

void tst_state_pages::a_state_pass_does_not_rebuild()
{
    Fixture f(36);
    Page p = f.build(QStringLiteral("io"));
    QAbstractItemModel *model = p.model();
    // The address of the value item for analog input 1 is kept. If a state pass refilled the
    // model, the item would be replaced, and a view loses its expanded rows and cell widgets in
    // such a refill.
    QStandardItem *item = static_cast<QStandardItemModel *>(model)->item(0, 1);
    QVERIFY(f.data.store_param_value(1001, flt(1.5f)));
    emit f.engine->state_updated();
    QCoreApplication::processEvents();
    QCOMPARE(p.model(), model);
    QCOMPARE(static_cast<QStandardItemModel *>(model)->item(0, 1), item);
    // The new value shows although the item is the same one, since the cell reads the store when
    // it is asked for data.
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("1.5"));
}

void tst_state_pages::cells_cannot_be_edited_data()
{
    QTest::addColumn<QString>("page");
    for (const char *page : {"system", "navigation", "io", "network", "ext", "can1", "can2", "can3", "can4"})
        QTest::newRow(page) << page;
}

// A state page only shows: a double-click or an edit request on any cell, the
// cells that short rows leave out included, opens nothing and changes nothing.
void tst_state_pages::cells_cannot_be_edited()
{
    QFETCH(QString, page);
    Fixture f(36);
    Page p = f.build(page);
    p.holder->resize(900, 700);
    p.holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.holder.get()));
    // Rows inside a collapsed group have no rectangle on screen, so a double-click aimed at them
    // would miss.
    p.view->expandAll();

    auto texts = [&] {
        QStringList all;
        for_each_index(p.model(), [&](const QModelIndex &i) { all << cell(p.model(), i); });
        return all;
    };
    const QStringList before = texts();
    QStringList editable;
    for_each_index(p.model(), [&](const QModelIndex &i) {
        const QString where = QStringLiteral("%1,%2 under %3").arg(i.row()).arg(i.column()).arg(i.parent().row());
        // Compares the flags as a whole. For a cell that holds no item, QStandardItemModel by
        // itself reports it as editable, so short rows fail here unless the page's model answers
        // differently.
        if (p.model()->flags(i) != Qt::ItemIsEnabled)
            editable << where + QStringLiteral(" flags");
        // Brings the cell into the viewport first, because the click position is taken from its
        // visible rectangle.
        p.view->scrollTo(i);
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.view->visualRect(i).center());
        p.view->edit(i);
        // Whatever opened gets typed into, as a user would.
        for (QLineEdit *editor : p.view->viewport()->findChildren<QLineEdit *>()) {
            // Editors that have been closed are deleted later and may still be among the children,
            // hidden.
            if (!editor->isVisible())
                continue;
            editable << where + QStringLiteral(" editor");
            QTest::keyClicks(editor, QStringLiteral("typed"));
            // Return commits the typed text, so an editor that really writes to the model also
            // shows up in the comparison of texts below.
            QTest::keyClick(editor, Qt::Key_Return);
        }
    });
    // Collected in a list instead of compared inside the lambda, so that a failure names the
    // offending cells with row, column and parent row.
    QCOMPARE(editable, QStringList());
    QCOMPARE(texts(), before);
    QCOMPARE(p.view->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Creates the QApplication that widgets need and runs the slots. The .moc include below is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_state_pages)
#include "tst_state_pages.moc"
