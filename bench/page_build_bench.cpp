// page_build_bench [runs]: the window's page assembly, offscreen. For the
// richest device type and for type 40 it prints, in milliseconds and as a ratio
// to the 100 ms a person perceives as instant (median of the runs):
//   assemble  every state and settings page built for the type, and painted
//             (pages are filled when first shown: here all of them are);
//   language  a switch to English and the pages rebuilt, painted;
//   refresh   update_set_views() after a settings download, painted;
//   scenarios the scenarios tab opened for the first time after the rebuild
//             (its rows get their widgets then), painted;
//   transmission  the transmission tab opened for the first time after that
//             (its rows are built then), painted;
//   refresh+  the refresh again, now with those rows built;
//   shown: assemble, shown: language  the same two as a user meets them:
//             only the page in view is filled (the others when first shown),
//             and the window painted;
// and the private memory of the process with every page built and the
// transmission page scrolled through, a second after the last rebuild (RssAnon
// of /proc/self/status: the shared Qt, ICU and font pages are not ours to
// count), then, with glibc, once the allocator has returned every free page.
#include "mainwindow.h"
#include "private_memory.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `step`, then paints every tab page of both tab widgets as a user would
// see them when switching tabs (each page filled first, as showing it would),
// and returns the milliseconds taken.
double timed(MainWindow &w, const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    w.build_all_pages();
    for (const char *name : {"sysStateTabs", "sysSettingsTabs"}) {
        auto *tabs = w.findChild<QTabWidget *>(QLatin1String(name));
        for (int i = 0; i < tabs->count(); ++i)
            tabs->widget(i)->grab();
    }
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs `step`, then paints the window as it shows (the page in view filled).
double timed_shown(MainWindow &w, const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    w.grab();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char *what, double ms)
{
    std::printf("  %-16s %8.1f ms  %5.2f x 100 ms\n", what, ms, ms / 100.0);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    MainWindow w;
    w.resize(1100, 700);
    w.show();
    auto *language = w.findChild<QComboBox *>(QStringLiteral("LanguageCombo"));
    w.findChild<QCommandLinkButton *>(QStringLiteral("SystemSettings"))->click();
    auto *settings_tabs = w.findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"));
    QWidget *transmission_tab = w.findChild<QWidget *>(QStringLiteral("tab"));
    QApplication::processEvents();

    for (int type : {36, 40}) {
        std::vector<double> assemble, switch_language, refresh, scenarios, first_show, refresh_built;
        std::vector<double> assemble_shown, language_shown;
        for (int i = 0; i < runs; ++i) {
            language->setCurrentIndex(0);
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            assemble_shown.push_back(timed_shown(w, [&] {
                w.device_data().set_device_type(quint8(type));
                w.if_dev_type_received();
            }));
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            assemble.push_back(timed(w, [&] {
                w.device_data().set_device_type(quint8(type));
                w.if_dev_type_received();
            }));
            switch_language.push_back(timed(w, [&] { language->setCurrentIndex(1); }));
            refresh.push_back(timed(w, [&] { emit w.update_set_views(); }));
            scenarios.push_back(timed(w, [&] {
                settings_tabs->setCurrentWidget(w.findChild<QWidget *>(QStringLiteral("Scenaries")));
                QApplication::processEvents();
            }));
            settings_tabs->setCurrentIndex(0);
            first_show.push_back(timed(w, [&] { settings_tabs->setCurrentWidget(transmission_tab); }));
            settings_tabs->setCurrentIndex(0);
            refresh_built.push_back(timed(w, [&] { emit w.update_set_views(); }));
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            language_shown.push_back(timed_shown(w, [&] { language->setCurrentIndex(0); }));
            // Pages discarded with deleteLater go before the next run.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Every page filled and the transmission page scrolled through to the
        // end, as a user reading every row, before the memory is taken.
        w.build_all_pages();
        settings_tabs->setCurrentWidget(transmission_tab);
        QScrollBar *bar = w.findChild<QScrollArea *>(QStringLiteral("TranslationScrollArea"))->verticalScrollBar();
        for (int y = 0; y <= bar->maximum(); y += bar->pageStep()) {
            bar->setValue(y);
            QApplication::processEvents();
        }
        settings_tabs->setCurrentIndex(0);
        // A second for the window's own clean-up after its rebuilds.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 1200)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        std::printf("device type %d (%d runs, median)\n", type, runs);
        report("assemble", median(assemble));
        report("language", median(switch_language));
        report("refresh", median(refresh));
        report("scenarios", median(scenarios));
        report("transmission", median(first_show));
        report("refresh+", median(refresh_built));
        report("shown: assemble", median(assemble_shown));
        report("shown: language", median(language_shown));
        std::printf("  private memory with every page built: %.1f MB (RssAnon)\n", rss_anon_kib() / 1024.0);
#ifdef __GLIBC__
        // What of it is live: glibc keeps the pages freed by the rebuilds.
        malloc_trim(0);
        std::printf("  of it live (the allocator's free pages returned): %.1f MB\n", rss_anon_kib() / 1024.0);
#endif
    }
    return 0;
}
