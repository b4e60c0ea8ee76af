// Settings prepared without a device, in the real window offscreen: fresh
// settings of each type, saved and loaded back byte for byte; a file's type
// told from its records; the question when the records fit several types;
// a file of no type refused; and a device connected afterwards taking over.
#include "window_rig.h"

#include "device_caps.h"
#include "settings_blob.h"
#include "settings_compare.h"
#include "settings_file.h"
#include "settings_type_match.h"

#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QTreeView>

class TestOfflineSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void new_settings_of_each_type_data();
    void new_settings_of_each_type();
    void file_of_each_type_data();
    void file_of_each_type();
    void file_over_pages_of_another_type_data();
    void file_over_pages_of_another_type();
    void question_when_several_types_fit_data();
    void question_when_several_types_fit();
    void file_of_no_type_data();
    void file_of_no_type();
    void language_switch_keeps_the_type();
    void device_takes_over();
    void sections_kept_per_device_type();

private:
    QTemporaryDir dir_;
};

namespace {

// Answers the device type question with this type (0: cancels it), noting
// what was offered.
ModalScript::Step answer_type(int code, QStringList *offered = nullptr, QString *question = nullptr)
{
    return [code, offered, question](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        QVERIFY(d);
        QCOMPARE(d->objectName(), QStringLiteral("device_type_question"));
        if (offered)
            *offered = d->comboBoxItems();
        if (question)
            *question = d->labelText();
        if (code == 0) {
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            return;
        }
        const QString name = QStringLiteral("Тип %1").arg(code);
        for (const QString &item : d->comboBoxItems())
            if (item == name || item.startsWith(name + QLatin1Char(' ')))
                d->setTextValue(item);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    };
}

bool new_settings(Rig &rig, int code, QStringList *offered = nullptr)
{
    rig.script.add(answer_type(code, offered));
    auto *button = rig.find<QPushButton>("NewSettings");
    if (!button || button->isHidden() || !button->isEnabled())
        return false;
    button->click();
    return rig.script.done() && rig.window->offline_device_type() == code
           && QTest::qWaitFor([&] { return rig.window->settings_baseline() != nullptr; }, kWait);
}

void save(Rig &rig, const QString &path)
{
    rig.script.add(choose_file(path));
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsToFile_clicked");
    QVERIFY(rig.script.done());
}

void load(Rig &rig, const QString &path)
{
    rig.script.add(choose_file(path));
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
}

QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file of this type with known values: device PIN 4321, HDOP filter 5.
QByteArray type_file(int code)
{
    DeviceData data;
    data.apply_device_type(code);
    data.set_setting(3251, 0, QByteArray("4321", 5));
    data.set_setting(3104, 0, QByteArray(1, '\5'));
    // Within the ranges the pages keep fields in (stop times from 10 s, the
    // scales address from 1).
    data.set_setting(3359, 0, QByteArray("\x0c\x00", 2));
    data.set_setting(3360, 0, QByteArray("\x0c\x00", 2));
    data.set_setting(5037, 0, QByteArray(1, '\2'));
    return data.build_settings_blob();
}

// A file of the type whose every record holds bytes of chance: numbers out of
// any page's range, choices with no item, texts of any bytes.
QByteArray chance_file(int code)
{
    DeviceData data;
    data.apply_device_type(code);
    QRandomGenerator chance(quint32(code) * 7919u);
    for (const TRecordShape &r : catalogue_shapes(data.caps())) {
        QByteArray bytes(r.size, '\0');
        for (char &b : bytes)
            b = char(chance.bounded(256));
        data.set_setting(r.id, r.sub, bytes);
    }
    data.set_setting(3251, 0, QByteArray("4321", 5));
    return data.build_settings_blob();
}

QTabWidget *settings_tabs(Rig &rig)
{
    return rig.find<QTabWidget>("sysSettingsTabs");
}

// The pages a device of this type gets.
void check_pages(Rig &rig, int code)
{
    TDeviceCaps caps;
    QVERIFY(apply_device_type(caps, code));
    const TDeviceCaps now = rig.window->device_data().caps();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&now), sizeof now),
             QByteArray(reinterpret_cast<const char *>(&caps), sizeof caps));
    const QStringList settings = tab_titles(settings_tabs(rig));
    QCOMPARE(settings.contains(QStringLiteral("CAN")), bool(caps.has_can));
    QCOMPARE(settings.contains(QStringLiteral("Радиометки")), bool(caps.has_radio_tags));
    const QStringList state = tab_titles(rig.state_tabs());
    QCOMPARE(state.contains(QStringLiteral("CAN числовые")), bool(caps.has_can_values));
    QCOMPARE(state.contains(QStringLiteral("Блок расширения")), bool(caps.has_extension_board));
    QCOMPARE(state.contains(QStringLiteral("Радиометки")), bool(caps.has_radio_tags));
    const QString title = rig.window->windowTitle();
    QVERIFY2(title.contains(QStringLiteral("не подключено")) && title.contains(QStringLiteral("Тип %1").arg(code)),
             qPrintable(title));
}

QStringList type_names(std::initializer_list<int> codes)
{
    QStringList names;
    for (int c : codes)
        names << QStringLiteral("Тип %1").arg(c);
    return names;
}

} // namespace

void TestOfflineSettings::initTestCase()
{
    qInstallMessageHandler(collect_log);
    QVERIFY(dir_.isValid());
    use_user_folder(dir_.filePath(QStringLiteral("config")));
}

void TestOfflineSettings::new_settings_of_each_type_data()
{
    QTest::addColumn<int>("code");
    for (const quint8 code : kDeviceTypes)
        QTest::newRow(QByteArray::number(code).constData()) << int(code);
}

void TestOfflineSettings::new_settings_of_each_type()
{
    QFETCH(int, code);
    Rig rig({});
    DeviceData &data = rig.window->device_data();
    // Something in the image already, as after an earlier edit, and not kept:
    // the window asks first, and is told to let it go.
    data.set_setting(3104, 0, QByteArray(1, '\7'));
    rig.script.add(answer_unsaved(QMessageBox::Discard));

    QStringList offered;
    QVERIFY(new_settings(rig, code, &offered));
    QCOMPARE(offered, type_names({36, 37, 38, 39, 40, 41, 42, 45}));
    check_pages(rig, code);
    // Fresh: nothing of the earlier image is left, the device PIN is unset.
    QCOMPARE(data.setting(3104, 0), QByteArray(1, '\0'));
    QCOMPARE(data.setting(3251, 0), QByteArray(5, '\0'));

    // Edited, saved, changed, loaded back: the same settings, the same bytes.
    QVERIFY(data.set_setting(3251, 0, QByteArray("2468", 5)));
    QVERIFY(data.set_setting(3104, 0, QByteArray(1, '\3')));
    const QString first = dir_.filePath(QStringLiteral("new-%1.psf").arg(code));
    save(rig, first);
    const QByteArray saved = read_all(first);
    QCOMPARE(saved, data.build_settings_blob());
    QCOMPARE(matching_device_types(saved.mid(kSettingsHeaderSize)).value(0).code, quint8(code));
    QCOMPARE(matching_device_types(saved.mid(kSettingsHeaderSize)).value(0).missing, 0);

    // Changed since the save: the window asks before the load, and is told to let it go.
    QVERIFY(data.set_setting(3104, 0, QByteArray(1, '\11')));
    rig.script.add(answer_unsaved(QMessageBox::Discard));
    load(rig, first);
    QVERIFY(rig.script.done());
    QCOMPARE(rig.window->offline_device_type(), quint8(code));
    QCOMPARE(data.setting(3104, 0), QByteArray(1, '\3'));
    const QString second = dir_.filePath(QStringLiteral("again-%1.psf").arg(code));
    save(rig, second);
    QCOMPARE(read_all(second), saved);
    check_pages(rig, code);
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QLatin1Char('|'))));
}

void TestOfflineSettings::file_of_each_type_data()
{
    QTest::addColumn<int>("code");
    for (const quint8 code : kDeviceTypes)
        QTest::newRow(QByteArray::number(code).constData()) << int(code);
}

void TestOfflineSettings::file_of_each_type()
{
    QFETCH(int, code);
    Rig rig({});
    // Pages of another type before the file.
    QVERIFY(new_settings(rig, code == 40 ? 41 : 40));
    const QString path = dir_.filePath(QStringLiteral("type-%1.psf").arg(code));
    QVERIFY(write_all(path, type_file(code)));

    load(rig, path);
    QVERIFY(rig.script.done());
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QLatin1Char('|'))));
    QCOMPARE(rig.window->offline_device_type(), quint8(code));
    check_pages(rig, code);
    DeviceData &data = rig.window->device_data();
    QCOMPARE(data.setting(3251, 0), QByteArray("4321", 5));
    QCOMPARE(data.setting(3104, 0), QByteArray(1, '\5'));
    QCOMPARE(data.build_settings_blob(), type_file(code));
    // Changes count from the file.
    QTRY_VERIFY(rig.window->settings_baseline() && rig.window->settings_baseline()->value({3104, 0}) == QByteArray(1, '\5'));
}

void TestOfflineSettings::file_over_pages_of_another_type_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("file");
    QTest::newRow("45 over 38") << 38 << 45;
    QTest::newRow("38 over 45") << 45 << 38;
    QTest::newRow("36 over 42") << 42 << 36;
    QTest::newRow("41 over 40") << 40 << 41;
}

// The pages of the type before never touch the file's settings: they end as
// they do over pages of the file's own type.
void TestOfflineSettings::file_over_pages_of_another_type()
{
    QFETCH(int, pages);
    QFETCH(int, file);
    const QString path = dir_.filePath(QStringLiteral("chance-%1.psf").arg(file));
    QVERIFY(write_all(path, chance_file(file)));
    QByteArray image[2];
    for (const int before : {file, pages}) {
        Rig rig({});
        QVERIFY(new_settings(rig, before));
        load(rig, path);
        QVERIFY(rig.script.done());
        QCOMPARE(rig.window->offline_device_type(), quint8(file));
        QTRY_VERIFY(rig.window->settings_baseline() && rig.window->settings_baseline()->value({3251, 0}) == QByteArray("4321", 5));
        image[before == file ? 0 : 1] = rig.window->device_data().build_settings_blob();
    }
    const QList<TSettingDifference> diffs =
        compare_setting_records(image[0].mid(kSettingsHeaderSize), image[1].mid(kSettingsHeaderSize));
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.isEmpty() ? QString()
                                                         : QStringLiteral("%1 fields differ, the first %2 / %3 / %4")
                                                               .arg(diffs.size()).arg(diffs.first().id)
                                                               .arg(diffs.first().sub).arg(diffs.first().field)));
    QCOMPARE(image[1], image[0]);
}

void TestOfflineSettings::question_when_several_types_fit_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("answered") << 37;
    QTest::newRow("cancelled") << 0;
}

void TestOfflineSettings::question_when_several_types_fit()
{
    QFETCH(int, answer);
    Rig rig({});
    QVERIFY(new_settings(rig, 40));
    DeviceData &data = rig.window->device_data();
    QVERIFY(data.set_setting(3104, 0, QByteArray(1, '\2')));
    const QByteArray before = data.build_settings_blob();

    // A file of type 37 that lacks one record: several types have all that
    // it holds, none exactly.
    QByteArray records;
    int n = 0;
    for_each_setting_record(type_file(37).mid(kSettingsHeaderSize), nullptr,
                            [&](quint16 id, quint16 sub, const QByteArray &bytes) {
        if (n++ != 10)
            append_setting_record(records, id, sub, bytes.constData(), bytes.size());
    });
    const QVector<TTypeFit> fits = matching_device_types(records);
    QVERIFY(fits.size() >= 2);
    const QString path = dir_.filePath(QStringLiteral("incomplete.psf"));
    QVERIFY(write_all(path, sign_settings_records(records)));

    QStringList offered;
    QString question;
    // The edit above is not kept: asked about first, and let go.
    rig.script.add(answer_unsaved(QMessageBox::Discard));
    rig.script.add(choose_file(path));
    rig.script.add(answer_type(answer, &offered, &question));
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
    QVERIFY(rig.script.done());
    QVERIFY(question.contains(QStringLiteral("incomplete.psf")));
    // Only the fitting types, best first.
    QCOMPARE(offered.size(), fits.size());
    for (int i = 0; i < fits.size(); ++i)
        QVERIFY2(offered.at(i).startsWith(QStringLiteral("Тип %1 ").arg(fits.at(i).code)), qPrintable(offered.at(i)));
    QVERIFY(offered.first().startsWith(QStringLiteral("Тип 37 ")));

    if (answer == 0) {
        QCOMPARE(rig.window->offline_device_type(), quint8(40));
        check_pages(rig, 40);
        QCOMPARE(data.build_settings_blob(), before);
    } else {
        QCOMPARE(rig.window->offline_device_type(), quint8(answer));
        check_pages(rig, answer);
        QCOMPARE(data.setting(3251, 0), QByteArray("4321", 5));
    }
    QVERIFY2(rig.script.unexpected.isEmpty(), qPrintable(rig.script.unexpected.join(QLatin1Char('|'))));
}

void TestOfflineSettings::file_of_no_type_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("why");
    const QByteArray good = type_file(39);
    QByteArray foreign = good.mid(kSettingsHeaderSize);
    append_setting_record(foreign, 9999, 0, "\1\2\3\4", 4);
    const QString fits_none = QStringLiteral("не подходит ни к одному типу устройств");
    const QString damaged = QStringLiteral("не совпадает с его содержимым");
    QTest::newRow("a record no type has") << sign_settings_records(foreign) << fits_none;
    QTest::newRow("cut short") << good.left(good.size() - 3) << damaged;
    QTest::newRow("cut short, signed again") << sign_settings_records(good.mid(kSettingsHeaderSize).chopped(3))
                                             << QStringLiteral("обрезан");
    QTest::newRow("header only") << good.left(kSettingsHeaderSize) << damaged;
    QTest::newRow("empty") << QByteArray() << fits_none;
}

void TestOfflineSettings::file_of_no_type()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, why);
    Rig rig({});
    QVERIFY(new_settings(rig, 42));
    DeviceData &data = rig.window->device_data();
    QVERIFY(data.set_setting(3104, 0, QByteArray(1, '\2')));
    const QByteArray before = data.build_settings_blob();
    const QString path = dir_.filePath(QStringLiteral("no-type.psf"));
    QVERIFY(write_all(path, file));

    BoxSeen box;
    // The edit above is not kept: asked about first, and let go.
    rig.script.add(answer_unsaved(QMessageBox::Discard));
    rig.script.add(choose_file(path));
    rig.script.add(press_box(&box));
    QMetaObject::invokeMethod(rig.window.get(), "on_SettingsFromFile_clicked");
    QVERIFY(rig.script.done());
    QCOMPARE(box.title, QStringLiteral("Ошибка"));
    QVERIFY2(box.text.contains(QStringLiteral("no-type.psf")) && box.text.contains(why), qPrintable(box.text));
    QVERIFY(box.text.endsWith(QStringLiteral("Настройки не загружены.")));
    QCOMPARE(rig.window->offline_device_type(), quint8(42));
    check_pages(rig, 42);
    QCOMPARE(data.build_settings_blob(), before);
}

void TestOfflineSettings::language_switch_keeps_the_type()
{
    // A device seen before leaves its type byte behind; the prepared type stays.
    Rig rig({36});
    QVERIFY(rig.connect_to(QString()));
    rig.disconnect_device();
    QVERIFY(new_settings(rig, 40));
    rig.set_language(1);
    TDeviceCaps caps;
    apply_device_type(caps, 40);
    QCOMPARE(rig.window->device_data().caps().has_can, caps.has_can);
    QVERIFY(!tab_titles(settings_tabs(rig)).contains(QStringLiteral("CAN")));
    QVERIFY(!tab_titles(settings_tabs(rig)).contains(QStringLiteral("NRF beacons")));
    QVERIFY2(rig.window->windowTitle().contains(QStringLiteral("no device connected")), qPrintable(rig.window->windowTitle()));
    QCOMPARE(rig.find<QPushButton>("NewSettings")->text(), QStringLiteral("New settings for type…"));
    rig.set_language(0);
}

void TestOfflineSettings::device_takes_over()
{
    Rig rig({37});
    QVERIFY(new_settings(rig, 41));
    QVERIFY(tab_titles(settings_tabs(rig)).contains(QStringLiteral("CAN")));

    QVERIFY(rig.connect_to(QString()));
    QTRY_COMPARE(rig.window->device_data().device_type(), quint8(37));
    QCOMPARE(rig.window->offline_device_type(), quint8(0));
    QTRY_VERIFY(!tab_titles(settings_tabs(rig)).contains(QStringLiteral("CAN")));
    QVERIFY(!rig.window->windowTitle().contains(QStringLiteral("не подключено")));
    // While a device is connected its type rules: nothing offered, and a file
    // of another type loads into the device's pages.
    QVERIFY(rig.find<QPushButton>("NewSettings")->isHidden());
    const QString path = dir_.filePath(QStringLiteral("other.psf"));
    QVERIFY(write_all(path, type_file(41)));
    load(rig, path);
    QVERIFY(rig.script.done());
    QCOMPARE(rig.window->offline_device_type(), quint8(0));
    QVERIFY(!rig.window->device_data().caps().has_can);
    QCOMPARE(rig.window->device_data().setting(3104, 0), QByteArray(1, '\5'));

    rig.disconnect_device();
    QVERIFY(!rig.find<QPushButton>("NewSettings")->isHidden());
}

// A section closed on one device type's page leaves the section in the same
// place of another type's page alone, and is closed again on its own type.
void TestOfflineSettings::sections_kept_per_device_type()
{
    Rig rig({});
    auto first_section = [&] {
        auto *view = rig.built<QTreeView>("SetSensorsView");
        const QAbstractItemModel *m = view ? view->model() : nullptr;
        for (int r = 0; m && r < m->rowCount(); ++r)
            if (m->rowCount(m->index(r, 0)) > 0)
                return qMakePair(view, m->index(r, 0));
        return qMakePair(view, QModelIndex());
    };
    QVERIFY(new_settings(rig, 40));
    auto s = first_section();
    QVERIFY(s.second.isValid());
    QVERIFY(s.first->isExpanded(s.second));
    s.first->collapse(s.second);
    QVERIFY(new_settings(rig, 38));
    s = first_section();
    QVERIFY(s.second.isValid());
    QVERIFY(s.first->isExpanded(s.second));
    QVERIFY(new_settings(rig, 40));
    s = first_section();
    QVERIFY(!s.first->isExpanded(s.second));
}

QTEST_MAIN(TestOfflineSettings)
#include "tst_offline_settings.moc"
