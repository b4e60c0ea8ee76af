// "settings.cfg" and the connection window that keeps it.
#include "connection_window.h"
#include "server_config.h"
#include "test_user.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The bytes of the file built by hand: big-endian length in bytes of the
// UTF-16 text (0xFFFFFFFF for a null text), the UTF-16BE code units, the port.
QByteArray hand_built(const QString &address, quint16 port, bool null_text = false)
{
    QByteArray b;
    const quint32 len = null_text ? 0xFFFFFFFFu : quint32(address.size() * 2);
    for (int s = 24; s >= 0; s -= 8)
        b.append(char((len >> s) & 0xFF));
    // A null text has no code units, so its port follows the marker directly and the whole record
    // is 6 bytes.
    if (!null_text) {
        for (const QChar c : address) {
            // High byte first, whatever the byte order of the machine: the Cyrillic letter U+0441
            // becomes 04 41.
            b.append(char(c.unicode() >> 8));
            b.append(char(c.unicode() & 0xFF));
        }
    }
    // Port 25501 is 0x639D and ends the record as 63 9D.
    b.append(char(port >> 8));
    b.append(char(port & 0xFF));
    return b;
}

// A file that can't be opened gives a null array, which compares equal to an empty one. A test
// that expects an empty file therefore has to check separately that the file exists.
QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folder is made first because init() removes the user's configuration folder before
// each test. A failed QVERIFY here marks the test as failed but returns only from this helper, so
// the caller goes on. The bytes are on disk at return, since the local QFile closes as it goes out
// of scope.
void write_bytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Where the user's relay address is kept: beside the window's user settings.
QString user_file()
{
    // Worked out anew on each call, so it follows the home folder and test mode that
    // initTestCase() sets up; a constant initialised at load time would hold the developer's real
    // path.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Pexo/pexo-configurator/settings.cfg");
}

// Where earlier versions kept it: the working directory.
const QString kOldFile = QStringLiteral("settings.cfg");

} // namespace

// Each test, and each row of a data-driven one, starts with an empty working directory and no user
// file. Tests put files in place first and then build a connection_window, because the window
// reads them in its constructor.
class TestServerConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Steps out of the temporary working folder, so the next init() doesn't delete the directory
    // the process is standing in.
    void cleanup() { QDir::setCurrent(previous_); }
    void start_with_files_data();
    void start_with_files();
    void migrated_once();
    void bytes_data();
    void bytes();
    void short_input_data();
    void short_input();
    void first_run_creates_empty_file();
    void usb_leaves_file_alone();
    void tcp_saves_and_next_run_reads();
    void shorter_address_over_longer();
    void radio_buttons_enable_fields();
    void connect_button_shown_whole();
    void cancel_changes_nothing_data();
    void cancel_changes_nothing();
    void enter_connects_data();
    void enter_connects();

private:
    QTemporaryDir dir_;
    QString previous_;
};

void TestServerConfig::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The user's configuration directory of the test mode, under a home of our
    // own rather than the developer's.
    qputenv("HOME", QFile::encodeName(dir_.filePath(QStringLiteral("home"))));
    QStandardPaths::setTestModeEnabled(true);
#ifdef Q_OS_WIN
    // %LOCALAPPDATA% follows no variable: Qt's folder for tests in it.
    QVERIFY(user_file().contains(QStringLiteral("/qttest/")));
#else
    // init() deletes the folder of user_file() recursively, so the path must be proved to lie in
    // the temporary tree before any test runs. A failure here makes Qt Test skip all the test
    // functions.
    QVERIFY(user_file().startsWith(dir_.path()));
#endif
}

void TestServerConfig::init()
{
    previous_ = QDir::currentPath();
    QDir(dir_.filePath(QStringLiteral("home"))).removeRecursively();
    // Needed besides the removal of "home" where the configuration folder lies outside dir_, as on
    // Windows.
    QDir(QFileInfo(user_file()).path()).removeRecursively();
    // The window's remembered link (USB or relay) starts unset too.
    use_user_folder(dir_.filePath(QStringLiteral("home/settings")));
    QDir(dir_.filePath(QStringLiteral("work"))).removeRecursively();
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("work"))));
    // kOldFile is a relative path, so it now resolves inside the fresh "work" folder.
    QVERIFY(QDir::setCurrent(dir_.filePath(QStringLiteral("work"))));
}

// What the window shows at start, and what it leaves in the two places, with an
// old file in the working directory and the user's own file present or not.
void TestServerConfig::start_with_files_data()
{
    QTest::addColumn<QByteArray>("old_file");  // null: none
    QTest::addColumn<bool>("old_is_folder");   // a "settings.cfg" that cannot be read as a file
    QTest::addColumn<QByteArray>("user");      // null: none
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("user_after");
    // The two records differ in both address and port, so the fields show which file was read.
    const QByteArray old = hand_built(QStringLiteral("192.168.0.7"), 25501);
    const QByteArray own = hand_built(QStringLiteral("relay.example.net"), 4000);
    QTest::newRow("old file only: carried over")
        << old << false << QByteArray() << QStringLiteral("192.168.0.7") << 25501 << old;
    // The expected user file keeps the tail: carrying over copies the bytes and does not encode
    // the decoded values again.
    QTest::newRow("old file with a tail: carried over as it is")
        << old + "tail" << false << QByteArray() << QStringLiteral("192.168.0.7") << 25501 << old + "tail";
    QTest::newRow("no old file: empty")
        << QByteArray() << false << QByteArray() << QString() << 0 << QByteArray("");
    // QByteArray("") is empty but not null, so a file of zero length is written, unlike in the row
    // above where no file exists.
    QTest::newRow("empty old file: not carried over")
        << QByteArray("") << false << QByteArray() << QString() << 0 << QByteArray("");
    // The record is 4 + 22 + 2 = 28 bytes and 27 are kept, so only the low byte of the port is
    // missing. The decoder could still give the address from this, as "port cut short" in
    // short_input_data() shows, but carrying over demands a whole record.
    QTest::newRow("old file cut short: not carried over")
        << old.left(old.size() - 1) << false << QByteArray() << QString() << 0 << QByteArray("");
    QTest::newRow("old file unreadable: not carried over")
        << QByteArray() << true << QByteArray() << QString() << 0 << QByteArray("");
    QTest::newRow("user's file wins over an old one")
        << old << false << own << QStringLiteral("relay.example.net") << 4000 << own;
    QTest::newRow("user's file alone")
        << QByteArray() << false << own << QStringLiteral("relay.example.net") << 4000 << own;
}

void TestServerConfig::start_with_files()
{
    QFETCH(QByteArray, old_file);
    QFETCH(bool, old_is_folder);
    QFETCH(QByteArray, user);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QByteArray, user_after);
    // isNull() and not isEmpty(), or the row with an empty old file would write nothing and repeat
    // the row without one.
    if (!old_file.isNull())
        write_bytes(kOldFile, old_file);
    if (old_is_folder)
        QVERIFY(QDir().mkdir(kOldFile));
    if (!user.isNull())
        write_bytes(user_file(), user);

    connection_window w;
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->text(), address);
    QCOMPARE(w.findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->value(), port);
    // Checked apart from the contents, because file_bytes() would also give an empty array for a
    // missing file.
    QVERIFY(QFileInfo(user_file()).isFile());
    QCOMPARE(file_bytes(user_file()), user_after);
    // The old place is left exactly as it was.
    QCOMPARE(QFileInfo(kOldFile).isDir(), old_is_folder);
    if (old_file.isNull())
        QVERIFY(old_is_folder || !QFileInfo::exists(kOldFile));
    else
        QCOMPARE(file_bytes(kOldFile), old_file);
    // No leftovers beside the user's file.
    QCOMPARE(QDir(QFileInfo(user_file()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("settings.cfg")});
}

// Once carried over, the old file is not read again, whatever becomes of it.
void TestServerConfig::migrated_once()
{
    const QByteArray old = hand_built(QStringLiteral("192.168.0.7"), 25501);
    write_bytes(kOldFile, old);
    { connection_window first; }
    write_bytes(kOldFile, hand_built(QStringLiteral("10.0.0.1"), 1));
    connection_window second;
    QCOMPARE(second.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->text(), QStringLiteral("192.168.0.7"));
    QCOMPARE(second.findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->value(), 25501);
    QCOMPARE(file_bytes(user_file()), old);
}

void TestServerConfig::bytes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<quint16>("port");
    QTest::newRow("dotted") << QStringLiteral("127.0.0.1") << quint16(25501);
    // Both port bytes are FF, which shows up any sign extension when they are put together again.
    QTest::newRow("host name, high port") << QStringLiteral("relay.example.net") << quint16(65535);
    // Six letters give a length of 12, and each code unit has a high byte other than zero, which
    // the Latin rows can't test.
    QTest::newRow("non-Latin text") << QStringLiteral("сервер") << quint16(1);
    // Length 0 and port 0: six zero bytes, with no null marker.
    QTest::newRow("empty text") << QStringLiteral("") << quint16(0);
}

void TestServerConfig::bytes()
{
    QFETCH(QString, address);
    QFETCH(quint16, port);
    const QByteArray expected = hand_built(address, port);
    // Each direction is checked against bytes built here rather than only against the other, since
    // the same mistake in both would cancel out in a round trip.
    QCOMPARE(encode_server_config(TServerConfig{address, port}), expected);
    const TServerConfig back = decode_server_config(expected + QByteArray("tail is ignored"));
    QCOMPARE(back.address, address);
    QCOMPARE(back.port, port);
}

void TestServerConfig::short_input_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("address");
    QTest::addColumn<quint16>("port");
    // 22 bytes in all: 4 of length, 16 of text, 2 of port. The cuts below are counted from this.
    const QByteArray whole = hand_built(QStringLiteral("10.1.2.3"), 4000);
    QTest::newRow("empty") << QByteArray() << QString() << quint16(0);
    QTest::newRow("half a length") << whole.left(2) << QString() << quint16(0);
    // Leaves the length and 5 of the 16 text bytes. The two whole characters that arrived are
    // dropped, not returned as "10".
    QTest::newRow("text cut short") << whole.left(9) << QString() << quint16(0);
    // The text is complete, so the address stays; one port byte out of two counts as no port and
    // gives 0.
    QTest::newRow("port cut short") << whole.left(whole.size() - 1) << QStringLiteral("10.1.2.3") << quint16(0);
    // The bytes are FF FF FF FF 00 07: the marker must not be taken for a huge length, and the
    // port is read right after it.
    QTest::newRow("null text") << hand_built(QString(), 7, true) << QString() << quint16(7);
}

void TestServerConfig::short_input()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, address);
    QFETCH(quint16, port);
    const TServerConfig c = decode_server_config(bytes);
    QCOMPARE(c.address, address);
    QCOMPARE(c.port, port);
}

void TestServerConfig::first_run_creates_empty_file()
{
    connection_window w;
    QVERIFY(QFile::exists(user_file()));
    QCOMPARE(QFileInfo(user_file()).size(), 0);
    QVERIFY(!QFile::exists(kOldFile));
    // USB is the choice when no link is remembered, which init() arranges.
    QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("radioButton_usb_connect"))->isChecked());
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->text(), QString());
    QCOMPARE(w.findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->value(), 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("Выбор соединения"));
}

void TestServerConfig::usb_leaves_file_alone()
{
    const QByteArray stored = hand_built(QStringLiteral("192.168.0.7"), 25501);
    write_bytes(user_file(), stored);
    connection_window w;
    QSignalSpy usb(&w, &connection_window::start_connection);
    QSignalSpy relay(&w, &connection_window::sendServerParameters);
    // Shown first, so that the later check for a hidden window proves that the click closed it.
    w.show();
    w.findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
    QCOMPARE(usb.count(), 1);
    QCOMPARE(usb.at(0).at(0).value<TDeviceToConnect>().via_relay, quint8(0));
    QCOMPARE(relay.count(), 0);
    QVERIFY(!w.isVisible());
    QCOMPARE(file_bytes(user_file()), stored);
}

void TestServerConfig::tcp_saves_and_next_run_reads()
{
    {
        connection_window w;
        QSignalSpy relay(&w, &connection_window::sendServerParameters);
        // The choice made here decides which signal the connect button sends: with USB chosen it
        // is start_connection, as usb_leaves_file_alone() shows.
        w.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
        w.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->setText(QStringLiteral("10.20.30.40"));
        w.findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(31337);
        w.findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
        QCOMPARE(relay.count(), 1);
        const TServerAddress addr = relay.at(0).at(0).value<TServerAddress>();
        QCOMPARE(addr.address, QStringLiteral("10.20.30.40"));
        QCOMPARE(addr.port, quint16(31337));
    }
    QCOMPARE(file_bytes(user_file()), hand_built(QStringLiteral("10.20.30.40"), 31337));
    QVERIFY(!QFile::exists(kOldFile));
    // Built after the first window is gone, so its values can come only from the file.
    connection_window next;
    QCOMPARE(next.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->text(), QStringLiteral("10.20.30.40"));
    QCOMPARE(next.findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->value(), 31337);
}

void TestServerConfig::shorter_address_over_longer()
{
    // This record takes 74 bytes and the one that replaces it 20, so the new text must be read by
    // its own length with nothing of the longer name attached.
    write_bytes(user_file(), hand_built(QStringLiteral("a-very-long-relay-host.example.org"), 1111));
    {
        connection_window w;
        w.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
        w.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->setText(QStringLiteral("1.2.3.4"));
        w.findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(2222);
        w.findChild<QCommandLinkButton *>(QStringLiteral("commandLinkButton_connect"))->click();
    }
    const TServerConfig c = read_server_config_file(user_file());
    QCOMPARE(c.address, QStringLiteral("1.2.3.4"));
    QCOMPARE(c.port, quint16(2222));
}

void TestServerConfig::radio_buttons_enable_fields()
{
    connection_window w;
    auto *address = w.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"));
    auto *port = w.findChild<QSpinBox *>(QStringLiteral("spinBox_port"));
    QVERIFY(!address->isEnabled() && !port->isEnabled());
    w.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
    QVERIFY(address->isEnabled() && port->isEnabled());
    w.findChild<QRadioButton *>(QStringLiteral("radioButton_usb_connect"))->click();
    QVERIFY(!address->isEnabled() && !port->isEnabled());
}

// Every control of the window is drawn whole inside it.
void TestServerConfig::connect_button_shown_whole()
{
    connection_window w;
    w.show();
    // The geometry is final only once the window is laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (QWidget *child : w.findChildren<QWidget *>()) {
        // A widget's geometry is in its parent's coordinates, so only direct children can be
        // compared with w.rect(). The inner parts of a spin box, for example, are passed over.
        if (!child->isVisible() || child->parentWidget() != &w)
            continue;
        QVERIFY2(w.rect().contains(child->geometry()), qPrintable(child->objectName()));
        // Catches a control squeezed by the layout, which may lie inside the window and still be
        // cut. A widget without a size hint reports -1 and passes.
        QVERIFY2(child->height() >= child->minimumSizeHint().height(), qPrintable(child->objectName()));
    }
}

void TestServerConfig::cancel_changes_nothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape key") << true;
}

// Cancelling leaves the stored relay, the choice and the fields as they were,
// and asks for no connection.
void TestServerConfig::cancel_changes_nothing()
{
    QFETCH(bool, escape);
    const QByteArray stored = hand_built(QStringLiteral("192.168.0.7"), 25501);
    write_bytes(user_file(), stored);
    connection_window w;
    QSignalSpy usb(&w, &connection_window::start_connection);
    QSignalSpy relay(&w, &connection_window::sendServerParameters);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *address = w.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"));
    auto *port = w.findChild<QSpinBox *>(QStringLiteral("spinBox_port"));
    // The choice and both fields are changed before cancelling, so each of them has something to
    // be restored from.
    w.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
    address->setText(QStringLiteral("10.9.9.9"));
    port->setValue(4444);
    if (escape) {
        // The key goes to the address field, where the focus would be while typing, and must still
        // reach the window.
        QTest::keyClick(address, Qt::Key_Escape);
    } else {
        auto *cancel = w.findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
        cancel->click();
    }
    QVERIFY(!w.isVisible());
    QCOMPARE(usb.count(), 0);
    QCOMPARE(relay.count(), 0);
    QCOMPARE(file_bytes(user_file()), stored);
    // The same window is shown again, not a new one, so the old values must have been put back in
    // its own controls.
    w.show();
    QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("radioButton_usb_connect"))->isChecked());
    QVERIFY(!address->isEnabled());
    QCOMPARE(address->text(), QStringLiteral("192.168.0.7"));
    QCOMPARE(port->value(), 25501);
}

void TestServerConfig::enter_connects_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::newRow("Return in the address") << QStringLiteral("lineEdit_address") << int(Qt::Key_Return);
    QTest::newRow("Enter in the address") << QStringLiteral("lineEdit_address") << int(Qt::Key_Enter);
    QTest::newRow("Return in the port") << QStringLiteral("spinBox_port") << int(Qt::Key_Return);
    // The part after the slash is no object name: enter_connects() takes it to mean the line edit
    // inside the spin box, which is where typed keys really land.
    QTest::newRow("Return in the port's text") << QStringLiteral("spinBox_port/text") << int(Qt::Key_Return);
}

// Enter in the address or the port connects, as the button does.
void TestServerConfig::enter_connects()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    connection_window w;
    QSignalSpy relay(&w, &connection_window::sendServerParameters);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp_connect"))->click();
    w.findChild<QLineEdit *>(QStringLiteral("lineEdit_address"))->setText(QStringLiteral("10.20.30.40"));
    w.findChild<QSpinBox *>(QStringLiteral("spinBox_port"))->setValue(31337);
    // Takes the part before the slash, or the whole string when there is none: "spinBox_port/text"
    // gives "spinBox_port".
    QWidget *target = w.findChild<QWidget *>(field.section(QLatin1Char('/'), 0, 0));
    if (field.endsWith(QLatin1String("/text")))
        target = target->findChild<QLineEdit *>();
    QTest::keyClick(target, Qt::Key(key));
    // Exactly one: a key handled by both the field and the window's button would ask for two
    // connections.
    QCOMPARE(relay.count(), 1);
    const TServerAddress addr = relay.at(0).at(0).value<TServerAddress>();
    QCOMPARE(addr.address, QStringLiteral("10.20.30.40"));
    QCOMPARE(addr.port, quint16(31337));
    QVERIFY(!w.isVisible());
    QCOMPARE(file_bytes(user_file()), hand_built(QStringLiteral("10.20.30.40"), 31337));
}

QTEST_MAIN(TestServerConfig)
#include "tst_server_config.moc"
