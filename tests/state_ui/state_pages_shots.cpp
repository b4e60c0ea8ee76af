// Writes a picture of every state page, in Russian and in English, filled with
// plausible values, into the directory given: state_pages_shots <directory>.
#include "device_data.h"
#include "nrf_beacons_state_widget.h"
#include "state_pages.h"
#include "usb_handler.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTranslator>
#include <QTreeView>
#include <QtEndian>

namespace {

// Copies the value's own bytes, so T sets the stored width and callers spell it out:
// put<quint16>(d, 1121, 50000) stores two bytes, where a T deduced from the int literal would
// store four.
template <typename T>
void put(DeviceData &d, quint16 id, T value)
{
    QByteArray bytes(sizeof(T), '\0');
    memcpy(bytes.data(), &value, sizeof(T));
    d.store_param_value(id, bytes);
}

void fill(DeviceData &d)
{
    // The explicit 16 keeps the closing NUL after the 15 digits; built from the literal alone, the
    // array would stop before it and hold 15 bytes.
    d.store_param_value(5, QByteArray("867530012345678\0", 16));
    d.store_param_value(2, QByteArray("PX-36 3.4.17 (Dec 01 2026)").leftJustified(50, '\0'));
    d.store_param_value(3, QByteArray("SIM800C R14.18").leftJustified(36, '\0'));
    d.store_param_value(4, QByteArray("L76-L AXN_5.1.6").leftJustified(50, '\0'));
    put<quint32>(d, 10, 1796900000u);
    put<qint32>(d, 9, 86523);
    for (int n = 0; n < 4; ++n) {
        put<qint32>(d, quint16(13 + n), 120 * (n + 1));
        put<quint8>(d, quint16(17 + n), n % 2 == 0);
        put<qint32>(d, quint16(2008 + n), 1500 + n);
        put<qint32>(d, quint16(2012 + n), 300 + n);
    }
    const float nav[] = {55.75222f, 37.61556f, 62.4f, 184.0f, 152.0f, 0.8f, 1.4f, 1.1f};
    for (int i = 0; i < 8; ++i)
        put<float>(d, quint16(101 + i), nav[i]);
    put<quint8>(d, 109, 11);
    put<quint8>(d, 110, 8);
    put<quint8>(d, 112, 16);
    put<float>(d, 113, 12873.4f);
    put<quint8>(d, 114, 1);
    put<qint32>(d, 115, 342);
    // Zone n has its flag at id 116 + n but its settings at index n - 1, with the radius as a
    // little-endian number at byte 8. Only zones 1 to 5 get a radius, 200 to 1000. A zone of
    // radius 0 shows dashes even where its flag is set, so zone 3 reads as inside and zone 6 does
    // not.
    for (int n = 1; n <= 50; ++n) {
        put<quint8>(d, quint16(116 + n), n % 3 == 0);
        QByteArray zone(12, '\0');
        if (n <= 5)
            qToLittleEndian<quint32>(quint32(200 * n), zone.data() + 8);
        d.set_setting(3301, quint16(n - 1), zone);
    }
    for (int n = 0; n < 4; ++n) {
        put<float>(d, quint16(1001 + n), 12.5f + n);
        put<quint8>(d, quint16(1041 + n), n % 2);
    }
    put<quint8>(d, 1061, 1);
    put<qint32>(d, 1081, 4711);
    put<float>(d, 1101, 50.0f);
    put<quint16>(d, 1121, 50000);
    for (int n = 0; n < 5; ++n)
        put<float>(d, quint16(1141 + n), 1000.0f + 37 * n);
    for (int n = 0; n < 10; ++n)
        put<float>(d, quint16(1181 + n), 20.5f + n);
    put<quint8>(d, 1241, 1);
    put<float>(d, 1243, 0.02f);
    put<float>(d, 1244, -0.01f);
    put<float>(d, 1245, 0.98f);
    put<float>(d, 1250, 31.5f);
    put<float>(d, 1252, 13.8f);
    put<float>(d, 1253, 4.1f);
    put<quint8>(d, 1256, 1);
    d.store_param_value(1257, QByteArray("00000A1B2C3D4E5F0"));
    put<float>(d, 1258, 1523.0f);
    for (int n = 0; n < 15; ++n) {
        put<float>(d, quint16(1261 + n), 0.5f * n);
        put<float>(d, quint16(1281 + n), 10.0f * n);
        put<qint32>(d, quint16(1301 + n), 100 * n);
        put<quint8>(d, quint16(1321 + n), n % 2);
        put<quint8>(d, quint16(1341 + n), n % 3 == 0);
    }
    put<quint16>(d, 2001, 250);
    put<quint16>(d, 2002, 1);
    put<qint32>(d, 2003, 7710);
    put<qint32>(d, 2004, 20513);
    put<quint8>(d, 2005, 23);
    put<qint32>(d, 2101, 45123);
    put<float>(d, 2103, 120345.5f);
    put<quint8>(d, 2107, 64);
    put<quint16>(d, 2109, 2150);
    // 2164 divides by 4 but the CAN tables have no such parameter, so the step has to leave it
    // out.
    for (quint16 id = 2151; id <= 2303; ++id)
        if (id % 4 == 0 && id != 2164)
            put<quint8>(d, id, 1);
    put<quint8>(d, 1650, 1);
    put<quint8>(d, 1651, 1);
    // Bit n of the first word puts tag n + 1 in range, and bit n of the second marks its battery
    // as low: 0x80000005 has bits 0, 2 and 31 for tags 1, 3 and 32, and 0x4 gives tag 3 a low
    // battery.
    put<quint32>(d, 1652, 0x80000005u);
    put<quint32>(d, 1653, 0x4u);
}

void save(QWidget *w, const QString &path)
{
    w->resize(760, 900);
    w->show();
    // Lets the pending show and layout events run before the picture is taken. The target
    // directory has to exist, since saving a pixmap does not create it.
    QCoreApplication::processEvents();
    w->grab().save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    DeviceData data;
    data.apply_device_type(36);
    fill(data);
    quint8 online = 1;
    usb_handler engine(&data);
    engine.stop_timer();

    for (const char *lang : {"ru", "en"}) {
        QTranslator translator;
        const bool english = QByteArray(lang) == "en";
        if (english && translator.load(QStringLiteral(":/QtLanguage_en.qm")))
            QCoreApplication::installTranslator(&translator);
        // The parameter names in the CAN tables follow this number, not the installed translator,
        // so both have to be switched.
        engine.current_language = english ? 1 : 0;
        // The builders parent their models to owner, so these outlive the views made below and go
        // when this language's pass ends.
        QObject owner;
        QWidget parent;
        const StatePageContext ctx{&data, &online, &engine, &owner, &parent, {}, {}};

        using Builder = void (*)(QTreeView *, const StatePageContext &);
        const struct {
            const char *name;
            Builder build;
        } fixed[] = {{"system", build_system_page},
                     {"navigation", build_navigation_page},
                     {"io", build_io_page},
                     {"network", build_network_page}};
        for (const auto &f : fixed) {
            QTreeView view;
            view.setHeaderHidden(true);
            view.setFrameShape(QFrame::NoFrame);
            f.build(&view, ctx);
            view.expandAll();
            save(&view, dir.filePath(QStringLiteral("%1_%2.png").arg(f.name, lang)));
        }
        QWidget *ext = build_extension_unit_page(ctx);
        // Without a parent the page is a window of its own, so show() works although parent is
        // never shown; it also has to be deleted here.
        ext->setParent(nullptr);
        save(ext, dir.filePath(QStringLiteral("ext_%1.png").arg(lang)));
        delete ext;
        for (int kind = 1; kind <= 4; ++kind) {
            QWidget *table = build_can_table(kind, ctx);
            table->setParent(nullptr);
            table->setWindowTitle(can_table_title(kind));
            save(table, dir.filePath(QStringLiteral("can%1_%2.png").arg(kind).arg(lang)));
            delete table;
        }
        NRFBeaconsStateWidget *tags = build_radio_tag_page(ctx);
        // dataChanged() leaves the labels at their initial texts unless updating is allowed first.
        tags->SetCanBeUpdated(true);
        tags->dataChanged();
        QScrollArea area;
        area.setBackgroundRole(QPalette::Light);
        area.setFrameShape(QFrame::NoFrame);
        // The scroll area takes ownership of tags, so no delete follows.
        area.setWidget(tags);
        save(&area, dir.filePath(QStringLiteral("radio_tags_%1.png").arg(lang)));
        QCoreApplication::removeTranslator(&translator);
    }
    return 0;
}
