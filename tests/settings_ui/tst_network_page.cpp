// The network page and the transmission settings: what a server's widgets
// show for stored bytes and store for what is typed, the SIM card lines, the
// rows of the transmission page per device type and language, and that the
// transmission page built late leaves exactly the bytes an early one does.
#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "line_edit_widget.h"
#include "param_dictionary.h"
#include "server_settings_widget.h"
#include "settings_pages.h"
#include "text_codec.h"
#include "translation_settings_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include "settings_fixtures.h"
#include "typing.h"

#include <memory>

namespace {

// Stands in for the main window: the refresh signal.
class Window : public QObject
{
    Q_OBJECT
signals:
    // Widgets do not see bytes written straight into DeviceData; a test emits this after such a
    // write, and the connected page reads the image again.
    void update_set_views();
};


// The network page of one device type over its own image.
struct NetworkPage {
    // With build_now false the image is ready but no widget exists yet, so a test can store bytes
    // first and see what a freshly built page makes of them.
    explicit NetworkPage(int type, bool build_now = true)
    {
        data.apply_device_type(type);
        ctx.data = &data;
        ctx.caps = data.caps();
        // The page knows the window only through this callback, so it has to be in ctx before
        // build() runs.
        ctx.on_refresh = refresh_on(&window, &Window::update_set_views);
        if (build_now)
            build();
    }
    // May be called again on the same image to rebuild the page. reset() deletes the previous
    // owner, so ctx.model_owner must be pointed at the new one before the page is built. Widget
    // pointers taken from the earlier build must be fetched again.
    void build()
    {
        owner.reset(new QObject);
        ctx.model_owner = owner.get();
        settings_pages::build_network_page(&view, ctx);
    }
    // Top-level row 0 holds the servers and row 1 the SIM cards; their widgets sit on the child
    // rows.
    QModelIndex section(int row) const { return view.model()->index(row, 0); }
    // The cast gives null when the row holds no ServerSettingsWidget, so a caller can check the
    // result instead of using a wrong type.
    ServerSettingsWidget *server(int i) const
    {
        return qobject_cast<ServerSettingsWidget *>(view.indexWidget(view.model()->index(i, 0, section(0))));
    }
    QWidget *sim(int k) const { return view.indexWidget(view.model()->index(k, 0, section(1))); }
    // Finds the line by its visible label, so the text must be in the language the page was built
    // in. Returns null when no line of the card has that label; the card itself must exist.
    line_edit_widget *sim_line(int k, const QString &label) const
    {
        for (line_edit_widget *w : sim(k)->findChildren<line_edit_widget *>())
            if (w->label()->text() == label)
                return w;
        return nullptr;
    }

    // Members are destroyed in reverse order: the view first, then the model owner, the context,
    // the window and last the image. The widgets hold on to the image and the window's signal, so
    // keep data and window declared before view.
    DeviceData data;
    Window window;
    SettingsPageContext ctx;
    std::unique_ptr<QObject> owner;
    QTreeView view;
};

// The settings blob without its first 24 bytes. Tests compare this part of two images, and
// apply_setting_records() takes it to copy one image's settings into another.
QByteArray records(const DeviceData &d)
{
    return d.build_settings_blob().mid(24);
}

} // namespace

// QtTest runs the private slots in the order declared here, and calls a slot ending in _data first
// to get the rows for the test of that name. Each test makes its own image and widgets, so none
// depends on what another left behind.
class TestNetworkPage : public QObject
{
    Q_OBJECT

private slots:
    void page_per_type_data();
    void page_per_type();
    void sim_card_lines();
    void protocol_data();
    void protocol();
    void use_pin_data();
    void use_pin();
    void period_data();
    void period();
    void server_pin_line_data();
    void server_pin_line();
    void address_and_terminal_id();
    void transmission_rows_data();
    void transmission_rows();
    void transmission_columns_data();
    void transmission_columns();
    void transmission_edits_land_in_the_image();
    void transmission_headings_and_names_stay_in_view();
    void transmission_row_given_back_keeps_its_number();
    void transmission_strips_go_with_their_page();
    void transmission_built_late_gives_the_same_bytes_data();
    void transmission_built_late_gives_the_same_bytes();
    void transmission_install_replaces_the_previous();
    void english_texts();
};

void TestNetworkPage::page_per_type_data()
{
    QTest::addColumn<int>("type");
    // One row per device type, named by its number, so a failure names the type at once.
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

void TestNetworkPage::page_per_type()
{
    QFETCH(int, type);
    NetworkPage p(type);
    const TDeviceCaps &caps = p.ctx.caps;
    const QAbstractItemModel *m = p.view.model();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->columnCount(), 4);
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("Настройки серверов мониторинга"));
    QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("Настройки сети"));
    QCOMPARE(m->rowCount(p.section(0)), int(caps.server_count));
    // The section's child rows must match the capabilities of the type: one per server here, one
    // per SIM card below.
    QCOMPARE(m->rowCount(p.section(1)), int(caps.sim_count));
    QCOMPARE(p.view.columnWidth(0), 700);
    // Only column 0 holds anything: the others are hidden, so no empty column widens the page.
    for (int c = 1; c < 4; ++c)
        QVERIFY(p.view.isColumnHidden(c));
    for (int i = 0; i < caps.server_count; ++i) {
        ServerSettingsWidget *s = p.server(i);
        QVERIFY(s);
        QCOMPARE(s->server(), quint8(i));
        // Only direct children are searched, because the nested line widgets have labels of their
        // own. The heading counts from 1 while server() counts from 0: server 0 is headed
        // "Настройки сервера 1".
        QCOMPARE(s->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly)->text(),
                 QStringLiteral("<b>Настройки сервера %1</b>").arg(i + 1));
    }
    for (int k = 0; k < caps.sim_count; ++k) {
        QCOMPARE(p.sim(k)->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly)->text(),
                 QStringLiteral("<b>Настройки SIM-карты %1</b>").arg(k + 1));
        QStringList labels;
        for (line_edit_widget *w : p.sim(k)->findChildren<line_edit_widget *>())
            labels << w->label()->text();
        // findChildren() lists children in order, so this checks the sequence of the lines too.
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(labels, (QStringList{QStringLiteral("APN:"), QStringLiteral("Имя пользователя:"),
                                      QStringLiteral("Пароль:"), QStringLiteral("Код запроса баланса SIM:")}));
    }
}

// Every line of the second SIM card stores into that card's records, cut to
// its field and kept NUL-terminated; a refresh shows what the image holds.
void TestNetworkPage::sim_card_lines()
{
    // The test writes to card index 1, so it needs a type with two SIM cards; the next line makes
    // sure that this one has them.
    NetworkPage p(38);
    QCOMPARE(int(p.ctx.caps.sim_count), 2);
    // length leaves out the terminating NUL, which sits at offset + length. In record 3002 the
    // name field is bytes 0..28 with its NUL at 29, the user name 30..44 with its NUL at 45, the
    // password 46..60 with its NUL at 61. The first two typed texts are one field too long on
    // purpose: 34 characters for 29 bytes, and 16 for 15.
    const struct {
        const char *label;
        QString typed;
        quint16 id;
        int offset, length;
    } lines[] = {
        {"APN:", QStringLiteral("internet.mts.ru.very.long.apn.name"), 3002, 0, 29},
        {"Имя пользователя:", QStringLiteral("пользователь-mts"), 3002, 30, 15},
        {"Пароль:", QStringLiteral("secret"), 3002, 46, 15},
        {"Код запроса баланса SIM:", QStringLiteral("*100#"), 3003, 0, 7},
    };
    // Taken before any typing, so that a line writing into the wrong card's records shows up at
    // the end.
    const QByteArray first_card = p.data.setting(3002, 0) + p.data.setting(3003, 0);
    for (const auto &l : lines) {
        line_edit_widget *w = p.sim_line(1, QString::fromUtf8(l.label));
        QVERIFY2(w, l.label);
        type_into(w->editor(), l.typed);
        // The limit is counted in cp1251 bytes, one per Cyrillic letter, so "пользователь-mts"
        // loses only its last letter.
        const QByteArray encoded = encode_cp1251(l.typed).left(l.length);
        const QByteArray record = p.data.setting(l.id, 1);
        // The rest of the field must be zero: "secret" takes 6 of 15 bytes and 9 zeros follow, so
        // nothing of a longer earlier text could remain.
        QCOMPARE(record.mid(l.offset, l.length), encoded + QByteArray(l.length - encoded.size(), '\0'));
        QCOMPARE(record.at(l.offset + l.length), '\0');
    }
    QCOMPARE(p.data.setting(3002, 0) + p.data.setting(3003, 0), first_card);

    // The size is given because the literal holds NULs; without it the array would end after the 5
    // visible characters and not fill the 8-byte record.
    QVERIFY(p.data.set_setting(3003, 1, QByteArray("#102#\0\0\0", 8)));
    emit p.window.update_set_views();
    QCOMPARE(p.sim_line(1, QStringLiteral("Код запроса баланса SIM:"))->editor()->text(), QStringLiteral("#102#"));
}

void TestNetworkPage::protocol_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    // The combo index to choose, which is also the byte expected in the image afterwards.
    QTest::addColumn<int>("chosen");
    QTest::newRow("PEXO, then off") << 3 << QStringLiteral("PEXO") << 0;
    QTest::newRow("off, then WIALON COMBINE") << 0 << QStringLiteral("Выключен") << 5;
    QTest::newRow("EGTS, then NDTP") << 1 << QStringLiteral("EGTS") << 4;
    // Byte 9 matches none of the six items, so the combo shows an empty text and the byte must
    // survive the build; only choosing item 2 replaces it.
    QTest::newRow("unknown, kept until chosen") << 9 << QString() << 2;
}

void TestNetworkPage::protocol()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, chosen);
    // Two servers are tried, so that a widget bound to a fixed record instead of its own server's
    // would fail in one of the rounds.
    for (quint8 server : {0, 3}) {
        NetworkPage p(36, false);
        // The protocol is byte 34 of the server's record 3001, after the address and the two
        // period bytes. It is written before build() so the combo meets it when it is made.
        QVERIFY(p.data.write_setting_part(p.data.find_setting(3001, server), 34, QByteArray(1, char(stored))));
        p.build();
        QComboBox *combo = p.server(server)->protocol()->combo_box();
        QCOMPARE(combo->count(), 6);
        QCOMPARE(combo->currentText(), shown);
        // Showing the value must not write: a stored 9 is still 9 here, though no item stands for
        // it.
        QCOMPARE(p.data.setting(3001, server).at(34), char(stored));
        combo->setCurrentIndex(chosen);
        QCOMPARE(p.data.setting(3001, server).at(34), char(chosen));
        // The other servers keep theirs.
        QCOMPARE(p.data.setting(3001, server ^ 1).at(34), '\0');
    }
}

void TestNetworkPage::use_pin_data()
{
    // The first column is the raw byte of record 3006, the second whether the box shows it as
    // ticked.
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("0: never chosen") << 0 << false;
    QTest::newRow("1: not used") << 1 << false;
    QTest::newRow("2: used") << 2 << true;
    QTest::newRow("7: used") << 7 << true;
}

// The stored byte is shown and kept as it is through refreshes and rebuilds,
// whatever was shown before, until the box is used: ticked 2, unticked 1.
void TestNetworkPage::use_pin()
{
    QFETCH(int, stored);
    QFETCH(bool, ticked);
    NetworkPage p(36);
    ServerSettingsWidget *s = p.server(1);
    // The box is first brought to unticked by 0, to ticked by 2, then to unticked by 1, so that
    // the stored value is shown both with and without a change of the tick. A change made by a
    // refresh must not be taken for a user's click and written back.
    for (int before : {0, 2, 1}) {
        // A download replaces whatever the box showed.
        QVERIFY(p.data.set_setting(3006, 1, QByteArray(1, char(before))));
        emit p.window.update_set_views();
        QVERIFY(p.data.set_setting(3006, 1, QByteArray(1, char(stored))));
        emit p.window.update_set_views();
        QCOMPARE(s->use_pin()->isChecked(), ticked);
        // The PIN can be edited only while the box is ticked.
        QCOMPARE(s->pin()->editor()->isEnabled(), ticked);
        // The byte stays exactly as stored: 7 shows as ticked but is not turned into 2.
        QCOMPARE(p.data.setting(3006, 1), QByteArray(1, char(stored)));
    }
    p.build();
    // build() has replaced the widgets, so the earlier pointer must not be used any more.
    s = p.server(1);
    QCOMPARE(s->use_pin()->isChecked(), ticked);
    QCOMPARE(p.data.setting(3006, 1), QByteArray(1, char(stored)));

    // Clicks do write, and only 1 or 2. A stored 7 goes to 1 and then 2; a stored 0 goes to 2 and
    // then 1, so neither comes back to its first value.
    s->use_pin()->click();
    QCOMPARE(p.data.setting(3006, 1), QByteArray(1, char(ticked ? 1 : 2)));
    QCOMPARE(s->pin()->editor()->isEnabled(), !ticked);
    s->use_pin()->click();
    QCOMPARE(p.data.setting(3006, 1), QByteArray(1, char(ticked ? 2 : 1)));
    QCOMPARE(s->pin()->editor()->isEnabled(), ticked);
    // The clicks were on server 1; server 0 still has its initial byte.
    QCOMPARE(p.data.setting(3006, 0), QByteArray(1, '\0'));
}

void TestNetworkPage::period_data()
{
    // Stored and kept are the two bytes as they lie in the record, low byte first: e8fd is 0xFDE8,
    // 65000.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("0: permanent connection") << QByteArray::fromHex("0000") << false << QString() << QByteArray::fromHex("0000");
    QTest::newRow("1") << QByteArray::fromHex("0100") << true << QStringLiteral("1") << QByteArray::fromHex("0100");
    QTest::newRow("65000") << QByteArray::fromHex("e8fd") << true << QStringLiteral("65000") << QByteArray::fromHex("e8fd");
    // One above the limit, e9fd or 65001, is shown as 65000 and also rewritten in the image as
    // e8fd.
    QTest::newRow("65001: the largest period") << QByteArray::fromHex("e9fd") << true << QStringLiteral("65000")
                                               << QByteArray::fromHex("e8fd");
    QTest::newRow("65535: the largest period") << QByteArray::fromHex("ffff") << true << QStringLiteral("65000")
                                               << QByteArray::fromHex("e8fd");
}

void TestNetworkPage::period()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, ticked);
    QFETCH(QString, shown);
    QFETCH(QByteArray, kept);
    NetworkPage p(36, false);
    // The period is bytes 32 and 33 of the record, between the address and the protocol byte.
    QVERIFY(p.data.write_setting_part(p.data.find_setting(3001, 2), 32, stored));
    // Called after the bytes are written and before the page is built, so the widgets are made
    // over an image whose settings have already arrived.
    settings_arrive(p.data);
    p.build();
    check_edit_widget *period = p.server(2)->period();
    QCOMPARE(period->label()->text(), QStringLiteral("Выходить на связь с периодом, мин."));
    QCOMPARE(period->check_box()->isChecked(), ticked);
    // For a stored 0 the spin box shows an empty text, not "0"; that is why the text is compared
    // and not the value.
    QCOMPARE(period->spin_box()->text(), shown);
    QCOMPARE(p.data.setting(3001, 2).mid(32, 2), kept);

    // Unticked is a permanent connection; ticked, a period of 1..65000.
    if (ticked)
        period->check_box()->click();
    // Both kinds of row are unticked by now, so the image must hold 0 whatever was stored at
    // first.
    QCOMPARE(p.data.setting(3001, 2).mid(32, 2), QByteArray::fromHex("0000"));
    // Ticking has to put a usable period into the image at once, since 0 would still mean a
    // permanent connection. Which number it is does not matter here, only its range.
    period->check_box()->click();
    // Low byte first. The casts to quint8 matter where char is signed: 0xe8 would otherwise become
    // negative and its sign bits would spoil the result.
    const quint16 now = quint16(quint8(p.data.setting(3001, 2).at(32)) | quint8(p.data.setting(3001, 2).at(33)) << 8);
    QVERIFY(now >= 1 && now <= 65000);
    // Selected first so that the typed digits replace the number instead of being added to it.
    period->spin_box()->selectAll();
    QTest::keyClicks(period->spin_box(), QStringLiteral("70000"));
    // 70000 is above the limit. The test leaves open how the box refuses it and checks only that
    // no larger value gets in.
    QVERIFY(period->spin_box()->value() <= 65000);
    period->spin_box()->setValue(64999);
    // 64999 is 0xFDE7, stored low byte first as e7 fd.
    QCOMPARE(p.data.setting(3001, 2).mid(32, 2), QByteArray::fromHex("e7fd"));
    // The address and the protocol around it stay.
    QCOMPARE(p.data.setting(3001, 2).left(32), QByteArray(32, '\0'));
    QCOMPARE(p.data.setting(3001, 2).at(34), '\0');
}

void TestNetworkPage::server_pin_line_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("stored");
    // The record is 5 bytes, four digits and a zero. The size is passed because the literal
    // contains that zero.
    QTest::newRow("four digits") << QStringLiteral("1234") << QStringLiteral("1234") << QByteArray("1234\0", 5);
    QTest::newRow("five digits: the fifth refused") << QStringLiteral("98765") << QStringLiteral("9876")
                                                    << QByteArray("9876\0", 5);
    // A refused letter does not end the input: from "1a2b" the digits 1 and 2 are both taken, and
    // the free bytes are zero.
    QTest::newRow("letters refused") << QStringLiteral("1a2b") << QStringLiteral("12") << QByteArray("12\0\0\0", 5);
    QTest::newRow("empty: four zero bytes") << QString() << QString() << QByteArray(5, '\0');
}

void TestNetworkPage::server_pin_line()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, stored);
    NetworkPage p(36, false);
    // An old PIN is there first, so the rows also show that new input replaces it in full; with an
    // empty row, all five bytes must become zero.
    QVERIFY(p.data.set_setting(3007, 3, QByteArray("5555\0", 5)));
    // With 2 the PIN counts as used and its editor is enabled; a disabled editor would not take
    // the typing below.
    QVERIFY(p.data.set_setting(3006, 3, QByteArray(1, char(2))));
    p.build();
    line_edit_widget *pin = p.server(3)->pin();
    QCOMPARE(pin->label()->text(), QStringLiteral("Использовать PIN для этого сервера:"));
    QCOMPARE(pin->editor()->text(), QStringLiteral("5555"));
    type_into(pin->editor(), typed);
    QCOMPARE(pin->editor()->text(), shown);
    QCOMPARE(p.data.setting(3007, 3), stored);
}

void TestNetworkPage::address_and_terminal_id()
{
    NetworkPage p(36, false);
    // Beyond the identifier's range: brought into range when it arrives.
    QVERIFY(p.data.set_setting(3005, 1, QByteArray::fromHex("ffffffff")));
    // 39 30 00 00 is 0x3039 low byte first, 12345: a value in range that must arrive and be shown
    // without change.
    QVERIFY(p.data.set_setting(3005, 2, QByteArray::fromHex("39300000")));
    settings_arrive(p.data);
    p.build();
    QCOMPARE(p.data.setting(3005, 1), QByteArray::fromHex("00943577"));  // 2000000000
    QCOMPARE(p.server(2)->terminal_id()->spin_box()->value(), 12345);
    QCOMPARE(p.data.setting(3005, 2), QByteArray::fromHex("39300000"));
    // The largest identifier, 2000000000 or 0x77359400, is accepted as it is and lies in the image
    // as 00 94 35 77.
    p.server(2)->terminal_id()->spin_box()->setValue(2000000000);
    QCOMPARE(p.data.setting(3005, 2), QByteArray::fromHex("00943577"));

    // The address takes 31 bytes; the record's byte 31 stays 0 and the period
    // after it is untouched.
    QVERIFY(p.data.write_setting_part(p.data.find_setting(3001, 0), 32, QByteArray::fromHex("3c00")));
    // The period just written, 3c00 or 60 minutes, is there as a marker: an address running past
    // its field would change it.
    emit p.window.update_set_views();
    line_edit_widget *address = p.server(0)->address();
    QVERIFY(!address->editor()->toolTip().isEmpty());
    type_into(address->editor(), QStringLiteral("monitoring.example-company.ru:20100"));
    // The typed address has 35 characters; the first 31 are kept, up to the first digit of the
    // port, and byte 31 stays zero.
    QCOMPARE(p.data.setting(3001, 0).left(32), QByteArray("monitoring.example-company.ru:2") + QByteArray(1, '\0'));
    QCOMPARE(p.data.setting(3001, 0).mid(32, 2), QByteArray::fromHex("3c00"));
    type_into(address->editor(), QStringLiteral("195.12.4.7:5555"));
    // A shorter address must also clear the tail of the longer one before it: 15 characters and 17
    // zeros make up the 32 bytes.
    QCOMPARE(p.data.setting(3001, 0).left(32), QByteArray("195.12.4.7:5555") + QByteArray(17, '\0'));
}

void TestNetworkPage::transmission_rows_data()
{
    QTest::addColumn<int>("type");
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

// One row per parameter the device type has, in dictionary order, but for the
// position values that always travel; every group heading always.
void TestNetworkPage::transmission_rows()
{
    QFETCH(int, type);
    DeviceData data;
    data.apply_device_type(type);
    // The second argument selects the language of the names: with 0 they are compared with name_ru
    // below, and english_texts() passes 1 and compares with name_en.
    TranslationSettingsWidget w(&data, 0);
    // The page is not shown in this test, so its rows have to be built by hand.
    w.build_rows();

    // Worked out from the dictionary and the device type alone, independently of the widget, so
    // that a missing, extra or misplaced row shows as a difference.
    QList<quint16> expected;
    const TParamInfo *table = param_table();
    for (int i = 1; i < kParamCount; ++i) {
        const quint16 u = table[i].id;
        if (data.parameter_applicable(u) && (u < 101 || u > 105))
            expected << u;
    }
    QList<quint16> ids;
    QStringList headings;
    // A row with id 0 is a group heading and has a name only; the others carry the id of their
    // parameter.
    for (const TranslationSettingsWidget::Row &row : w.rows()) {
        if (row.id) {
            ids << row.id;
            QLabel *name = w.name_label(row.id);
            QVERIFY(name);
            // The name as the dictionary has it; a very long one cut short, whole in its tooltip.
            const QString full = QString::fromUtf8(find_param(row.id)->name_ru);
            // A shortened name ends in an ellipsis; what precedes it must be the beginning of the
            // full name. Names of up to 30 characters may not be shortened.
            if (name->text() != full) {
                QVERIFY2(name->text().endsWith(QChar(0x2026)), qPrintable(name->text()));
                QVERIFY(full.startsWith(name->text().chopped(1)));
                QCOMPARE(name->toolTip(), full);
                QVERIFY(full.size() > 30);
            }
        } else {
            headings << row.name;
        }
    }
    QCOMPARE(ids, expected);
    QCOMPARE(headings, (QStringList{QStringLiteral("<b>Системные датчики</b>"),
                                    QStringLiteral("<b>Навигационные датчики</b>"), QStringLiteral("<b>Входы/выходы</b>"),
                                    QStringLiteral("<b>Датчики сотовой сети</b>"), QStringLiteral("<b>Датчики CAN-шины</b>"),
                                    QStringLiteral("<b>Датчики Carrier DataCold</b>"),
                                    QStringLiteral("<b>Датчики Радиометок</b>"),
                                    QStringLiteral("<b>Датчики весов Тензо-М</b>")}));
    // A type without CAN shows the CAN heading with no row under it.
    const auto &rows = w.rows();
    // If the heading is not found, can equals rows.size() and the check that follows stops the
    // test before anything is read past the end.
    const int can = int(std::find_if(rows.begin(), rows.end(),
                                     [](const TranslationSettingsWidget::Row &r) {
                                         return r.name == QStringLiteral("<b>Датчики CAN-шины</b>");
                                     }) - rows.begin());
    QVERIFY(can + 1 < rows.size());
    // Id 0 right after the heading means that the next group begins there. That must be so exactly
    // when the type has none of the four kinds of CAN parameters.
    QCOMPARE(rows[can + 1].id == 0, !data.caps().has_can_values && !data.caps().has_can_lamps &&
                                        !data.caps().has_can_states && !data.caps().has_can_special);
    // The column headings.
    QStringList columns;
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->text().startsWith(QStringLiteral("<b>Передача")) || l->text() == QStringLiteral("<b>Наименование датчика</b>"))
            columns << l->text();
    QCOMPARE(columns, (QStringList{QStringLiteral("<b>Наименование датчика</b>"), QStringLiteral("<b>Передача с треком</b>"),
                                   QStringLiteral("<b>Передача с периодом</b>"),
                                   QStringLiteral("<b>Передача при изменении</b>")}));
}

void TestNetworkPage::transmission_columns_data()
{
    QTest::addColumn<int>("id");
    // Two flags for the third column: whether it has a box at all, and whether a number goes with
    // the box.
    QTest::addColumn<bool>("change_check");
    QTest::addColumn<bool>("change_spin");
    QTest::newRow("2 firmware version: text, a flag") << 2 << true << false;
    QTest::newRow("9 uptime: none") << 9 << false << false;
    QTest::newRow("10 current time: none") << 10 << false << false;
    QTest::newRow("13 black box 1: none") << 13 << false << false;
    QTest::newRow("16 black box 4: none") << 16 << false << false;
    QTest::newRow("11 operation mode") << 11 << true << true;
    QTest::newRow("17 server 1 connection") << 17 << true << true;
    QTest::newRow("1001 analog input 1") << 1001 << true << true;
}

// Columns 1 and 2 work alike for every parameter; column 3 depends on it.
void TestNetworkPage::transmission_columns()
{
    QFETCH(int, id);
    QFETCH(bool, change_check);
    QFETCH(bool, change_spin);
    DeviceData data;
    data.apply_device_type(36);
    const quint16 u = quint16(id);
    // Record 3004 has one entry per parameter: byte 0 the track flag, bytes 1 and 2 the period,
    // byte 3 the value for changes. Here they are 5, 1000 (0x03E8) and 9, chosen so that a flag
    // brought to 0 or 1 can be told from one left alone.
    QVERIFY(data.set_setting(3004, u, QByteArray::fromHex("05e80309")));
    // Must come before the widget is made: the expected bytes below are those of settings that
    // have arrived, with the track flag 5 turned into 1.
    settings_arrive(data);
    TranslationSettingsWidget w(&data, 0);
    w.build_rows();
    // Cells count from 1 because column 0 is the name. A null pointer means that the parameter has
    // no control in that column.
    check_edit_widget *track = w.cell(u, 1), *period = w.cell(u, 2), *change = w.cell(u, 3);
    QVERIFY(track && period);
    QVERIFY(track->check_box() && !track->spin_box());
    QVERIFY(period->check_box() && period->spin_box());
    QCOMPARE(period->spin_box()->minimum(), 1);
    QCOMPARE(period->spin_box()->maximum(), 65535);
    QCOMPARE(bool(change), change_check);
    if (change) {
        QVERIFY(change->check_box());
        QCOMPARE(bool(change->spin_box()), change_spin);
        if (change_spin)
            QCOMPARE(change->spin_box()->maximum(), 255);
    }
    QVERIFY(!track->check_box()->toolTip().isEmpty());

    // As arrived: the track flag is a 0/1 flag, the period as it was, the change
    // byte a 0/1 flag for a text, untouched where there is no column.
    QCOMPARE(track->check_box()->isChecked(), true);
    QCOMPARE(period->spin_box()->value(), 1000);
    // 9 stays where there is a number or no column at all; only a box without a number, as for
    // parameter 2, turns it into 1.
    const char change_byte = change ? (change_spin ? '\x09' : '\x01') : '\x09';
    QCOMPARE(data.setting(3004, u), QByteArray::fromHex("01e803") + QByteArray(1, change_byte));

    track->check_box()->click();
    period->spin_box()->setValue(600);
    // The click clears the track flag, and 600 is 0x0258, stored as 58 02. The last byte must not
    // move.
    QCOMPARE(data.setting(3004, u), QByteArray::fromHex("005802") + QByteArray(1, change_byte));
    period->check_box()->click();
    QCOMPARE(data.setting(3004, u).mid(1, 2), QByteArray::fromHex("0000"));
    if (change) {
        // The change byte was 9 or 1, so the box was ticked and this click unticks it, which
        // stores 0.
        change->check_box()->click();
        QCOMPARE(data.setting(3004, u).at(3), '\0');
    }
}

// A refresh shows what a download brought; the edits go into the records of
// the parameters they belong to and nowhere else.
void TestNetworkPage::transmission_edits_land_in_the_image()
{
    Window window;
    DeviceData data;
    data.apply_device_type(36);
    QScrollArea area;
    TranslationSettingsWidget *w = TranslationSettingsWidget::install(&area, &data, 0, refresh_on(&window, &Window::update_set_views));
    QCOMPARE(area.widget(), w);
    QCOMPARE(w->styleSheet(), QStringLiteral("QWidget { background-color: white;}"));
    area.resize(900, 400);
    area.show();
    // The show event has to be delivered first; the page builds its rows when it is shown.
    QCoreApplication::processEvents();
    QVERIFY(w->rows_built());
    // Rows far down get their widgets when scrolled to.
    QVERIFY(!w->cell(2003, 1));
    // Brings the row into view and so gives it widgets; cell() returns null for a row that has
    // none.
    w->show_row(2003);
    QVERIFY(w->cell(2003, 1));
    QVERIFY(w->cell(2003, 1)->isVisible());
    w->show_row(1041);
    // Taken after the page was built and before the first edit, as the base for the expected image
    // at the end.
    const QByteArray before = records(data);
    w->cell(1041, 3)->check_box()->click();
    w->cell(1041, 3)->spin_box()->setValue(17);
    // Ticking the box and entering 17 changes only byte 3 (0x11); the track flag and the period
    // stay 0.
    QCOMPARE(data.setting(3004, 1041), QByteArray::fromHex("00000011"));
    // Written past the widgets: track flag on, period 0x012C or 300, no sending on change. The
    // widgets show it only after the refresh below.
    QVERIFY(data.set_setting(3004, 1041, QByteArray::fromHex("012c0100")));
    QVERIFY(data.set_setting(3004, 2003, QByteArray::fromHex("00000002")));
    emit window.update_set_views();
    QCOMPARE(w->cell(1041, 1)->check_box()->isChecked(), true);
    QCOMPARE(w->cell(1041, 2)->spin_box()->value(), 300);
    QCOMPARE(w->cell(1041, 3)->check_box()->isChecked(), false);
    w->show_row(2003);
    QCOMPARE(w->cell(2003, 3)->spin_box()->value(), 2);

    // The earlier 17 does not appear, since the later write to the same record replaced it.
    // Comparing all records proves that neither the edits nor the refresh touched any other
    // parameter.
    DeviceData expected;
    expected.apply_device_type(36);
    expected.apply_setting_records(before);
    expected.set_setting(3004, 1041, QByteArray::fromHex("012c0100"));
    expected.set_setting(3004, 2003, QByteArray::fromHex("00000002"));
    QCOMPARE(records(data), records(expected));
}

// A number typed, its box unticked, the row scrolled far away (its widgets
// given back) and back again: ticked, the box gives the number typed; a
// refresh resets it as it does on a row that stayed.
void TestNetworkPage::transmission_row_given_back_keeps_its_number()
{
    Window window;
    DeviceData data;
    data.apply_device_type(36);
    QScrollArea area;
    TranslationSettingsWidget *w = TranslationSettingsWidget::install(&area, &data, 0, refresh_on(&window, &Window::update_set_views));
    area.resize(900, 400);
    area.show();
    QCoreApplication::processEvents();
    // Reads the period from the image, not from the widget, low byte first from bytes 1 and 2 of
    // the record.
    auto period = [&] { return quint16(quint8(data.setting(3004, 1041).at(1)) | quint8(data.setting(3004, 1041).at(2)) << 8); };
    // In the first round 500 must be remembered; in the second a refresh while the row is out of
    // view must make the page forget it.
    for (const bool refresh : {false, true}) {
        w->show_row(1041);
        check_edit_widget *cell = w->cell(1041, 2);
        QVERIFY(cell);
        if (!cell->check_box()->isChecked())
            cell->check_box()->click();
        cell->spin_box()->setValue(500);
        QCOMPARE(period(), quint16(500));
        // Unticking stores 0, so from here on the image no longer knows the 500. Only the page can
        // bring it back.
        cell->check_box()->click();
        QCOMPARE(period(), quint16(0));
        w->show_row(2003);
        // The widgets are not necessarily gone at once, so the check is repeated while events are
        // processed. After this the pointer in cell must not be used.
        QTRY_VERIFY(!w->cell(1041, 2));
        if (refresh)
            emit window.update_set_views();
        w->show_row(1041);
        QVERIFY(w->cell(1041, 2));
        QVERIFY(!w->cell(1041, 2)->check_box()->isChecked());
        QCOMPARE(period(), quint16(0));
        w->cell(1041, 2)->check_box()->click();
        // Without a refresh the typed 500 returns; after one, the box starts from its minimum.
        QCOMPARE(period(), refresh ? quint16(w->cell(1041, 2)->spin_box()->minimum()) : quint16(500));
        // Leaves the row unticked with period 0, the state in which the next round expects to
        // start.
        w->cell(1041, 2)->check_box()->click();
    }
}

// Scrolled down and to the right in a small window, the page still shows its
// column headings at the top and the parameters' names at the left.
void TestNetworkPage::transmission_headings_and_names_stay_in_view()
{
    Window window;
    DeviceData data;
    data.apply_device_type(36);
    QScrollArea area;
    TranslationSettingsWidget *w = TranslationSettingsWidget::install(&area, &data, 0, refresh_on(&window, &Window::update_set_views));
    // Smaller than the grid in both directions, so that both scroll bars have somewhere to go.
    area.resize(420, 300);
    area.show();
    QCoreApplication::processEvents();
    // The strips are children of the viewport, not of the page, and are found by their object
    // names.
    auto *headings = area.viewport()->findChild<QWidget *>(QStringLiteral("frozen_headings"));
    auto *names = area.viewport()->findChild<QWidget *>(QStringLiteral("frozen_names"));
    QVERIFY(headings && names);
    // At the top left the grid shows its own.
    QVERIFY(!headings->isVisible() && !names->isVisible());

    w->show_row(2003);
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // Makes sure that the view really moved both ways; otherwise the strips would have no reason
    // to appear.
    QVERIFY(area.verticalScrollBar()->value() > 0 && area.horizontalScrollBar()->value() > 0);
    QVERIFY(headings->isVisible() && names->isVisible());
    QCOMPARE(headings->geometry().top(), 0);
    // QRect::bottom() is the last row of pixels inside the rectangle, so one is added to get the
    // height from the top.
    QCOMPARE(headings->height(), w->heading_rect(0).bottom() + 1);
    QCOMPARE(names->geometry().left(), 0);
    // At most two fifths of the view: the columns scrolled to stay in sight beside it.
    QVERIFY(names->width() > 0 && names->width() <= area.viewport()->width() * 2 / 5);
    // Above the grid: the strips are drawn over it, not under it.
    const QList<QObject *> order = area.viewport()->children();
    // The scroll area makes the page a child of its viewport, so page and strips are siblings, and
    // Qt paints later siblings over earlier ones.
    QVERIFY(order.indexOf(headings) > order.indexOf(w) && order.indexOf(names) > order.indexOf(w));
    // Each strip holds text: some dark pixels on white.
    for (QWidget *strip : {headings, names}) {
        const QImage image = strip->grab().toImage();
        // Counts pixels with a grey value under 100. More than 20 of them means that text was
        // drawn, without tying the test to a font.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        QVERIFY2(dark > 20, qPrintable(strip->objectName()));
    }
}

// The page scrolled, its strips in view, then taken out of its area and
// deleted (the window's pages are rebuilt): the strips go with it, and the
// area paints without them.
void TestNetworkPage::transmission_strips_go_with_their_page()
{
    Window window;
    DeviceData data;
    data.apply_device_type(36);
    QScrollArea area;
    TranslationSettingsWidget *w = TranslationSettingsWidget::install(&area, &data, 0, refresh_on(&window, &Window::update_set_views));
    area.resize(420, 300);
    area.show();
    QCoreApplication::processEvents();
    w->show_row(2003);
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // QPointer becomes null when its object is deleted, which is what the checks after the delete
    // rely on; a plain pointer would be left dangling.
    QPointer<QWidget> headings = area.viewport()->findChild<QWidget *>(QStringLiteral("frozen_headings"));
    QPointer<QWidget> names = area.viewport()->findChild<QWidget *>(QStringLiteral("frozen_names"));
    QVERIFY(headings && headings->isVisible() && names && names->isVisible());
    // takeWidget() hands the page over to the caller, so it must be deleted here. Being the
    // viewport's children, the strips would not go with the page through ownership alone, and they
    // must be gone without any event being processed.
    delete area.takeWidget();
    QVERIFY(!headings);
    QVERIFY(!names);
    // Grabbing forces the area to paint, so anything still trying to draw for the deleted page
    // would show itself here.
    QVERIFY(!area.grab().isNull());
}

void TestNetworkPage::transmission_built_late_gives_the_same_bytes_data()
{
    QTest::addColumn<int>("type");
    // Fixed seeds make each run use the same bytes, so a failing row can be repeated.
    QTest::addColumn<quint32>("seed");
    for (quint8 t : kDeviceTypes)
        for (quint32 seed : {1u, 2u})
            QTest::newRow(qPrintable(QStringLiteral("%1 seed %2").arg(t).arg(seed))) << int(t) << seed;
}

// The page built when first shown, against every row's widgets built at once
// over the same bytes: the same image after building, after a download and a
// refresh, and once shown the same boxes and numbers.
void TestNetworkPage::transmission_built_late_gives_the_same_bytes()
{
    QFETCH(int, type);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    DeviceData early, late;
    early.apply_device_type(type);
    late.apply_device_type(type);
    fill_randomly(early, random);
    // Only early is filled from the generator; late gets a copy, so that both start from the same
    // bytes.
    late.apply_setting_records(records(early));
    QCOMPARE(records(late), records(early));

    // At once: the rows' widgets straight over the image, as an eager page would.
    DeviceData shape;
    shape.apply_device_type(type);
    // Used only for the list of rows and their parameters, which exists before any widget is
    // built. It has its own image so that nothing it does reaches the two being compared.
    TranslationSettingsWidget layout(&shape, 0);
    Window refresh;
    std::vector<std::unique_ptr<check_edit_widget>> at_once;
    for (const TranslationSettingsWidget::Row &row : layout.rows()) {
        for (const TCheckEditParams &c : row.column) {
            if (!c.has_check && !c.has_spin)
                continue;
            TCheckEditParams p = c;
            // The copied parameters point into the image of shape; the same record, entry and
            // offset are bound to early instead.
            p.storage = SettingField(&early, c.storage.id(), c.storage.sub(), c.storage.offset());
            at_once.emplace_back(new check_edit_widget(p));
            // Stands for the refresh of an eager page: each widget reads its bytes again when the
            // signal comes.
            connect(&refresh, &Window::update_set_views, at_once.back().get(), &check_edit_widget::Get_data);
        }
    }

    Window window;
    QScrollArea area;
    TranslationSettingsWidget *w = TranslationSettingsWidget::install(&area, &late, 0, refresh_on(&window, &Window::update_set_views));
    // The area has not been shown, so the page exists without rows.
    QVERIFY(!w->rows_built());
    // Whatever making the widgets changed in early must have been changed in late too, although
    // late has no row widgets yet.
    QCOMPARE(records(late), records(early));

    // A download, then the refresh.
    fill_randomly(early, random);
    // The generator has moved on, so the second filling brings other bytes than the first; late is
    // again given a copy.
    late.apply_setting_records(records(early));
    // The two images hang on separate signals, so both must be emitted before they are compared.
    emit refresh.update_set_views();
    emit window.update_set_views();
    QVERIFY(!w->rows_built());
    QCOMPARE(records(late), records(early));

    area.resize(900, 400);
    area.show();
    QCoreApplication::processEvents();
    QVERIFY(w->rows_built());
    QCOMPARE(records(late), records(early));
    // Scrolled through, each row built as it comes into view shows what the
    // row built at once shows, and the bytes stay.
    size_t k = 0;
    // Rows and columns are visited in the same order in which at_once was filled, and k moves on
    // only for columns with a control, so each widget meets its own counterpart.
    for (const TranslationSettingsWidget::Row &row : w->rows()) {
        w->show_row(row.id);
        for (int c = 1; c <= 3; ++c) {
            check_edit_widget *shown = w->cell(row.id, c);
            // cell() counts columns from 1, the array in the row from 0.
            const TCheckEditParams &p = row.column[c - 1];
            if (!p.has_check && !p.has_spin) {
                QVERIFY(!shown);
                continue;
            }
            QVERIFY(shown && k < at_once.size());
            check_edit_widget *reference = at_once[k++].get();
            QCOMPARE(shown->check_box()->isChecked(), reference->check_box()->isChecked());
            // The texts are compared, not the values, so an empty display has to match as well.
            if (shown->spin_box())
                QCOMPARE(shown->spin_box()->text(), reference->spin_box()->text());
        }
    }
    QCOMPARE(records(late), records(early));
    // All the reference widgets must have been used; a smaller k would mean that the late page
    // lacks controls.
    QCOMPARE(k, at_once.size());
}

void TestNetworkPage::transmission_install_replaces_the_previous()
{
    Window window;
    DeviceData data;
    data.apply_device_type(36);
    QScrollArea area;
    QPointer<QWidget> first = TranslationSettingsWidget::install(&area, &data, 0, refresh_on(&window, &Window::update_set_views));
    // The type changes between the two calls, as when another device is chosen, so the second page
    // is laid out for a different set of parameters.
    data.apply_device_type(37);
    TranslationSettingsWidget *second = TranslationSettingsWidget::install(&area, &data, 0, refresh_on(&window, &Window::update_set_views));
    // Objects given to deleteLater() are deleted through this event, and there is no event loop
    // running here to deliver it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QCOMPARE(area.widget(), second);
    // One refresh from the window must reach the new page exactly once; a connection made twice
    // would give 2.
    QSignalSpy refreshed(second, &TranslationSettingsWidget::update_set_views);
    second->build_rows();
    emit window.update_set_views();
    QCOMPARE(refreshed.count(), 1);
}

void TestNetworkPage::english_texts()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/QtLanguage_en.qm")));
    // Must be installed before the page and the widget are constructed, as they take their
    // translated texts then.
    QCoreApplication::installTranslator(&translator);
    NetworkPage p(36);
    DeviceData data;
    data.apply_device_type(36);
    TranslationSettingsWidget w(&data, 1);
    // Removed before the rows are built on purpose: rows made later, when first shown, must still
    // come out in the language the page was created in.
    QCoreApplication::removeTranslator(&translator);
    w.build_rows();

    QCOMPARE(p.view.model()->index(0, 0).data().toString(), QStringLiteral("Monitoring server settings"));
    QCOMPARE(p.view.model()->index(1, 0).data().toString(), QStringLiteral("Network settings"));
    ServerSettingsWidget *s = p.server(0);
    QCOMPARE(s->protocol()->label()->text(), QStringLiteral("Server data exchange protocol"));
    QCOMPARE(s->protocol()->combo_box()->itemText(0), QStringLiteral("Off"));
    // The name of a protocol is the same in both languages; only the item for "off" is translated.
    QCOMPARE(s->protocol()->combo_box()->itemText(3), QStringLiteral("PEXO"));
    QCOMPARE(s->address()->label()->text(), QStringLiteral("Server address:"));
    // sim_line() returns null when no label has this text, so finding the line is itself the check
    // of the translation.
    QVERIFY(p.sim_line(0, QStringLiteral("APN:")));
    QVERIFY(p.sim_line(0, QStringLiteral("SIM balance request code:")));

    QCOMPARE(w.name_label(9)->text(), QStringLiteral("Uptime"));
    // Compared with the dictionary's own English name, so the test does not repeat the text.
    QCOMPARE(w.name_label(1241)->text(), QString::fromUtf8(find_param(1241)->name_en));
    QCOMPARE(w.rows().first().name, QStringLiteral("<b>System sensors</b>"));
    QVERIFY(w.cell(11, 1)->check_box()->toolTip().startsWith(QLatin1String("If checked")));
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(TestNetworkPage)
#include "tst_network_page.moc"
