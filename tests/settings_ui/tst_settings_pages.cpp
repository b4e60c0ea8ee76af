// The settings pages per device type: which sections and rows exist, the
// ranges that follow the counts, and values typed into the real widgets
// landing in the right bytes of the settings image, surviving a rebuild.
#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "line_edit_widget.h"
#include "nrf_beacons_settings_widget.h"
#include "settings_pages.h"
#include "text_codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include "typing.h"

#include <cstring>
#include <memory>

namespace {

// Stands in for the main window: the refresh signal and the slots the pages' buttons reach.
class Window : public QObject
{
    Q_OBJECT
public:
    // Each counter goes up by one per call of its slot, so a test can tell both that a button
    // reached the window and that it did so exactly once.
    int keys = 0, sensors = 0, can_updates = 0;
signals:
    // Tests emit this by hand to make the pages read the settings again; Pages hands it to the
    // context through refresh_on.
    void update_set_views();
public slots:
    void add_key() { ++keys; }
    void add_temp_sensor() { ++sensors; }
    void update_can_fw() { ++can_updates; }
};

// Section titles (top-level rows) of a view.
QStringList sections(QTreeView *view)
{
    QStringList titles;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        titles << m->index(r, 0).data().toString();
    return titles;
}

// Every widget of type W placed in the view, in row order.
template <typename W>
QList<W *> widgets(QTreeView *view)
{
    QList<W *> found;
    const QAbstractItemModel *m = view->model();
    // Held in a std::function because the lambda calls itself for child rows, and a lambda
    // declared with auto could not name itself inside its own body.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            for (int c = 0; c < m->columnCount(parent); ++c) {
                const QModelIndex i = m->index(r, c, parent);
                // Cells that show only model text have no index widget, so null is normal here and
                // is skipped.
                if (QWidget *w = view->indexWidget(i)) {
                    // The cell may hold a W directly or a container with a W inside. findChildren
                    // does not return the object it is called on, so both lookups are needed.
                    if (auto *self = qobject_cast<W *>(w))
                        found << self;
                    found << w->findChildren<W *>();
                }
            }
            // Child rows hang from column 0. They are visited after the cells of their parent row,
            // which keeps the list in the order the view shows it.
            walk(m->index(r, 0, parent));
        }
    };
    walk(QModelIndex());
    return found;
}

// Returns the first widget in row order whose label matches the text exactly, or null. Where
// several sections repeat a label, this gives the one in the topmost section. Widgets without a
// label are passed over.
template <typename W>
W *labelled(QTreeView *view, const QString &text)
{
    for (W *w : widgets<W>(view))
        if (w->label() && w->label()->text() == text)
            return w;
    return nullptr;
}


// The members are destroyed in reverse order, so the CAN page and the views go before the model
// owner, and the settings data goes last. The context's lambdas capture this, so the object has to
// stay where it was made.
struct Pages {
    // Pass false for build_now to change the data or the context first, then call build() by hand.
    explicit Pages(int type, bool build_now = true)
    {
        // The type goes in before caps() is read, because the context takes its capabilities once,
        // here, and they must be those of this type.
        data.apply_device_type(type);
        ctx.data = &data;
        ctx.caps = data.caps();
        ctx.on_refresh = refresh_on(&window, &Window::update_set_views);
        ctx.add_key = [this] { window.add_key(); };
        ctx.add_temp_sensor = [this] { window.add_temp_sensor(); };
        ctx.update_can_fw = [this] { window.update_can_fw(); };
        if (build_now)
            build();
    }
    void build()
    {
        // May run again on the same object: replacing the owner deletes whatever was parented to
        // the old one. The context gets the new pointer before any page is built, or the builders
        // would be handed a deleted owner.
        owner.reset(new QObject);
        ctx.model_owner = owner.get();
        settings_pages::build_track_page(&track, ctx);
        settings_pages::build_power_page(&power, ctx);
        settings_pages::build_geozones_page(&zones, ctx);
        settings_pages::build_security_page(&security, ctx);
        settings_pages::build_sensors_page(&sensors, ctx);
        // The CAN page is a widget of its own, not a view that gets filled, so it is held by
        // pointer. Types without CAN leave it null, and a rebuild deletes the previous page.
        can.reset(ctx.caps.has_can ? settings_pages::build_can_page(ctx, &can_info) : nullptr);
    }
    DeviceData data;
    Window window;
    SettingsPageContext ctx;
    std::unique_ptr<QObject> owner;
    QTreeView track, power, zones, security, sensors;
    std::unique_ptr<QWidget> can;
    // Filled in by build_can_page, and still null for a type that has no CAN.
    QLabel *can_info = nullptr;
};

} // namespace

// Each test builds its own pages and data, so no test depends on what another one typed. A slot
// ending in _data supplies the rows for the test of the same name.
class TestSettingsPages : public QObject
{
    Q_OBJECT

private slots:
    void sections_per_type_data();
    void sections_per_type();
    void ranges_follow_counts();
    void power_rows_follow_features_data();
    void power_rows_follow_features();
    void geozones();
    void security_keys_and_phones();
    void typed_values_land_in_the_image();
    void spin_only_values_shown_in_range();
    void buttons_follow_the_context();
    void can_page();
    void english_texts();
    void radio_tags_data();
    void radio_tags();
};

void TestSettingsPages::sections_per_type_data()
{
    QTest::addColumn<int>("type");
    // The row is named after the type number, so a failure says which device type it belongs to.
    for (int type : {36, 38, 40, 45})
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void TestSettingsPages::sections_per_type()
{
    QFETCH(int, type);
    Pages p(type);
    const QStringList titles = sections(&p.sensors);
    // Sections always present, and the ones that exclude each other.
    QVERIFY(titles.contains(QStringLiteral("Датчик движения GPS")));
    const TDeviceCaps &caps = p.ctx.caps;
    // Multifunction inputs take the place of the plain digital and pulse ones. With two of them
    // and four digital inputs, the page must show "Мультифункциональный вход 1" and no "Цифровой
    // вход 1".
    const bool multi = caps.multi_input_count > 0;
    QCOMPARE(titles.contains(QStringLiteral("Цифровой вход 1")), !multi && caps.digital_input_count > 0);
    QCOMPARE(titles.contains(QStringLiteral("Мультифункциональный вход 1")), multi);
    QCOMPARE(titles.contains(QStringLiteral("Импульсный вход 1")), !multi && caps.pulse_input_count > 0);
    // The ignition section is left out only when the ignition input is fixed and there is no CAN
    // bus either.
    QCOMPARE(titles.contains(QStringLiteral("Датчик зажигания")), !caps.fixed_ignition_input || caps.has_can);
    QCOMPARE(titles.contains(QStringLiteral("Фотокамера")), bool(caps.has_camera));
    QCOMPARE(titles.contains(QStringLiteral("Датчик движения акселерометра")), bool(caps.has_accelerometer));
    QCOMPARE(titles.contains(QStringLiteral("Внешние датчики температуры")), caps.temp_sensor_count > 0);
    QCOMPARE(titles.contains(QStringLiteral("Внешняя плата расширения")), bool(caps.has_extension_board));
    QCOMPARE(titles.contains(QStringLiteral("Автомобильные весы Тензо-М")), bool(caps.has_scales));
    // One section per input, sensor or output, numbered from 1.
    auto numbered = [&](const QString &stem) {
        // The match is at the start of the title, so "Внешний мультифункциональный вход 1" is not
        // counted among the titles starting with "Мультифункциональный вход ". The cast gives
        // QCOMPARE the same type on both sides.
        return int(std::count_if(titles.begin(), titles.end(), [&](const QString &t) { return t.startsWith(stem); }));
    };
    QCOMPARE(numbered(QStringLiteral("Мультифункциональный вход ")), int(caps.multi_input_count));
    QCOMPARE(numbered(QStringLiteral("Датчик уровня топлива ")), int(caps.fuel_sensor_count));
    QCOMPARE(numbered(QStringLiteral("Частотный выход ")), int(caps.frequency_output_count));
    QCOMPARE(numbered(QStringLiteral("Внешний мультифункциональный вход ")),
             caps.has_extension_board ? int(caps.ext_input_count) : 0);
    // The page is only asked for when the type has CAN, so what this proves is that the builder
    // then returns a widget.
    QCOMPARE(bool(p.can), bool(caps.has_can));
}

void TestSettingsPages::ranges_follow_counts()
{
    for (int type : {36, 38, 40, 45}) {
        Pages p(type);
        const TDeviceCaps &caps = p.ctx.caps;
        for (check_edit_widget *w : widgets<check_edit_widget>(&p.sensors)) {
            // The rows are picked by their label text, since the sensors page mixes them with
            // check and spin editors for other things.
            if (!w->label() || w->label()->text() != QStringLiteral("Использовать для этого датчика цифровой вход №:"))
                continue;
            QVERIFY(w->spin_box());
            // Inputs are numbered from 1 in the editor, so 0 can't be picked as an input number.
            QCOMPARE(w->spin_box()->minimum(), 1);
            // The ignition input accepts 1..4 whatever the count; the others follow it.
            QVERIFY(w->spin_box()->maximum() == caps.digital_input_count || w->spin_box()->maximum() == 4);
        }
    }
}

void TestSettingsPages::power_rows_follow_features_data()
{
    QTest::addColumn<int>("type");
    // The column is declared as int and QTest insists on the exact type, hence the cast from
    // quint8.
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

void TestSettingsPages::power_rows_follow_features()
{
    QFETCH(int, type);
    Pages p(type);
    const TDeviceCaps &caps = p.ctx.caps;
    QStringList labels;
    // Unlike labelled(), this takes the label for granted: every check or spin row on the power
    // page has to have one.
    for (check_edit_widget *w : widgets<check_edit_widget>(&p.power))
        labels << w->label()->text();
    // Five rows are there for every type, the accelerometer adds two and CAN adds one: 5 with
    // neither, 8 with both.
    const int expected = 5 + (caps.has_accelerometer ? 2 : 0) + (caps.has_can ? 1 : 0);
    QCOMPARE(labels.size(), expected);
    QCOMPARE(labels.contains(QStringLiteral("Просыпаться по движению")), bool(caps.has_accelerometer));
    QCOMPARE(labels.contains(QStringLiteral("Просыпаться по активности на CAN-шине")), bool(caps.has_can));
    // Whatever is shown, the upload carries the whole record.
    QCOMPARE(p.data.setting(3201, 0).size(), 9);
}

void TestSettingsPages::geozones()
{
    Pages p(36);
    const int zones = p.ctx.caps.geozone_count;
    QVERIFY(zones > 0);
    // Row 0 holds the column headings, so zone N sits on row N and the last zone is on the row
    // numbered like the count.
    QCOMPARE(p.zones.model()->rowCount(), zones + 1);
    QCOMPARE(p.zones.model()->index(zones, 0).data().toString(), QStringLiteral("Геозона %1:").arg(zones));
    // Two line editors per zone, and none in the heading row.
    QCOMPARE(widgets<line_edit_widget>(&p.zones).size(), 2 * zones);
    // The latitude of the last zone: five decimals at most, stored as a float.
    line_edit_widget *lat = qobject_cast<line_edit_widget *>(p.zones.indexWidget(p.zones.model()->index(zones, 1)));
    QVERIFY(lat);
    type_into(lat->editor(), QStringLiteral("55.1234567"));
    QCOMPARE(lat->editor()->text(), QStringLiteral("55.12345"));
    // Rows count zones from 1 but records count from 0, so the last zone's record is zones - 1.
    // Using the last one would reveal an index that is off by one.
    const QByteArray record = p.data.setting(3301, quint16(zones - 1));
    float stored;
    // Copied instead of cast, because the bytes of a QByteArray need not be aligned for a float.
    // The latitude is the first four bytes of the record.
    std::memcpy(&stored, record.constData(), 4);
    QCOMPARE(stored, 55.12345f);
}

void TestSettingsPages::security_keys_and_phones()
{
    Pages p(36);
    const TDeviceCaps &caps = p.ctx.caps;
    QVERIFY(caps.has_authorisation);
    // The page's first section has an empty title. The lists are compared whole, so the order
    // counts too: phones come before keys.
    QStringList expected{QString()};
    if (caps.phone_count)
        expected << QStringLiteral("Авторизованные телефоны");
    if (caps.key_count)
        expected << QStringLiteral("Авторизованные ключи");
    QCOMPARE(sections(&p.security), expected);
    // A phone number longer than its field is cut to 12 bytes.
    line_edit_widget *phone = labelled<line_edit_widget>(&p.security, QStringLiteral("Номер телефона 1:"));
    QVERIFY(phone);
    type_into(phone->editor(), QStringLiteral("+79161234567890"));
    // The plus sign and eleven digits make the 12 bytes, and a closing zero byte makes the record
    // 13 long.
    QCOMPARE(p.data.setting(3253, 0), QByteArray("+79161234567") + QByteArray(1, '\0'));
    // A key typed, shown upper case, deleted with its button.
    line_edit_widget *key = labelled<line_edit_widget>(&p.security, QStringLiteral("Ключ 2"));
    QVERIFY(key);
    type_into(key->editor(), QStringLiteral("00000123456789ab"));
    QCOMPARE(key->editor()->text(), QStringLiteral("00000123456789AB"));
    // The sixteen hex digits are one 64-bit number stored low byte first: 00000123456789AB becomes
    // ab 89 67 45 23 01 00 00.
    QCOMPARE(p.data.setting(3254, 1), QByteArray::fromHex("ab89674523010000"));
    // The delete button shares a parent widget with its editor. findChild returns the first button
    // it meets, so this holds only while each key has a container of its own.
    QPushButton *remove = key->parentWidget()->findChild<QPushButton *>();
    QVERIFY(remove);
    remove->click();
    // A deleted key is eight zero bytes; the record keeps its length.
    QCOMPARE(p.data.setting(3254, 1), QByteArray(8, '\0'));
    // The learning button reaches the window.
    for (QPushButton *b : widgets<QPushButton>(&p.security))
        if (b->text() == QStringLiteral("Добавить ключи"))
            b->click();
    QCOMPARE(p.window.keys, 1);
}

// Values typed into three pages land in their bytes and survive a refresh, a
// rebuild of every page and a settings blob round trip.
void TestSettingsPages::typed_values_land_in_the_image()
{
    Pages p(38);
    check_edit_widget *time = labelled<check_edit_widget>(&p.track, QStringLiteral("Записывать трек по времени, сек:"));
    QVERIFY(time);
    // A click toggles the box, whichever way it started. If that switched it off, the second click
    // switches it on, so the box ends up ticked after at least one real click.
    time->check_box()->click();
    if (!time->check_box()->isChecked())
        time->check_box()->click();
    // Without the selection the digits would be added to the number already in the box instead of
    // replacing it.
    time->spin_box()->selectAll();
    QTest::keyClicks(time->spin_box(), QStringLiteral("1234"));
    line_edit_widget *pin = labelled<line_edit_widget>(&p.security, QStringLiteral("Пин-код доступа к устройству:"));
    QVERIFY(pin);
    type_into(pin->editor(), QStringLiteral("4711"));
    // The sensors page can repeat this label, and labelled() returns the first, which is why
    // check() looks at record 0 of 3354.
    combo_widget *fuel = labelled<combo_widget>(&p.sensors, QStringLiteral("Тип датчика:"));
    QVERIFY(fuel);
    fuel->combo_box()->setCurrentIndex(1);

    // A QCOMPARE that fails in here leaves only the lambda. The test is still marked as failed,
    // but the steps after the call go on.
    auto check = [&](const DeviceData &d) {
        // 1234 is 0x04D2, stored low byte first as d2 04. Only these two bytes of the record are
        // compared.
        QCOMPARE(d.setting(3101, 0).left(2), QByteArray::fromHex("d204"));
        QCOMPARE(d.setting(3251, 0), QByteArray("4711") + QByteArray(1, '\0'));
        QCOMPARE(d.setting(3354, 0).left(1), QByteArray(1, '\1'));
    };
    check(p.data);
    // A refresh must bring the pages up to date from the data and never write an older widget
    // value back.
    emit p.window.update_set_views();
    check(p.data);
    p.build();
    check(p.data);
    // Looked up again because the rebuild replaced the model, so the pointers taken before it must
    // not be used any more.
    QCOMPARE(labelled<check_edit_widget>(&p.track, QStringLiteral("Записывать трек по времени, сек:"))->spin_box()->value(),
             1234);
    DeviceData copy;
    // The copy needs the same device type before it can take the records.
    copy.apply_device_type(38);
    // The first 24 bytes of the blob are dropped, as apply_setting_records is given only the
    // records that follow them.
    copy.apply_setting_records(p.data.build_settings_blob().mid(24));
    check(copy);
}

void TestSettingsPages::spin_only_values_shown_in_range()
{
    // The pages are built later, so the stored values are already in place when the widgets first
    // show them.
    Pages p(36, false);
    QVERIFY(p.data.set_setting(3360, 0, QByteArray(2, '\0')));  // GPS stop time 0, below its 10
    QVERIFY(p.data.set_setting(3370, 0, QByteArray::fromHex("3412ff")));
    // Taken before the build, so that a write during either the building or the refresh would show
    // up as a difference.
    const QByteArray before = p.data.build_settings_blob();
    p.build();
    emit p.window.update_set_views();
    // Showing writes nothing: settings are brought into range when they arrive.
    QCOMPARE(p.data.build_settings_blob(), before);
    check_edit_widget *gps = nullptr;
    // Found by the record it edits, not by its label.
    for (check_edit_widget *w : widgets<check_edit_widget>(&p.sensors))
        if (w->field().id() == 3360)
            gps = w;
    QVERIFY(gps);
    // The spin box shows the nearest value it allows, 10, while the image still holds 0.
    QCOMPARE(gps->spin_box()->value(), 10);
}

// Built without the actions its buttons ask for, a page offers those buttons
// disabled; each of them is one that needs a device.
void TestSettingsPages::buttons_follow_the_context()
{
    Pages p(36, false);
    // The actions are cleared before build(), since the pages take the state of their buttons from
    // the context they are built with.
    p.ctx.add_key = nullptr;
    p.ctx.add_temp_sensor = nullptr;
    p.ctx.update_can_fw = nullptr;
    QList<QWidget *> need_device;
    // The hook collects every widget the pages declare as needing a device, to be compared with
    // the buttons below.
    p.ctx.needs_device = [&need_device](QWidget *w) { need_device << w; };
    p.build();
    QList<QPushButton *> buttons = widgets<QPushButton>(&p.security) + widgets<QPushButton>(&p.sensors);
    // The CAN page is a plain widget and not a tree view, so its buttons are gathered directly.
    buttons += p.can->findChildren<QPushButton *>();
    for (const QString &text : {QStringLiteral("Добавить ключи"), QStringLiteral("Добавить датчики"),
                                QStringLiteral("Обновить ПО CAN-процессора")}) {
        QPushButton *button = nullptr;
        for (QPushButton *b : buttons)
            if (b->text() == text)
                button = b;
        QVERIFY2(button, qPrintable(text));
        QVERIFY(!button->isEnabled());
        QVERIFY(need_device.contains(button));
    }
}

void TestSettingsPages::can_page()
{
    Pages p(36);
    QVERIFY(p.can);
    QVERIFY(p.can_info);
    QCOMPARE(p.can_info->text(), QStringLiteral("Информация о CAN-процессоре:\n"));
    // Every button is clicked, and the count of 1 shows that together they ask for the update
    // exactly once.
    for (QPushButton *b : p.can->findChildren<QPushButton *>())
        b->click();
    QCOMPARE(p.window.can_updates, 1);
    const QList<check_edit_widget *> spins = p.can->findChildren<check_edit_widget *>();
    QCOMPARE(spins.size(), 2);
    // The second spin box edits the third byte of record 3370, so 30 has to arrive there as 0x1e.
    spins[1]->spin_box()->setValue(30);
    QCOMPARE(p.data.setting(3370, 0).mid(2, 1), QByteArray(1, char(30)));
}

void TestSettingsPages::english_texts()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/QtLanguage_en.qm")));
    QCoreApplication::installTranslator(&translator);
    Pages p(36);
    // The texts are looked up while the pages are built. The translator can go right after that,
    // and the widgets keep the English they were given.
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(sections(&p.sensors).contains(QStringLiteral("GPS motion sensor")));
    QVERIFY(labelled<check_edit_widget>(&p.track, QStringLiteral("Record the track by time, s:")));
    QCOMPARE(p.zones.model()->index(0, 1).data().toString(), QStringLiteral("Latitude"));
}

void TestSettingsPages::radio_tags_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("with the reader") << 36;
    QTest::newRow("without it") << 40;
}

void TestSettingsPages::radio_tags()
{
    QFETCH(int, type);
    // Only the context is wanted here; the radio tag widget is built from it directly, without the
    // other pages.
    Pages p(type, false);
    NRFBeaconsSettingsWidget w(p.ctx);
    const QList<line_edit_widget *> tags = w.findChildren<line_edit_widget *>();
    QCOMPARE(tags.size(), int(p.ctx.caps.radio_tag_count));
    // The reader's interface can be chosen even on the type that has no tags, so this part runs
    // for both rows.
    combo_widget *reader = w.findChild<combo_widget *>();
    QVERIFY(reader);
    QCOMPARE(reader->label()->text(), QStringLiteral("Интерфейс подключения считывателя радиометок"));
    reader->combo_box()->setCurrentIndex(2);
    QCOMPARE(p.data.setting(5034, 0), QByteArray(1, '\2'));
    // The type without tags ends here, as last() must not be called on an empty list.
    if (tags.isEmpty())
        return;
    line_edit_widget *last = tags.last();
    QCOMPARE(last->label()->text(), QStringLiteral("Радиометка %1").arg(tags.size()));
    QCOMPARE(last->editor()->text(), QStringLiteral("00000000"));
    type_into(last->editor(), QStringLiteral("1a2b3c4d"));
    QCOMPARE(last->editor()->text(), QStringLiteral("1A2B3C4D"));
    // The tag is a 32-bit number stored low byte first: 1A2B3C4D becomes 4d 3c 2b 1a. Tag number N
    // is in record N - 1.
    QCOMPARE(p.data.setting(5035, quint16(tags.size() - 1)), QByteArray::fromHex("4d3c2b1a"));
    // A download shows what the image holds.
    QVERIFY(p.data.set_setting(5035, quint16(tags.size() - 1), QByteArray::fromHex("efbeadde")));
    // GetData reads the image into the editors again, and ef be ad de comes out as DEADBEEF.
    w.GetData();
    QCOMPARE(last->editor()->text(), QStringLiteral("DEADBEEF"));
}

// The classes with Q_OBJECT are defined in this source file, so their moc output has to be
// included at its end.
QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
