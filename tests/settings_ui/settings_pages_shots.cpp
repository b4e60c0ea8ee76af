// Writes a picture of every settings page, in Russian and in English, for a
// device type, into the directory given: settings_pages_shots <directory> [type].
// The views are shown at the size they get in the window, so that clipping and
// scrolling show as a user sees them.
#include "device_data.h"
#include "nrf_beacons_settings_widget.h"
#include "settings_pages.h"
#include "translation_settings_widget.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTranslator>
#include <QTreeView>

namespace {

// Takes the main window's place for the pages: the signal they refresh on and the three actions
// their context calls. Nothing here emits the signal and the slots do nothing, so the pictures
// show the pages as they were built.
class Window : public QObject
{
    Q_OBJECT
signals:
    void update_set_views();
public slots:
    void add_key() {}
    void add_temp_sensor() {}
    void update_can_fw() {}
};

// Leaves the widget hidden but with its size and layout kept, so a caller can show it again,
// scroll it and save once more.
void save(QWidget *w, const QString &path)
{
    w->resize(1000, 640);
    w->show();
    // Showing only posts part of the layout work; it has to run before the grab, or the picture
    // could miss it.
    QApplication::processEvents();
    w->grab().save(path);
    w->hide();
}

} // namespace

// Returns 2 without a directory, 1 when the English translation does not load, 0 otherwise. The
// type is 36 when none is given.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const int type = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 36;
    QDir().mkpath(dir.path());
    DeviceData data;
    data.apply_device_type(type);
    Window window;
    QTranslator translator;
    if (!translator.load(QStringLiteral(":/QtLanguage_en.qm")))
        return 1;
    // The source texts are the Russian ones, so the first pass runs without a translator. The
    // English pass installs it before any page is built.
    for (const QString &lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        if (lang == QLatin1String("en"))
            QCoreApplication::installTranslator(&translator);
        // Declared before the views of the pass, so it is destroyed after them, and each language
        // starts with a new owner.
        QObject owner;
        SettingsPageContext ctx;
        ctx.language = lang == QLatin1String("en") ? 1 : 0;
        ctx.data = &data;
        ctx.caps = data.caps();
        ctx.on_refresh = refresh_on(&window, &Window::update_set_views);
        ctx.add_key = [&window] { window.add_key(); };
        ctx.add_temp_sensor = [&window] { window.add_temp_sensor(); };
        ctx.update_can_fw = [&window] { window.update_can_fw(); };
        ctx.model_owner = &owner;
        // The name becomes the start of the file name: "track" for type 36 in the first pass gives
        // track_36_ru.png.
        const struct {
            const char *name;
            void (*build)(QTreeView *, const SettingsPageContext &);
        } pages[] = {{"track", settings_pages::build_track_page},
                     {"power", settings_pages::build_power_page},
                     {"security", settings_pages::build_security_page},
                     {"geozones", settings_pages::build_geozones_page},
                     {"sensors", settings_pages::build_sensors_page},
                     {"scenarios", settings_pages::build_scenarios_page},
                     {"network", settings_pages::build_network_page}};
        for (const auto &p : pages) {
            QTreeView view;
            p.build(&view, ctx);
            save(&view, dir.filePath(QStringLiteral("%1_%2_%3.png").arg(p.name).arg(type).arg(lang)));
        }
        if (ctx.caps.has_radio_tags) {
            QScrollArea area;
            area.setWidgetResizable(true);
            // The scroll area takes ownership, so the widget goes with it at the end of the block.
            area.setWidget(new NRFBeaconsSettingsWidget(ctx));
            save(&area, dir.filePath(QStringLiteral("radio_tags_%1_%2.png").arg(type).arg(lang)));
        }
        {
            // The scenarios page scrolled to its end: its rows are built as they come into view.
            QTreeView view;
            settings_pages::build_scenarios_page(&view, ctx);
            // Size and show come before the scroll, so that the end is reached for the size
            // pictured; save() then sets the same size again.
            view.resize(1000, 640);
            view.show();
            view.scrollToBottom();
            save(&view, dir.filePath(QStringLiteral("scenarios_end_%1_%2.png").arg(type).arg(lang)));
        }
        if (ctx.caps.has_can) {
            QLabel *info = nullptr;
            // The page comes back without a parent here, hence the delete after its picture. The
            // label is asked for by the signature and not used.
            QWidget *can = settings_pages::build_can_page(ctx, &info);
            save(can, dir.filePath(QStringLiteral("can_%1_%2.png").arg(type).arg(lang)));
            delete can;
        }
        {
            // As the window holds it: in a scroll area, top and bottom of the long page.
            QScrollArea area;
            area.setFrameShape(QFrame::NoFrame);
            area.setWidgetResizable(true);
            TranslationSettingsWidget::install(&area, &data, lang == QLatin1String("en") ? 1 : 0, refresh_on(&window, &Window::update_set_views));
            save(&area, dir.filePath(QStringLiteral("transmission_%1_%2.png").arg(type).arg(lang)));
            area.show();
            // save() has hidden the area, so it is shown again; its layout is done by now, and the
            // maximum is that of the whole page.
            area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
            save(&area, dir.filePath(QStringLiteral("transmission_end_%1_%2.png").arg(type).arg(lang)));
        }
        // In the Russian pass the translator was not installed, and removing it changes nothing.
        QCoreApplication::removeTranslator(&translator);
    }
    return 0;
}

#include "settings_pages_shots.moc"
