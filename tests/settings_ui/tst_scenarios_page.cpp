// The scenarios page: the sensor and condition lists of each scenario, the
// actions each device type offers, and what typing into the widgets leaves in
// the scenario records of the settings image.
#include "check_edit_widget.h"
#include "combo_widget.h"
#include "device_data.h"
#include "line_edit_widget.h"
#include "param_dictionary.h"
#include "scenario_widget.h"
#include "settings_normalise.h"
#include "settings_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include "typing.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Each scenario is one 49-byte record under this id, with the 0-based scenario number as index.
// Bytes 0 to 14 hold the condition, 15 to 20 the first actions with the SMS number last, 21 to 40
// the SMS text, and 41 to 48 the remaining actions. The offsets used in the tests below all rest
// on this layout.
constexpr quint16 kScenario = 4001;

// Stands in for the main window: the refresh signal and the interface language.
class Window : public QObject
{
    Q_OBJECT
signals:
    // Emitting this is how a test tells the page that the settings image changed underneath it;
    // refresh() does so after the record has been replaced.
    void update_set_views();
};

// A scenarios page together with all it points at: the image, the window that signals refreshes
// and the context. Members are destroyed in reverse order, so the view and its widgets go first,
// then the owner of the model, and only then the window and the image. Keep the declarations at
// the end in that order when adding a member.
struct Page {
    // With shown false the view is built but never made visible, so its rows get no widgets and
    // condition() returns null. The device type has to be applied before caps() is copied into the
    // context, and build() comes last because it reads the finished context.
    explicit Page(int type, int language = 0, bool shown = true) : shown(shown)
    {
        data.apply_device_type(type);
        ctx.language = quint8(language);
        ctx.data = &data;
        ctx.caps = data.caps();
        ctx.on_refresh = refresh_on(&window, &Window::update_set_views);
        build();
    }
    // May be called again on a live page to rebuild it over the records as they stand. The old
    // view is dropped before the old owner, as in destruction, and every widget pointer taken from
    // the page earlier dangles afterwards.
    void build()
    {
        view.reset(new QTreeView);
        owner.reset(new QObject);
        ctx.model_owner = owner.get();
        settings_pages::build_scenarios_page(view.get(), ctx);
        // The rows get their widgets when the page is first shown.
        if (shown)
            view->show();
    }
    // The condition widget and the action container of scenario k (0-based).
    // Scrolled into view first: a row gets its widgets when it is seen.
    void look_at(int k) const
    {
        // Row 0 of the model is not a scenario, so scenario k sits in row k + 1; column 1 carries
        // the condition and column 2 the actions.
        if (shown)
            view->scrollTo(view->model()->index(k + 1, 1));
    }
    // Returns null when the row has no widget, which is how a test can tell that a page was never
    // shown.
    scenario_widget *condition(int k) const
    {
        look_at(k);
        QWidget *frame = view->indexWidget(view->model()->index(k + 1, 1));
        return frame ? frame->findChild<scenario_widget *>() : nullptr;
    }
    // The result is null on a page that was not shown, and actions_of() uses it unchecked, so the
    // action lookups need a shown page.
    QWidget *actions(int k) const
    {
        look_at(k);
        return view->indexWidget(view->model()->index(k + 1, 2));
    }
    template <typename W>
    QList<W *> actions_of(int k) const
    {
        // Direct children only: the check boxes, spin boxes and labels inside a composite widget
        // would otherwise be listed next to the actions themselves.
        return actions(k)->findChildren<W *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The n-th action of scenario k whose label reads `text` (0-based n).
    template <typename W>
    W *action(int k, const QString &text, int n = 0) const
    {
        // n is decremented only when the label matches, since the tests before it cut the
        // expression short. For "На время, с:" with n = 1, the first match compares 1 with 0 and
        // leaves n at 0, and the second match is returned. Such repeated labels are told apart by
        // child order alone.
        for (W *w : actions_of<W>(k))
            if (w->label() && w->label()->text() == text && n-- == 0)
                return w;
        return nullptr;
    }
    QByteArray record(int k) const { return data.setting(kScenario, quint16(k)); }
    // Stores the bytes raw, without bringing them into range, and leaves the page as it is until
    // refresh(). If the image refuses the record, QVERIFY marks the test failed but by default
    // returns only from this helper.
    void set_record(int k, const QByteArray &bytes) { QVERIFY(data.set_setting(kScenario, quint16(k), bytes)); }
    void refresh() { emit window.update_set_views(); }
    // A record arriving as the window takes one: brought into the page's
    // ranges, then shown.
    void arrive(int k, const QByteArray &bytes)
    {
        // Normalising works on a set of records keyed by id and index, so the single record is
        // wrapped in a set and taken out again. A threshold of 1000 for the 8-bit sensor 2005 is
        // thus already 255 when it reaches the image.
        const SettingRecords one{{{kScenario, quint16(k)}, bytes}};
        set_record(k, normalise_settings(one, ctx.caps).records.first());
        refresh();
    }

    bool shown;
    DeviceData data;
    Window window;
    SettingsPageContext ctx;
    std::unique_ptr<QObject> owner;
    std::unique_ptr<QTreeView> view;
};

// Reads a little-endian number of at most 4 bytes, starting from the top byte. For d1 07 with
// width 2, v becomes 0x07 and then 0x07d1, which is 2001. The cast to quint8 keeps a byte of 0x80
// or more from being sign-extended over the bytes already gathered.
quint32 uint_at(const QByteArray &b, int offset, int width)
{
    quint32 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(offset + i));
    return v;
}

// Rebuilds the bit pattern first and copies it into a float, so the result does not depend on the
// alignment or byte order of the host.
float float_at(const QByteArray &b, int offset)
{
    const quint32 bits = uint_at(b, offset, 4);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse of uint_at(): 2001 with width 2 gives d1 07. Higher bytes that do not fit the width
// are cut off, and the width must not exceed 4, the size of the number shifted.
QByteArray le(quint32 v, int width)
{
    QByteArray b(width, '\0');
    for (int i = 0; i < width; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// Keeps the exact bit pattern, which lets the random records below carry infinities and values
// that are not a number.
QByteArray le_float(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return le(bits, 4);
}

// The condition half of a record: sensor, value, condition, AND, sensor, value, condition.
QByteArray condition_bytes(quint16 id1, float v1, quint8 c1, bool both, quint16 id2, float v2, quint8 c2)
{
    return le(id1, 2) + le_float(v1) + le(c1, 1) + le(both, 1) + le(id2, 2) + le_float(v2) + le(c2, 1);
}

// Pads with zeros to the full 49 bytes, so a scenario made from a condition alone has all its
// action bytes at 0.
QByteArray scenario_record(const QByteArray &condition)
{
    return condition + QByteArray(49 - condition.size(), '\0');
}

void choose_sensor(QComboBox *sensor, quint16 id)
{
    const int i = sensor->findData(uint(id));
    // Index 0 is the "no sensor" entry and -1 means not found, so both are refused. By default a
    // failure returns only from this helper, and the calling test runs on with the old sensor.
    QVERIFY2(i > 0, qPrintable(QStringLiteral("sensor %1 not offered").arg(id)));
    sensor->setCurrentIndex(i);
}

void choose_condition(QComboBox *cond, quint8 code)
{
    const int i = cond->findData(uint(code));
    // Unlike the sensor list, index 0 is a real choice here: it is "less" for a number and
    // "changed" for a text.
    QVERIFY(i >= 0);
    cond->setCurrentIndex(i);
}

// Types into the line edit inside the spin box, so each character passes the box's validator as a
// user's would, which setValue() would bypass. The characters travel as event text with an unknown
// key code, and Enter ends the edit.
void type_into(QAbstractSpinBox *box, const QString &text)
{
    QLineEdit *edit = box->findChild<QLineEdit *>();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_Enter);
}


// An entry without data reads as 0 here, the same as an entry holding 0. Tests that care about the
// difference check isValid() on the item itself.
QList<quint32> item_data(const QComboBox *combo)
{
    QList<quint32> data;
    for (int i = 0; i < combo->count(); ++i)
        data << combo->itemData(i).toUInt();
    return data;
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds each one from the slot of the
// same name ending in _data, once per row. Each test builds its own Page, so no record carries
// over from one test to the next.
class TestScenariosPage : public QObject
{
    Q_OBJECT

private slots:
    void sensor_list_follows_the_device_type_data();
    void sensor_list_follows_the_device_type();
    void conditions_and_range_follow_the_sensor_data();
    void conditions_and_range_follow_the_sensor();
    void condition_texts_read_whole_data();
    void condition_texts_read_whole();
    void thresholds_at_the_limits_of_the_sensor();
    void changed_keeps_the_last_number();
    void and_off_drops_the_second_sensor();
    void sensor_the_device_lacks_becomes_no_sensor();
    void actions_per_device_type_data();
    void actions_per_device_type();
    void sms_to_one_of_the_phones();
    void scenario_typed_in_fills_its_record();
    void stored_scenario_shown_and_kept_across_rebuilds();
    void no_page_writes_what_it_shows_data();
    void no_page_writes_what_it_shows();
    void english_texts();
};

void TestScenariosPage::sensor_list_follows_the_device_type_data()
{
    QTest::addColumn<int>("type");
    for (int type : {36, 37, 40, 45})
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void TestScenariosPage::sensor_list_follows_the_device_type()
{
    QFETCH(int, type);
    Page p(type);
    QCOMPARE(p.view->model()->rowCount(), 1 + int(p.ctx.caps.scenario_count));
    // The list opens with "no sensor", read as 0 by item_data(), and id 11. The parameters from
    // table index 12 onwards follow in table order, each only if the device type has it, so a
    // reordered table changes the expected list too.
    QList<quint32> expected{0, 11};
    const TParamInfo *table = param_table();
    for (int i = 12; i < kParamCount; ++i)
        if (p.data.parameter_applicable(table[i].id))
            expected << table[i].id;
    // The first and the last scenario stand for the rest; asking for the last one also scrolls it
    // into view, which gives its row the widgets.
    for (int k : {0, int(p.ctx.caps.scenario_count) - 1}) {
        scenario_widget *w = p.condition(k);
        QVERIFY(w);
        for (int n : {1, 2}) {
            QCOMPARE(item_data(w->sensor(n)), expected);
            QVERIFY(!w->sensor(n)->itemData(0).isValid());
            QCOMPARE(w->sensor(n)->itemText(1), QStringLiteral("Режим работы"));
        }
    }
    // The CAN values are offered exactly where the device reads the CAN bus.
    QCOMPARE(p.condition(0)->sensor(1)->findData(2103u) > 0, bool(p.ctx.caps.has_can_values));
}

void TestScenariosPage::conditions_and_range_follow_the_sensor_data()
{
    QTest::addColumn<quint16>("sensor");
    QTest::addColumn<QList<quint32>>("conditions");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    const QList<quint32> all{0, 1, 2, 3};
    // The range columns are not looked at for a text sensor, because its single condition leaves
    // no number to enter.
    QTest::newRow("text: current key") << quint16(1257) << QList<quint32>{2} << 0.0 << 0.0;
    QTest::newRow("8-bit: GSM signal") << quint16(2005) << all << 0.0 << 255.0;
    QTest::newRow("16-bit: MCC") << quint16(2001) << all << 0.0 << 65535.0;
    QTest::newRow("32-bit: trip counter") << quint16(115) << all << 0.0 << 4294967295.0;
    // A float sensor gets the span of a 32-bit count on both sides of zero, while the integer
    // sensors begin at 0.
    QTest::newRow("float: speed") << quint16(103) << all << -4294967295.0 << 4294967295.0;
    QTest::newRow("flag: ignition") << quint16(1241) << all << 0.0 << 1.0;
}

void TestScenariosPage::conditions_and_range_follow_the_sensor()
{
    QFETCH(quint16, sensor);
    QFETCH(QList<quint32>, conditions);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    Page p(36);
    // AND is on so that the second sensor can be chosen as well, and the leftover thresholds and
    // the second condition code of 1 show that choosing a sensor replaces the old condition with
    // the first one offered.
    p.set_record(3, scenario_record(condition_bytes(0, 12.5f, 0, true, 0, 7.0f, 1)));
    p.refresh();
    scenario_widget *w = p.condition(3);
    for (int n : {1, 2}) {
        choose_sensor(w->sensor(n), sensor);
        QCOMPARE(item_data(w->condition(n)), conditions);
        QCOMPARE(w->condition(n)->currentIndex(), 0);

        const QByteArray r = p.record(3);
        QCOMPARE(uint_at(r, n == 1 ? 0 : 8, 2), quint32(sensor));
        // The first condition is code 2 for the text sensor and 0 for all the others, and it must
        // have reached the record, not just the combo box.
        QCOMPARE(uint_at(r, n == 1 ? 6 : 14, 1), conditions.first());
        if (conditions.size() == 1) {
            // A text can only change: nothing to compare it with.
            QVERIFY(!w->value(n)->isEnabled());
            QVERIFY(w->value(n)->text().isEmpty());
        } else {
            QVERIFY(w->value(n)->isEnabled());
            QCOMPARE(w->value(n)->minimum(), minimum);
            QCOMPARE(w->value(n)->maximum(), maximum);
        }
    }
}

void TestScenariosPage::condition_texts_read_whole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("ru") << 0;
    QTest::newRow("en") << 1;
}

// A float sensor chosen after the page was shown brings longer conditions
// than it showed at first: each reads whole.
void TestScenariosPage::condition_texts_read_whole()
{
    QFETCH(int, language);
    Page p(36, language);
    // Starting from a text sensor leaves "changed" as the only condition, so the combo box is
    // first laid out for that one short list.
    p.set_record(3, scenario_record(condition_bytes(1257, 0.0f, 2, false, 0, 0.0f, 0)));
    p.refresh();
    scenario_widget *w = p.condition(3);
    // Lets the pending layout work finish at the narrow size; otherwise the box might be laid out
    // only once, with the long texts already in it. The second call further down lets the box
    // adapt to the new list.
    QCoreApplication::sendPostedEvents();
    choose_sensor(w->sensor(1), 103);
    QComboBox *c = w->condition(1);
    QCOMPARE(c->count(), 4);
    QCoreApplication::sendPostedEvents();
    int widest = 0;
    for (int i = 0; i < c->count(); ++i)
        widest = qMax(widest, c->fontMetrics().horizontalAdvance(c->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(c);
    // The style is asked for the text area alone, without frame and arrow, since the full width of
    // the box would hide a text that is cut off.
    const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
    QVERIFY2(room >= widest, qPrintable(QStringLiteral("%1 < %2").arg(room).arg(widest)));
}

void TestScenariosPage::thresholds_at_the_limits_of_the_sensor()
{
    Page p(36);
    scenario_widget *w = p.condition(0);
    choose_sensor(w->sensor(1), 103);  // speed, a float
    type_into(w->value(1), QStringLiteral("-4294967295"));
    // A float cannot hold 4294967295 exactly and rounds it to 4294967296, so the expected value
    // goes through the same conversion.
    QCOMPARE(float_at(p.record(0), 2), float(-4294967295.0));
    // Two decimals: a typed threshold is stored as shown.
    type_into(w->value(1), QStringLiteral("-12.345"));
    // The third decimal is not taken, which leaves -12.34 in the box and in the record.
    QCOMPARE(w->value(1)->value(), -12.34);
    QCOMPARE(float_at(p.record(0), 2), -12.34f);

    // An 8-bit sensor caps what it is given, typed or downloaded, at 255.
    choose_sensor(w->sensor(1), 2005);
    // Here the spin box does the capping, as its maximum follows the sensor. In the next step
    // arrive() caps the downloaded value before it is stored, so the page only has to show it.
    w->value(1)->setValue(1000);
    QCOMPARE(float_at(p.record(0), 2), 255.0f);
    p.arrive(0, scenario_record(condition_bytes(2005, 1000.0f, 1, false, 0, 0, 0)));
    QCOMPARE(w->value(1)->value(), 255.0);
    QCOMPARE(p.record(0).left(15), condition_bytes(2005, 255.0f, 1, false, 0, 0, 0));
}

void TestScenariosPage::changed_keeps_the_last_number()
{
    Page p(36);
    scenario_widget *w = p.condition(1);
    choose_sensor(w->sensor(1), 2001);
    w->value(1)->setValue(250);
    choose_condition(w->condition(1), scenario_widget::Changed);
    QVERIFY(!w->value(1)->isEnabled());
    QVERIFY(w->value(1)->text().isEmpty());
    // The box is empty, yet the record still holds 250. That is what lets "equal" bring the number
    // back below; writing 0 when the box is emptied would lose it.
    QCOMPARE(p.record(1).left(15), condition_bytes(2001, 250.0f, 2, false, 0, 0, 0));
    choose_condition(w->condition(1), scenario_widget::Equal);
    QVERIFY(w->value(1)->isEnabled());
    QCOMPARE(p.record(1).left(15), condition_bytes(2001, 250.0f, 3, false, 0, 0, 0));
}

void TestScenariosPage::and_off_drops_the_second_sensor()
{
    Page p(36);
    scenario_widget *w = p.condition(2);
    QVERIFY(!w->sensor(2)->isEnabled());
    w->and_box()->click();
    QVERIFY(w->sensor(2)->isEnabled());
    choose_sensor(w->sensor(2), 1252);
    choose_condition(w->condition(2), scenario_widget::Less);
    w->value(2)->setValue(11.5);
    // The 8 bytes from offset 7 are the AND flag, sensor 1252, the threshold 11.5 and condition
    // code 0, that is, everything the second sensor owns in the record.
    QCOMPARE(p.record(2).mid(7, 8), QByteArray(1, 1) + le(1252, 2) + le_float(11.5f) + le(0, 1));
    w->and_box()->click();
    // Unticking AND clears the stored sensor, threshold and condition along with the flag, so
    // nothing of the second sensor is left behind in a record that no longer uses it.
    QCOMPARE(p.record(2).mid(7, 8), QByteArray(8, '\0'));
    QCOMPARE(w->sensor(2)->currentIndex(), 0);
    QVERIFY(!w->sensor(2)->isEnabled());
    QVERIFY(!w->condition(2)->isEnabled());
    QVERIFY(!w->value(2)->isEnabled());
}

void TestScenariosPage::sensor_the_device_lacks_becomes_no_sensor()
{
    // A CAN value and a battery voltage stored by a richer device, shown on a
    // type 40 device that has neither.
    Page p(40);
    // arrive() replaces the unknown sensors before the page sees them. With set_record() the ids
    // would stay in the record, since the page does not correct what it shows.
    p.arrive(4, scenario_record(condition_bytes(2103, 100.0f, 1, true, 1253, 11.0f, 0)));
    scenario_widget *w = p.condition(4);
    QCOMPARE(w->sensor(1)->currentIndex(), 0);
    QCOMPARE(w->sensor(2)->currentIndex(), 0);
    // Without a sensor there is nothing to compare, so the condition list is empty and the stored
    // condition falls back to 0.
    QCOMPARE(w->condition(1)->count(), 0);
    const QByteArray r = p.record(4);
    QCOMPARE(uint_at(r, 0, 2), 0u);
    QCOMPARE(uint_at(r, 8, 2), 0u);
    QCOMPARE(uint_at(r, 6, 1), 0u);
    QCOMPARE(uint_at(r, 14, 1), 0u);
    // A sensor it has is kept.
    p.arrive(4, scenario_record(condition_bytes(1241, 1.0f, 3, false, 0, 0, 0)));
    QCOMPARE(p.record(4).left(15), condition_bytes(1241, 1.0f, 3, false, 0, 0, 0));
}

void TestScenariosPage::actions_per_device_type_data()
{
    QTest::addColumn<int>("type");
    for (quint8 t : kDeviceTypes)
        QTest::newRow(qPrintable(QString::number(t))) << int(t);
}

void TestScenariosPage::actions_per_device_type()
{
    QFETCH(int, type);
    Page p(type);
    const TDeviceCaps &c = p.ctx.caps;
    // The labels are listed in the order the actions appear, and each group hangs on one
    // capability, so a device with none of them is expected to show an empty list.
    QStringList expected;
    if (c.has_voice_call)
        expected << QStringLiteral("Звонок на авторизованный номер");
    if (c.digital_output_count)
        expected << QStringLiteral("Включить цифровой выход:") << QStringLiteral("На время, с:")
                 << QStringLiteral("Выключить цифровой выход:") << QStringLiteral("На время, с:");
    if (c.ext_output_count)
        expected << QStringLiteral("Включить внешний цифровой выход:") << QStringLiteral("На время, с:")
                 << QStringLiteral("Выключить внешний цифровой выход:") << QStringLiteral("На время, с:");
    if (c.phone_count)
        expected << QStringLiteral("Отправить СМС на номер") << QStringLiteral("Текст СМС:");
    if (c.has_camera)
        expected << QStringLiteral("Сделать фото");
    if (c.has_can)
        expected << QStringLiteral("Вспышка поворотников") << QStringLiteral("Открыть двери")
                 << QStringLiteral("Закрыть двери");
    const int last = c.scenario_count - 1;
    QStringList shown;
    // The actions come as three widget classes with no common way to reach the label, hence the
    // casts. A child of another class is passed over and does not count as an action.
    for (QWidget *w : p.actions_of<QWidget>(last)) {
        if (auto *n = qobject_cast<check_edit_widget *>(w))
            shown << n->label()->text();
        else if (auto *b = qobject_cast<combo_widget *>(w))
            shown << b->label()->text();
        else if (auto *l = qobject_cast<line_edit_widget *>(w))
            shown << l->label()->text();
    }
    QCOMPARE(shown, expected);
    // Output numbers run up to the device's count; times to 255.
    if (c.digital_output_count) {
        QCOMPARE(p.action<check_edit_widget>(last, QStringLiteral("Включить цифровой выход:"))->spin_box()->maximum(),
                 int(c.digital_output_count));
        // Takes the first duration field, which belongs to the digital outputs only when the
        // device has them; that is why the check stays inside this branch. A duration is stored in
        // one byte, hence 255.
        QCOMPARE(p.action<check_edit_widget>(last, QStringLiteral("На время, с:"))->spin_box()->maximum(), 255);
    }
    if (c.ext_output_count)
        QCOMPARE(p.action<check_edit_widget>(last, QStringLiteral("Выключить внешний цифровой выход:"))
                     ->spin_box()->maximum(),
                 int(c.ext_output_count));
}

void TestScenariosPage::sms_to_one_of_the_phones()
{
    Page p(36);
    QCOMPARE(int(p.ctx.caps.phone_count), 10);
    combo_widget *sms = p.action<combo_widget>(5, QStringLiteral("Отправить СМС на номер"));
    QVERIFY(sms);
    // Ten phones plus the entry for not sending. As that entry takes index 0, the index of each
    // other entry equals its phone number, and byte 20 of the record holds that number.
    QCOMPARE(sms->combo_box()->count(), 11);
    QCOMPARE(sms->combo_box()->itemText(0), QStringLiteral("Не отправлять"));
    QCOMPARE(sms->combo_box()->itemText(10), QStringLiteral("10"));
    sms->combo_box()->setCurrentIndex(sms->combo_box()->findText(QStringLiteral("3")));
    QCOMPARE(quint8(p.record(5).at(20)), quint8(3));
}

void TestScenariosPage::scenario_typed_in_fills_its_record()
{
    Page p(36);
    const int k = 24;
    scenario_widget *w = p.condition(k);
    choose_sensor(w->sensor(1), 103);
    choose_condition(w->condition(1), scenario_widget::Greater);
    type_into(w->value(1), QStringLiteral("90.5"));
    w->and_box()->click();
    choose_sensor(w->sensor(2), 1241);
    choose_condition(w->condition(2), scenario_widget::Equal);
    type_into(w->value(2), QStringLiteral("1"));

    p.action<check_edit_widget>(k, QStringLiteral("Включить цифровой выход:"))->check_box()->click();
    p.action<check_edit_widget>(k, QStringLiteral("Включить цифровой выход:"))->spin_box()->setValue(2);
    // The label occurs twice among the digital output actions; 0 picks the duration that belongs
    // to switching the output on.
    p.action<check_edit_widget>(k, QStringLiteral("На время, с:"), 0)->check_box()->click();
    p.action<check_edit_widget>(k, QStringLiteral("На время, с:"), 0)->spin_box()->setValue(30);
    p.action<check_edit_widget>(k, QStringLiteral("Выключить внешний цифровой выход:"))->check_box()->click();
    p.action<check_edit_widget>(k, QStringLiteral("Выключить внешний цифровой выход:"))->spin_box()->setValue(15);
    p.action<combo_widget>(k, QStringLiteral("Отправить СМС на номер"))->combo_box()->setCurrentIndex(3);
    // 21 characters are typed, but only the first 19 fit, because the field has 20 bytes and the
    // last stays zero. The two exclamation marks are dropped.
    type_into(p.action<line_edit_widget>(k, QStringLiteral("Текст СМС:"))->editor(),
              QStringLiteral("Превышение скорости!!"));
    p.action<check_edit_widget>(k, QStringLiteral("Сделать фото"))->check_box()->click();
    p.action<check_edit_widget>(k, QStringLiteral("Закрыть двери"))->check_box()->click();

    QByteArray expected = condition_bytes(103, 90.5f, 1, true, 1241, 1.0f, 3);
    // Bytes 15 to 20. Output 2 lands in byte 16 and its 30 seconds in byte 17 as 0x1e, while the
    // SMS number 3 ends the group in byte 20.
    expected += QByteArray::fromHex("00" "02" "1e" "00" "00" "03");  // call, output on 2 for 30 s, off, SMS to 3
    QByteArray text = QByteArray::fromHex("cff0e5e2fbf8e5ede8e520f1eaeef0eef1f2e8");  // 19 bytes, cp1251
    expected += text + QByteArray(1, '\0');
    // Bytes 41 to 48. The photo is byte 41, closing the doors byte 44, and switching off external
    // output 15 is 0x0f in byte 47. The untouched actions stay 0.
    expected += QByteArray::fromHex("01" "00" "00" "01" "00" "00" "0f" "00");
    QCOMPARE(p.record(k).toHex(), expected.toHex());
    // Other scenarios are untouched.
    QCOMPARE(p.record(k - 1).left(15), condition_bytes(0, 0, 0, false, 0, 0, 0));
}

void TestScenariosPage::stored_scenario_shown_and_kept_across_rebuilds()
{
    Page p(36);
    // The second sensor is a text, so its only valid condition is 2. The record is already in
    // range, and it must therefore come through showing and rebuilding byte for byte.
    QByteArray stored = condition_bytes(2109, 3000.0f, 1, true, 1257, 0.0f, 2);
    stored += QByteArray::fromHex("00" "01" "0a" "02" "05" "02") + QByteArray("ab") + QByteArray(18, '\0');
    stored += QByteArray::fromHex("00" "01" "01" "00" "03" "3c" "00" "00");
    QCOMPARE(stored.size(), 49);
    p.set_record(7, stored);
    p.refresh();
    scenario_widget *w = p.condition(7);
    QCOMPARE(w->sensor(1)->currentData().toUInt(), 2109u);
    QCOMPARE(w->condition(1)->currentData().toUInt(), 1u);
    QCOMPARE(w->value(1)->value(), 3000.0);
    QVERIFY(w->and_box()->isChecked());
    QCOMPARE(item_data(w->condition(2)), QList<quint32>{2});
    QCOMPARE(p.record(7).toHex(), stored.toHex());
    // This destroys the widgets of the first view, so w must not be used any more; the last check
    // fetches the condition widget anew.
    p.build();
    QCOMPARE(p.record(7).toHex(), stored.toHex());
    QCOMPARE(p.condition(7)->sensor(2)->currentData().toUInt(), 1257u);
}

void TestScenariosPage::no_page_writes_what_it_shows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("seed");
    for (int type : {36, 40, 45})
        for (quint32 seed : {1u, 2u, 3u})
            QTest::newRow(qPrintable(QStringLiteral("%1 seed %2").arg(type).arg(seed))) << type << seed;
}

// Records as a tracker or a settings file may hold them (any byte anywhere, a
// sensor id from the list or not, thresholds out of range or not a number):
// neither the page that was never shown nor the page that was writes them,
// when built or on a refresh.
void TestScenariosPage::no_page_writes_what_it_shows()
{
    QFETCH(int, type);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const TParamInfo *table = param_table();
    // Both pages are filled by running this with the same seed, which gives them identical records
    // as long as the draws happen in the same order. The type is the same for both, so no draw may
    // depend on the page or on what it already holds.
    auto records = [&](DeviceData &data) {
        for (int k = 0; k < 25; ++k) {
            QByteArray r(49, '\0');
            for (char &c : r)
                c = char(random.bounded(256));
            // Half of the candidates are fixed: no sensor, id 11, id 1 and a text sensor. The
            // other two are a random table entry, which the type may lack, and any 16-bit number.
            const quint16 ids[] = {0, 11, 1, 1257, table[random.bounded(kParamCount)].id, quint16(random.bounded(65536))};
            for (int at : {0, 8})
                r.replace(at, 2, le(ids[random.bounded(6)], 2));
            const float values[] = {1e12f, -5.0f, 300.0f, 70000.0f, 0.125f, 12.345f, std::nanf(""), std::numeric_limits<float>::infinity()};
            for (int at : {2, 10})
                if (random.bounded(2))
                    r.replace(at, 4, le_float(values[random.bounded(8)]));
            for (int at : {6, 14})
                r[at] = char(random.bounded(6));
            for (int at : {15, 16, 18, 20, 45, 47})
                r[at] = char(random.bounded(20));
            QVERIFY(data.set_setting(kScenario, quint16(k), r));
        }
    };
    // The constructor has already built this page over an empty image, so it is built again once
    // the records are in place.
    Page unseen(type, 0, false);
    records(unseen.data);
    unseen.build();
    QVERIFY(!unseen.condition(0));

    // Every row of the other page built, and only its widgets left to answer
    // a refresh: what they write is what the unseen page kept.
    Page seen(type);
    // Asking for each condition scrolls its row into view, which makes the widgets exist before
    // the records are replaced.
    for (int k = 0; k < 25; ++k)
        QVERIFY(seen.condition(k));
    QObject *keeper = seen.view->model()->findChild<QObject *>(QStringLiteral("scenarios_page"));
    QVERIFY(keeper);
    // The null signal and null method cut every connection from the window to this one object;
    // those to the widgets stay.
    QObject::disconnect(&seen.window, nullptr, keeper, nullptr);
    random.seed(seed);
    records(seen.data);
    QVector<QByteArray> stored;
    for (int k = 0; k < 25; ++k)
        stored << seen.record(k);
    // Each page is then compared with the other and the shown page with its own snapshot, so
    // together the two checks also prove that the unseen page kept its bytes.
    seen.refresh();
    for (int k = 0; k < 25; ++k) {
        QCOMPARE(unseen.record(k).toHex(), seen.record(k).toHex());
        QCOMPARE(seen.record(k).toHex(), stored[k].toHex());
    }

    // Again after a download of other records.
    random.seed(seed + 100);
    records(unseen.data);
    // The generator is set back before the second page is filled, otherwise it would continue the
    // sequence and store different records.
    random.seed(seed + 100);
    records(seen.data);
    unseen.refresh();
    seen.refresh();
    for (int k = 0; k < 25; ++k)
        QCOMPARE(unseen.record(k).toHex(), seen.record(k).toHex());
}

void TestScenariosPage::english_texts()
{
    QTranslator en;
    QVERIFY(en.load(QStringLiteral(":/QtLanguage_en.qm")));
    // The translator has to be in place before the page is built, because the texts are looked up
    // while the widgets are made. If a check returns early, the destructor of the translator
    // removes it from the application.
    QCoreApplication::installTranslator(&en);
    Page p(36, 1);
    scenario_widget *w = p.condition(0);
    QCOMPARE(w->sensor(1)->itemText(1), QStringLiteral("Operation mode"));
    QCOMPARE(w->sensor(1)->itemText(w->sensor(1)->findData(103u)), QStringLiteral("Speed"));
    choose_sensor(w->sensor(1), 103);
    QCOMPARE(w->condition(1)->itemText(2), QStringLiteral("Changed"));
    QVERIFY(p.action<combo_widget>(0, QStringLiteral("Send an SMS to number")));
    QVERIFY(p.action<check_edit_widget>(0, QStringLiteral("Close the doors")));
    QVERIFY(w->findChild<QLabel *>()->text() == QStringLiteral("Sensor 1:"));
    QCoreApplication::removeTranslator(&en);
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because Window and the test class declare Q_OBJECT in a source file, not in a header.
QTEST_MAIN(TestScenariosPage)
#include "tst_scenarios_page.moc"
